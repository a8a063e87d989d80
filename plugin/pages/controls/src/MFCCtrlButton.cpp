#include "pages/controls/MFCCtrlButton.h"

void CMFCCtrlButton::PreSubclassWindow()
{
    CAppCtrlButton::PreSubclassWindow();
    SetButtonStyle((GetStyle() & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW, TRUE);
}

BOOL CMFCCtrlButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // No read-only message of a link: the page enables the button itself.
    return CButton::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CMFCCtrlButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}
