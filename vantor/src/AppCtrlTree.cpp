/*
 * Adds three linked controls (a tree, a slider and a static text) that forward user actions to an
 * optional CAppLnkWnd link by their cached dialog control id. Each one caches that id in
 * PreSubclassWindow and routes messages through AppHandleReadOnly before its base class sees them.
 * The tree keeps a map from string keys to item handles, along with the last selected item that
 * most setters fall back to. In callback mode it asks the link for node names and icons while
 * painting. The slider maps a 32-bit unsigned value range onto the control's int positions in
 * reverse order. The static control paints with separate colour and brush pairs for its enabled
 * and disabled states.
 */
#include "vantor/AppCtrlTree.h"

#include "vantor/AppResources.h"

#include "CtrlSupport.h"

#include <cstring>

// Registers dynamic creation of each control under its runtime descriptor, with an empty
// registration string.
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlTree, CAppWndClasses::classCTreeCtrl)
IMPLEMENT_REGISTER_CLASS(CAppCtrlTree, "")
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlSlider, CAppWndClasses::classCSliderCtrl)
IMPLEMENT_REGISTER_CLASS(CAppCtrlSlider, "")
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlStatic, CAppWndClasses::classCStatic)
IMPLEMENT_REGISTER_CLASS(CAppCtrlStatic, "")

void CAppCtrlTree::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlTree"); }
// Each control creates a resource profile under its own class name, as the tree does above.
void CAppCtrlSlider::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlSlider"); }
void CAppCtrlStatic::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlStatic"); }

// --- tree --------------------------------------------------------------------------

CAppCtrlTree::CAppCtrlTree(int nCallbackMode, HTREEITEM hInsertAfter)
    : m_hInsertAfter(hInsertAfter), m_bCallbackMode(nCallbackMode)
{
}

// The base call runs first. The style is then replaced as a whole with a fixed value, so any style
// from the dialog template is discarded.
void CAppCtrlTree::PreSubclassWindow()
{
    CTreeCtrl::PreSubclassWindow();
    SetWindowLong(GWL_STYLE, static_cast<LONG>(0x50810027));
    // This id is what Report, OnUserBeginMove and OnUserChange pass to the link.
    m_nCtrlId = static_cast<UINT>(GetDlgCtrlID());
}

// Uses m_hInsertAfter for every insertion. dwValue is stored as the item's lParam, which GetValue
// reads back.
HTREEITEM CAppCtrlTree::AddItem(DWORD_PTR dwValue, CString strKey, HTREEITEM hParent, CString strText, int nImage)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = m_hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.lParam = static_cast<LPARAM>(dwValue);
    // In callback mode strText and nImage are ignored. The tree will send TVN_GETDISPINFO for
    // them, and OnChildNotify fills them from the link.
    if (m_bCallbackMode) {
        insert.item.pszText = LPSTR_TEXTCALLBACK;
        insert.item.iImage = I_IMAGECALLBACK;
        insert.item.iSelectedImage = I_IMAGECALLBACK;
    } else {
        insert.item.pszText = const_cast<LPSTR>(strText.GetString());
        insert.item.iImage = nImage;
        insert.item.iSelectedImage = nImage;
    }
    HTREEITEM hItem = InsertItem(&insert);
    // An empty key leaves the item out of the map. A key used twice maps to the later item only.
    if (hItem != nullptr && !strKey.IsEmpty())
        m_keys.SetAt(strKey, hItem);
    return hItem;
}

// Returns null for an empty or unknown key.
HTREEITEM CAppCtrlTree::FindNode(CString strKey) const
{
    void* p = nullptr;
    if (strKey.IsEmpty() || !m_keys.Lookup(strKey, p))
        return nullptr;
    auto hItem = static_cast<HTREEITEM>(p);
    // Map entries are dropped only by RemoveAll in this file, so a stored handle is checked
    // against the control before it is returned.
    return IsItem(hItem) ? hItem : nullptr;
}

HTREEITEM CAppCtrlTree::SelectNode(CString strKey)
{
    HTREEITEM hItem = FindNode(strKey);
    if (hItem != nullptr)
        SelectItem(hItem);
    // Focus moves to the tree even when no node matches.
    SetFocus();
    return hItem;
}

// A null handle reselects m_hCurrent. The result is TRUE whatever the selection outcome.
BOOL CAppCtrlTree::SetCurrentItem(HTREEITEM hItem)
{
    SelectItem(hItem != nullptr ? hItem : m_hCurrent);
    return TRUE;
}

// Returns 0 when neither the handle nor m_hCurrent names a live item. A stored value of 0
// therefore reads the same as a missing item.
DWORD_PTR CAppCtrlTree::GetValue(HTREEITEM hItem) const
{
    HTREEITEM h = hItem != nullptr ? hItem : m_hCurrent;
    return (h != nullptr && IsItem(h)) ? GetItemData(h) : 0;
}

// Like SetText and SetImageIndex below, a null handle targets m_hCurrent, the item recorded at the
// last reported selection change.
void CAppCtrlTree::SetValue(DWORD_PTR dwValue, HTREEITEM hItem)
{
    SetItemData(hItem != nullptr ? hItem : m_hCurrent, dwValue);
}

void CAppCtrlTree::SetText(CString strText, HTREEITEM hItem)
{
    SetItemText(hItem != nullptr ? hItem : m_hCurrent, strText);
}

void CAppCtrlTree::SetImageIndex(int nImage, HTREEITEM hItem)
{
    SetItemImage(hItem != nullptr ? hItem : m_hCurrent, nImage, nImage);
}

// Depth-first: all descendants are expanded before hItem itself. A null hItem is passed through to
// GetChildItem and Expand unchanged.
void CAppCtrlTree::ExpandNode(HTREEITEM hItem, BOOL bRecursive)
{
    if (bRecursive) {
        for (HTREEITEM hChild = GetChildItem(hItem); hChild != nullptr; hChild = GetNextSiblingItem(hChild))
            ExpandNode(hChild, TRUE);
    }
    Expand(hItem, TVE_EXPAND);
}

// The key map and m_hCurrent are cleared with the items, so no stale handle survives a full reset.
void CAppCtrlTree::RemoveAll()
{
    DeleteAllItems();
    m_keys.RemoveAll();
    m_hCurrent = nullptr;
}

// The type is stored before OnChange, so the link can read which operation caused the call.
void CAppCtrlTree::Report(CAppLnkWnd::EN_OPERATION_TYPE type)
{
    m_changeType = type;
    if (m_pLink != nullptr)
        m_pLink->OnChange(m_nCtrlId);
}

void CAppCtrlTree::OnProperties()
{
    Report(CAppLnkWnd::EN_OPERATION_PROPERTIES);
}

// wmCtrlBeginActivate turns redraw off and wmCtrlEndActivate turns it back on and repaints at
// once. Between the two, a batch of updates shows as one repaint.
BOOL CAppCtrlTree::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    if (message == wmCtrlBeginActivate || message == wmCtrlEndActivate) {
        SetRedraw(message == wmCtrlEndActivate);
        if (message == wmCtrlEndActivate)
            UpdateWindow();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CTreeCtrl::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only WM_NOTIFY with a header is handled here. Every other reflected message goes to the base
    // class.
    if (message != WM_NOTIFY || lParam == 0)
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    switch (pHeader->code) {
    case NM_DBLCLK:
        OnProperties();
        break;
    case TVN_SELCHANGED:
        // While the link has EN_FLAG_ACTIVATE enabled, selection changes neither move m_hCurrent
        // nor reach the link.
        if (m_pLink == nullptr || !m_pLink->IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE)) {
            m_hCurrent = reinterpret_cast<NMTREEVIEW*>(lParam)->itemNew.hItem;
            Report(CAppLnkWnd::EN_OPERATION_SELECT);
        }
        break;
    case TVN_BEGINDRAG:
        if (m_pLink != nullptr)
            m_pLink->OnUserBeginMove(m_nCtrlId);
        break;
    // Without a link, the request is still marked handled but nothing is filled in.
    case TVN_GETDISPINFO: {
        auto* pInfo = reinterpret_cast<NMTVDISPINFO*>(lParam);
        if (m_pLink == nullptr)
            break;
        // Asked while painting: a link that refuses a node leaves it blank.
        if (pInfo->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
            int nImage = 0;
            try {
                // A throwing link leaves nImage at 0, so the node shows image 0 rather than
                // aborting the paint.
                nImage = static_cast<int>(m_pLink->OnUserGetNodeIcon(pInfo->item.hItem));
            } catch (...) {
            }
            if (pInfo->item.mask & TVIF_SELECTEDIMAGE)
                pInfo->item.iSelectedImage = nImage;
            if (pInfo->item.mask & TVIF_IMAGE)
                pInfo->item.iImage = nImage;
        }
        // The text is filled only when the tree supplied a buffer with room for at least the
        // terminator.
        if ((pInfo->item.mask & TVIF_TEXT) && pInfo->item.pszText != nullptr && pInfo->item.cchTextMax > 0) {
            CString strName;
            try {
                strName = m_pLink->OnUserGetNodeName(pInfo->item.hItem);
            } catch (...) {
            }
            const size_t nMax = static_cast<size_t>(pInfo->item.cchTextMax);
            // At most cchTextMax - 1 characters are copied, followed by a terminator. For example,
            // with cchTextMax 8 and a 10-character name, 7 characters and the NUL are written.
            const size_t nCopy = std::min(nMax - 1, static_cast<size_t>(strName.GetLength()));
            std::memcpy(pInfo->item.pszText, strName.GetString(), nCopy);
            pInfo->item.pszText[nCopy] = '\0';
        }
        break;
    }
    default:
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
    // Every code handled in the switch reports a result of 0 and stops base processing.
    if (pResult)
        *pResult = 0;
    return TRUE;
}

void CAppCtrlTree::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Space opens properties like a double click and is not passed on, so the base tree never sees
    // it.
    if (nChar == VK_SPACE) {
        OnProperties();
        return;
    }
    CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

// --- slider ------------------------------------------------------------------------

CAppCtrlSlider::CAppCtrlSlider(UINT nMin, UINT nMax, int) : m_nMin(nMin), m_nMax(nMax), m_nOrigin(nMin)
{
    // The third constructor argument is ignored. The limits are always compared as unsigned here,
    // with no check that nMin is at most nMax.
    Compute();
}

// A span above 0x7FFFFFFF does not fit the int range given to SetRange, so it is halved and values
// are shifted by one bit. For example, min 0 and max 0xFFFFFFFF give range 0x7FFFFFFF with shift
// 1.
void CAppCtrlSlider::Compute()
{
    m_nRange = m_nMax - m_nMin;
    m_nShift = 0;
    if (m_nRange > 0x7FFFFFFF) {
        m_nRange /= 2;
        m_nShift = 1;
    }
    m_nOrigin = m_nMin;
}

int CAppCtrlSlider::SetLimit(UINT nMin, UINT nMax, int bSignedLimits)
{
    // With signed limits, 0xFFFFFFF6 (-10) to 10 is accepted, and the unsigned subtraction in
    // Compute still yields a range of 20. Compared unsigned, the same pair is rejected.
    const bool bAbove = bSignedLimits ? static_cast<int>(nMin) > static_cast<int>(nMax) : nMin > nMax;
    // On rejection nothing changes and 0 is returned.
    if (bAbove)
        return 0;
    m_nMin = nMin;
    m_nMax = nMax;
    Compute();
    if (m_hWnd != nullptr)
        SetRange(0, static_cast<int>(m_nRange), TRUE);
    return 1;
}

void CAppCtrlSlider::PreSubclassWindow()
{
    CSliderCtrl::PreSubclassWindow();
    // Positions always run from 0 to m_nRange, whatever the value limits are.
    SetRange(0, static_cast<int>(m_nRange), TRUE);
    m_nCtrlId = static_cast<UINT>(GetDlgCtrlID());
}

// Positions are reversed: m_nMax maps to position 0 and m_nMin to m_nRange. With min 10 and max
// 110 the range is 100, and a value of 30 sets position 100 - 20 = 80.
void CAppCtrlSlider::SetValue(UINT nValue)
{
    SetPos(static_cast<int>(m_nRange - ((nValue - m_nOrigin) >> m_nShift)));
}

// Inverts SetValue. For example, position 80 with min 10 and range 100 gives 10 + (100 - 80) = 30.
UINT CAppCtrlSlider::GetValue() const
{
    const UINT nPos = static_cast<UINT>(GetPos());
    // When the range was halved, shifting back drops the lowest bit. Position 0 is therefore
    // mapped to m_nMax exactly.
    if (m_nShift != 0 && nPos == 0)
        return m_nMax;
    return m_nOrigin + ((m_nRange - nPos) << m_nShift);
}

BOOL CAppCtrlSlider::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CSliderCtrl::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlSlider::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_VSCROLL) {
        // Every scroll code below TB_ENDTRACK notifies the link, including thumb tracking. The
        // end-track code does not.
        if (LOWORD(wParam) < TB_ENDTRACK && m_pLink != nullptr) {
            try {
                m_pLink->OnUserChange(m_nCtrlId);
            } catch (...) {
                // A link's failure must not leave the window layer's handler.
            }
        }
        if (pResult)
            *pResult = 0;
        // Vertical scrolls are marked handled whether or not the link was told. Other messages,
        // horizontal scrolls included, go to the base class.
        return TRUE;
    }
    return CSliderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// --- static ------------------------------------------------------------------------

CAppCtrlStatic::CAppCtrlStatic()
    : m_crText(GetSysColor(COLOR_WINDOWTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)), m_brBack(m_crBack),
      m_crDisabledText(GetSysColor(COLOR_GRAYTEXT)), m_crDisabledBack(GetSysColor(COLOR_BTNFACE)),
      m_brDisabled(m_crDisabledBack)
{
}

// The base call runs first, then the control id is cached for link notifications.
void CAppCtrlStatic::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    m_nCtrlId = static_cast<UINT>(GetDlgCtrlID());
}

// Without a link the call changes nothing. With one, the text passes through
// CAppTools::FormatReturn first.
void CAppCtrlStatic::SetValue(CString strValue)
{
    if (m_pLink != nullptr)
        SetWindowText(CAppTools::FormatReturn(strValue));
}

BOOL CAppCtrlStatic::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CStatic::OnWndMsg(message, wParam, lParam, pResult);
}

// The returned brush is a member, so it stays valid after the call while the control paints with
// it. The enabled state decides which colour and brush pair is used.
HBRUSH CAppCtrlStatic::CtlColor(CDC* pDC, UINT)
{
    if (IsWindowEnabled()) {
        pDC->SetTextColor(m_crText);
        pDC->SetBkColor(m_crBack);
        return &m_brBack;
    }
    pDC->SetTextColor(m_crDisabledText);
    pDC->SetBkColor(m_crDisabledBack);
    return &m_brDisabled;
}
