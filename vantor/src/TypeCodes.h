// Type codes of the members as records, streams and clones see them; the stored
// formats depend on them.
#pragma once

#include "vantor/AppTools.h"

namespace TypeCodes {

inline constexpr UINT kVtEmpty = 0x00;
inline constexpr UINT kVtI2 = 0x02;
inline constexpr UINT kVtI4 = 0x03;
inline constexpr UINT kVtR4 = 0x04;
inline constexpr UINT kVtR8 = 0x05;
inline constexpr UINT kVtBstr = 0x08;
inline constexpr UINT kVtVariant = 0x0C;
inline constexpr UINT kVtI1 = 0x10;
inline constexpr UINT kVtUI1 = 0x11;
inline constexpr UINT kVtUI2 = 0x12;
inline constexpr UINT kVtUI4 = 0x13;
inline constexpr UINT kVtI8 = 0x14;
inline constexpr UINT kVtUI8 = 0x15;
inline constexpr UINT kVtLpstr = 0x1E;
inline constexpr UINT kVtArray = 0x2000;
inline constexpr UINT kTypeMask = 0x0FFF;
inline constexpr UINT kCodeString = CAppTools::Type::VT_APP_STRING;
inline constexpr UINT kCodeFlags = CAppTools::Type::VT_APP_FLAGS;
inline constexpr UINT kCodeParam = CAppTools::Type::VT_APP_PARAM;
inline constexpr UINT kCodeSection = CAppTools::Type::VT_APP_SECTION;
inline constexpr UINT kCodeType = CAppTools::Type::VT_APP_TYPE;

// The width in bytes of one value of a variant type kept in the stream; 0 when
// a variant of that type cannot be stored.
inline UINT VariantBytes(UINT nType)
{
    switch (nType) {
    case kVtI1:
    case kVtUI1:
        return 1;
    case kVtI2:
    case kVtUI2:
        return 2;
    case kVtI4:
    case kVtR4:
    case kVtUI4:
        return 4;
    case kVtR8:
    case kVtI8:
    case kVtUI8:
        return 8;
    default:
        return 0;
    }
}

} // namespace TypeCodes
