/*
 * Helpers shared by the list's in-place editors and the numeric edit. They route editing keys,
 * grow an edit to its text and fill a drop-down combo. They also keep the base lists and labels,
 * parse numeric text in a given base and place the base button beside an edit.
 */
#include "vantor/AppCtrlInPlace.h"

#include "platform/ui/Gdi.h"

#include <algorithm>

BOOL AppRouteInPlaceKey(MSG* pMsg, BOOL bInPlace, BOOL bEditKeys)
{
    if (!bInPlace || pMsg->message != WM_KEYDOWN)
        return FALSE;
    const WPARAM nKey = pMsg->wParam;
    // Enter, Escape and Tab always qualify. With bEditKeys, Delete or a key pressed with Ctrl
    // qualifies as well. A routed key is dispatched at once and reported as handled.
    const BOOL bRouted = nKey == VK_RETURN || nKey == VK_ESCAPE || nKey == VK_TAB ||
                         (bEditKeys && (nKey == VK_DELETE || GetKeyState(VK_CONTROL) != 0));
    if (!bRouted)
        return FALSE;
    TranslateMessage(pMsg);
    DispatchMessage(pMsg);
    return TRUE;
}

BOOL AppGrowEditToText(CEdit& edit, CRect& rcEdit)
{
    CWnd* pParent = edit.GetParent();
    if (pParent == nullptr)
        return FALSE;
    CClientDC dc(pParent);
    if (pParent->GetFont() != nullptr)
        dc.SelectObject(pParent->GetFont());
    // The measured width gets 5 pixels of slack. The edit only grows, never shrinks, and stops at
    // the parent's right edge. For example, with text 120 wide, an edit 100 wide at left 10 and a
    // parent right of 200, right becomes min(135, 200) = 135.
    const int nWidth = dc.GetTextExtent(edit.GetWindowText()).cx + 5;
    edit.GetWindowRect(&rcEdit);
    pParent->ScreenToClient(&rcEdit);
    if (nWidth <= rcEdit.Width())
        return FALSE;
    CRect rcParent;
    pParent->GetClientRect(&rcParent);
    rcEdit.right = std::min<LONG>(rcEdit.left + nWidth, rcParent.right);
    edit.MoveWindow(&rcEdit, TRUE);
    return TRUE;
}

void AppFillInPlaceCombo(CComboBox& combo, CListCtrl* pOwner, CStringList& entries)
{
    combo.SetFont(GetStockFont(DEFAULT_GUI_FONT), TRUE);
    int nWidest = 0;
    for (POSITION pos = entries.GetHeadPosition(); pos != nullptr;) {
        const CString& strEntry = entries.GetNext(pos);
        if (pOwner != nullptr)
            nWidest = std::max(nWidest, pOwner->GetStringWidth(strEntry));
        combo.AddString(strEntry);
    }
    // Widths are measured only through the owning list, so without one the drop-down width is just
    // 10.
    combo.SetDroppedWidth(static_cast<UINT>(nWidest + 10));
}

namespace {

struct ST_BASE_CAPTION
{
    UINT nBase;
    const char* pszCaption;
};

} // namespace

void AppInitNumericBases(CUIntArray& arBase, CStringArray& arCaption)
{
    // The order here differs from the masked list below (hex, oct versus hex, bin), so the cycling
    // order depends on whether a mask was applied.
    static constexpr ST_BASE_CAPTION initial[] = {{CAppTools::EN_BASE_DEC, "d"}, {CAppTools::EN_BASE_HEX, "h"},
                                                  {CAppTools::EN_BASE_OCT, "o"}, {CAppTools::EN_BASE_BIN, "b"},
                                                  {CAppTools::EN_BASE_FLOAT, "E"}};
    for (const auto& base : initial) {
        arBase.Add(base.nBase);
        arCaption.Add(base.pszCaption);
    }
}

void AppMaskNumericBases(UINT nMask, CUIntArray& arBase, CStringArray& arCaption)
{
    static constexpr ST_BASE_CAPTION offered[] = {{CAppTools::EN_BASE_DEC, "d"}, {CAppTools::EN_BASE_HEX, "h"},
                                                  {CAppTools::EN_BASE_BIN, "b"}, {CAppTools::EN_BASE_OCT, "o"},
                                                  {CAppTools::EN_BASE_FLOAT, "E"}};
    arBase.RemoveAll();
    arCaption.RemoveAll();
    for (const auto& base : offered) {
        // EN_BASE values are tested directly as mask bits.
        if ((nMask & base.nBase) != 0) {
            arBase.Add(base.nBase);
            arCaption.Add(base.pszCaption);
        }
    }
}

CAppVariant AppReadNumericText(const CString& strText, const CAppTools::Type& type, CAppTools::EN_BASE nBase)
{
    CAppVariant result;
    // Integer bases go through a DWORD parse that respects the type's signedness. Decimal and
    // float text is handed to the variant conversion as a string.
    if (nBase == CAppTools::EN_BASE_BIN || nBase == CAppTools::EN_BASE_OCT || nBase == CAppTools::EN_BASE_HEX)
        result = static_cast<DWORD>(CAppTools::StringToDwordThrow(strText, type.IsSigned(), nBase));
    else
        result = strText;
    result.ChangeTypeThrow(static_cast<USHORT>(type.Get()));
    return result;
}

void AppCreateBaseButton(CEdit& edit, CButton& button, BOOL bInPlace, const CString& strCaption, BOOL bEnable)
{
    CWnd* pParent = edit.GetParent();
    CRect rc;
    edit.GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    // The button is a square the height of the edit, set against its right edge. In place, it is
    // one pixel taller at both top and bottom.
    CRect rcButton(rc.right, rc.top, rc.right + rc.Height(), rc.bottom);
    if (bInPlace) {
        rcButton.top -= 1;
        rcButton.bottom += 1;
    }
    button.CreateEx(WS_EX_STATICEDGE, WC_BUTTON, strCaption, WS_CHILD | WS_VISIBLE, rcButton, pParent, 1);
    button.EnableWindow(bEnable);
}
