// What the single-parameter editors share: the read-only test of a page, the
// tips of the name and description texts, and refusing an edit's text.
#pragma once

#include "vantor/AppLnkWnd.h"
#include "vantor/AppParam.h"
#include "vantor/VantorResource.h"

#include "platform/ui/Controls.h"

namespace EditorSupport {

// Read-only: the link was made so, or the parameter is so now.
inline BOOL IsReadOnly(const CAppLnkWnd& link, const CAppParam& param)
{
    return link.IsFlagsEnable(CAppLnkWnd::EN_FLAG_READONLY) || param.IsFlagsEnable(CAppLnkWnd::EN_PARAM_READONLY);
}

// The tips of the description (13515) and name (13516) texts; empty for any other id.
inline CString DescriptionTip(UINT nID)
{
    if (nID == CAppLnkWnd::IDC_HELP_STATIC)
        return VantorLoadString(IDS_APP_TIP_DESCRIPTION);
    if (nID == CAppLnkWnd::IDC_NAME_STATIC)
        return VantorLoadString(IDS_APP_TIP_NAME);
    return CString();
}

// A refused text: the edit takes the focus with all of it selected.
inline void SelectAll(CEdit& edit)
{
    edit.SetFocus();
    edit.SetSel(0, -1, FALSE);
}

} // namespace EditorSupport
