// CAppResources without a window layer: no sheet opens; installed handlers still answer.
#include "vantor/AppResources.h"
#include "ResourceSheets.h"

using ResourceSheets::HasSheetLinks;
using ResourceSheets::SheetHandlers;

namespace {
// The result of a sheet call that no installed handler answers.
constexpr UINT kSheetCancel = 2;
}

// With no window layer the Control key never reads as held, so an XML load never takes the debug
// mark.
BOOL ResourceSheets::IsDebugKeyHeld()
{
    return FALSE;
}

UINT CAppResources::OnProperties(CAppParam* pParam, CAppSheet* pSheet)
{
    if (const auto& fn = SheetHandlers().onProperties)
        return fn(this, pParam, pSheet);
    return kSheetCancel;
}

BOOL CAppResources::IsProperties(CAppParam* pParam, CAppParamGroup* pProfile)
{
    // A null parameter is refused before any handler is asked. Otherwise an installed handler
    // decides, and without one the profile's link entries do.
    if (pParam == nullptr)
        return FALSE;
    if (const auto& fn = SheetHandlers().isProperties)
        return fn(this, pParam, pProfile);
    return HasSheetLinks(this, pParam, pProfile);
}

UINT CAppResources::OnDebug(CAppParam* pParam, CAppSheet* pSheet)
{
    // As with OnProperties, only an installed handler can answer anything but cancel.
    if (const auto& fn = SheetHandlers().onDebug)
        return fn(this, pParam, pSheet);
    return kSheetCancel;
}
