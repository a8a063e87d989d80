// Small value types and stateless helpers: flag words, value type codes,
// display bases, name tables, and conversions between texts and numbers.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CAppParam;
class CAppVariant;

class TARVIC_EXPORT CAppTools
{
public:
    // The 32-bit flag word of parameters and links.
    class TARVIC_EXPORT Flags
    {
    public:
        Flags() = default;
        Flags(const Flags&) = default;
        Flags(DWORD dwFlags) : m_dwFlags(dwFlags) {}
        virtual ~Flags() = default;
        Flags& operator=(const Flags&) = default;
        Flags& operator=(DWORD dwFlags)
        {
            m_dwFlags = dwFlags;
            return *this;
        }
        operator DWORD() const { return m_dwFlags; }

        // TRUE when every bit of the mask is set (an empty mask gives TRUE).
        BOOL IsFlagsEnable(DWORD dwMask) const { return (m_dwFlags & dwMask) == dwMask; }
        // Clears, then sets: a bit in both masks ends set.
        void ModifyFlags(DWORD dwRemove, DWORD dwAdd) { m_dwFlags = (m_dwFlags & ~dwRemove) | dwAdd; }

    private:
        DWORD m_dwFlags = 0;
    };

    // A value type code: a VARTYPE or one of the library's codes, plus VT_ARRAY.
    class TARVIC_EXPORT Type
    {
    public:
        enum : UINT {
            VT_APP_STRING = 0x0800, // a CString
            VT_APP_FLAGS = 0x0801,  // a CAppTools::Flags
            VT_APP_PARAM = 0x0802,  // a nested parameter
            VT_APP_SECTION = 0x0803,
            VT_APP_TYPE = 0x0804    // a CAppTools::Type
        };

        // One pointer to a member of the kind a type code names.
        union ST_DATA {
            void* pVoid;
            CHAR* pI1;
            BYTE* pUI1;
            SHORT* pI2;
            USHORT* pUI2;
            LONG* pI4;
            DWORD* pUI4;
            LONGLONG* pI8;
            ULONGLONG* pUI8;
            INT* pInt;
            UINT* pUInt;
            FLOAT* pR4;
            DOUBLE* pR8;
            CString* pString;
            CAppVariant* pVariant;
            Flags* pFlags;
            Type* pType;
            CAppParam* pParam;
        };

        Type() = default;
        Type(UINT nType) : m_nType(nType) {}
        Type(const Type&) = default;
        // From a type name ("UI4", any case); "Bad Type :<name>" when unknown.
        explicit Type(const CString& strType) { StringToVT(strType); }
        virtual ~Type() = default;

        Type& operator=(const Type&) = default;
        Type& operator=(unsigned int n) { m_nType = n; return *this; }
        Type& operator=(int n) { m_nType = static_cast<UINT>(n); return *this; }
        Type& operator=(unsigned long n) { m_nType = static_cast<UINT>(n); return *this; }
        Type& operator=(long n) { m_nType = static_cast<UINT>(n); return *this; }
        Type& operator=(unsigned short n) { m_nType = n; return *this; }
        Type& operator=(short n) { m_nType = static_cast<UINT>(static_cast<int>(n)); return *this; }
        Type& operator=(const CString& strType) { StringToVT(strType); return *this; }

        operator unsigned int() const { return m_nType; }
        operator int() const { return static_cast<int>(m_nType); }
        operator unsigned long() const { return m_nType; }
        operator long() const { return static_cast<int>(m_nType); }
        operator unsigned short() const { return static_cast<unsigned short>(m_nType); }
        operator short() const { return static_cast<short>(m_nType); }
        UINT Get() const { return m_nType; }

        UINT GetBitSize() const;
        BOOL IsSigned() const;
        DWORD GetMask() const;
        ULONGLONG GetMask64() const;

    private:
        void StringToVT(const CString& strType);
        UINT m_nType = 0;
    };

    enum EN_BASE { EN_BASE_BIN = 1, EN_BASE_OCT = 2, EN_BASE_DEC = 4, EN_BASE_HEX = 8, EN_BASE_FLOAT = 16 };
    static constexpr int EN_BASE_ALL = EN_BASE_BIN | EN_BASE_OCT | EN_BASE_DEC | EN_BASE_HEX;

    // Each distinct string (case matters) gets a stable index.
    class TARVIC_EXPORT MapStringToIndex
    {
    public:
        MapStringToIndex() = default;
        virtual ~MapStringToIndex() = default;
        // 0xFFFFFFFF when absent and bAdd is 0.
        UINT GetIndex(const CString& str, int bAdd);
        // Throws int 0 past the end.
        CString GetString(UINT nIndex) const;
        UINT GetCount() const { return static_cast<UINT>(m_strArray.GetSize()); }
        void RemoveAll();

    private:
        // Looked up by the text up to its first NUL, without making a key.
        struct ST_HASH
        {
            using is_transparent = void;
            size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
        };
        CStringArray m_strArray;
        std::unordered_map<std::string, UINT, ST_HASH, std::equal_to<>> m_map;
    };

    // A number per key, keys compared without regard to case.
    class TARVIC_EXPORT MapStringToRef
    {
    public:
        MapStringToRef() = default;
        virtual ~MapStringToRef() = default;
        BOOL GetRef(const CString& strKey, UINT& nRef) const;
        // "Key Error" when the key is present.
        void SetRef(const CString& strKey, UINT nRef);
        UINT GetCount() const { return static_cast<UINT>(m_map.GetCount()); }
        void RemoveAll() { m_map.RemoveAll(); }

    private:
        CMapStringToPtr m_map{10};
    };

    // Appends byte values (decimal for base 4, hexadecimal for 8) separated by
    // blanks or commas; "Error" for a bad digit or a value above 255.
    static void GetData(CByteArray& data, const CString& strText, int nBase);
    // Splits the part before the last backslash into name, dot and backslash
    // tokens; leaves the last key in strKey.
    static void KeyToPaths(CStringArray& paths, CString& strKey);
    // The key without a trailing "_<digits>".
    static CString GetRootKey(const CString& strKey);
    // The format (checked) applied to each byte.
    static CString Dump(const CByteArray& data, const CString& strFormat);
    static CString DwordToString(DWORD dwValue, const CString& strFormat);
    // "1 0000 0001 " for 257: a blank after every bit position that is a multiple of 4.
    static CString BinaryToString(UINT nValue);
    static CString Binary64ToString(LONGLONG nValue);
    // The value cut to nBits and sign-extended when signed.
    static DWORD AllignType(DWORD dwValue, int bSigned, UINT nBits);
    // Parses in the allowed bases; 0 and a logged message on failure.
    static DWORD StringToDword(const CString& strText, int bSigned, int nBases);
    // Parses in the allowed bases; throws int 0 on failure.
    static DWORD StringToDwordThrow(const CString& strText, int bSigned, int nBases);
    static ULONGLONG StringToInt64(const CString& strText, int bSigned, int nBases);
    static BOOL IsSuperiorTo(LONGLONG a, LONGLONG b, int bSigned);
    static BOOL IsInferiorTo(LONGLONG a, LONGLONG b, int bSigned);
    static EN_BASE GetFormatBase(const CString& strFormat);
    // "UI4" for 0x13; "Error" for a code without a name.
    static CString VtToString(UINT nType);
    // Line ends become CR LF.
    static CString FormatReturn(const CString& strText);
    // A strict dotted quad; the first part is the lowest byte. FALSE, and the
    // value unchanged, for anything else.
    static BOOL IPStringToDword(const char* pszText, DWORD& dwAddress);
    static CString LoadStringA(UINT nId);
    static CString LoadString(UINT nId) { return LoadStringA(nId); }
    static void LoadXML(WORD nId, CString& strText);
    static int MessageBoxA(const CString& strText, UINT nType);
    // The version a module reports through "DllGetVersion" (major << 16 | minor), 0 when none.
    static DWORD GetDllVersion(const CString& strModule);
    static DWORD GetCtrlDllVersion();

private:
    static ULONGLONG ParseNumber(const CString& strText, int bSigned, int nBases, UINT nBits);
};
