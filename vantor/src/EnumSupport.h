// Reports of the enumerations: a string of the library's table filled with
// numbers and texts (through the checked formatter) and sent to the host's
// output as an error.
#pragma once

#include "vantor/AppLog.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

namespace EnumSupport {

template <class... Args>
void Report(UINT nId, const Args&... args)
{
    const CFormatArg list[] = {CFormatArg(args)...};
    CString strText;
    CheckedFormatList(strText, VantorLoadString(nId), list, sizeof...(Args));
    CAppLog::DisplayErrorMessage(strText);
}

// The value as the enumerations write a missing text: signed decimal.
inline CString ValueText(DWORD dwValue)
{
    return CheckedFormat("%d", static_cast<LONG>(dwValue));
}

} // namespace EnumSupport
