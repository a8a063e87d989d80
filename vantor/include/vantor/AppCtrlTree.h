// The tree, slider and static controls that a link binds: a tree whose items
// carry a value word and an optional key (texts and images from the link on
// demand in callback mode), a vertical slider over any 32-bit unsigned range
// with the maximum at the top, and a static text with colours of its own.
#pragma once

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TreeCtrl.h"

class CAppResources;

class TARVIC_EXPORT CAppCtrlTree : public CTreeCtrl, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlTree)

public:
    CAppCtrlTree() : CAppCtrlTree(0, TVI_LAST) {}
    CAppCtrlTree(int nCallbackMode, HTREEITEM hInsertAfter);

    // The node's data word is pointer-sized: links keep the node's parameter there.
    HTREEITEM AddItem(DWORD_PTR dwValue, CString strKey, HTREEITEM hParent, CString strText, int nImage);
    HTREEITEM FindNode(CString strKey) const;
    HTREEITEM SelectNode(CString strKey);
    HTREEITEM GetCurrentItem() const { return m_hCurrent; }
    BOOL SetCurrentItem(HTREEITEM hItem);
    DWORD_PTR GetValue(HTREEITEM hItem = nullptr) const;
    void SetValue(DWORD_PTR dwValue, HTREEITEM hItem = nullptr);
    void SetText(CString strText, HTREEITEM hItem = nullptr);
    void SetImageIndex(int nImage, HTREEITEM hItem = nullptr);
    // The node below / above in display order (into expanded sub-trees); null at the ends.
    HTREEITEM GetNextItem(HTREEITEM hItem) const { return CTreeCtrl::GetNextItem(hItem, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPreviousItem(HTREEITEM hItem) const { return CTreeCtrl::GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
    void ExpandNode(HTREEITEM hItem, BOOL bRecursive);
    void RemoveAll();
    void SetImageList(CImageList* pImageList) { CTreeCtrl::SetImageList(pImageList, TVSIL_NORMAL); }
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    void SetMaxLevel(DWORD dwLevel) { m_dwMaxLevel = dwLevel; }
    DWORD GetMaxLevel() const { return m_dwMaxLevel; }
    void SetOnChangeType(CAppLnkWnd::EN_OPERATION_TYPE type) { m_changeType = type; }
    CAppLnkWnd::EN_OPERATION_TYPE GetOnChangeType() const { return m_changeType; }
    void OnProperties();

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    DECLARE_REGISTER_CLASS()

private:
    void Report(CAppLnkWnd::EN_OPERATION_TYPE type);

    UINT m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
    HTREEITEM m_hCurrent = nullptr;
    HTREEITEM m_hInsertAfter;
    BOOL m_bCallbackMode;
    DWORD m_dwMaxLevel = 0;
    CMapStringToPtr m_keys{10};
    CAppLnkWnd::EN_OPERATION_TYPE m_changeType = CAppLnkWnd::EN_OPERATION_PROPERTIES;
};

class TARVIC_EXPORT CAppCtrlSlider : public CSliderCtrl, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlSlider)

public:
    CAppCtrlSlider() : CAppCtrlSlider(0, 0, 0) {}
    CAppCtrlSlider(UINT nMin, UINT nMax, int bSignedLimits);

    // 0 for a minimum above the maximum; 1 when the limits are taken.
    int SetLimit(UINT nMin, UINT nMax, int bSignedLimits);
    UINT GetValue() const;
    void SetValue(UINT nValue);
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    DECLARE_REGISTER_CLASS()

private:
    void Compute();

    UINT m_nMin;
    UINT m_nMax;
    UINT m_nRange = 0;
    UINT m_nShift = 0;
    UINT m_nOrigin;
    UINT m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
};

class TARVIC_EXPORT CAppCtrlStatic : public CStatic, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlStatic)

public:
    CAppCtrlStatic();

    void SetValue(CString strValue);
    void SetTextColor(COLORREF cr) { m_crText = cr; }
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

    DECLARE_REGISTER_CLASS()

private:
    COLORREF m_crText;
    COLORREF m_crBack;
    CBrush m_brBack;
    COLORREF m_crDisabledText;
    COLORREF m_crDisabledBack;
    CBrush m_brDisabled;
    UINT m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
};
