// CMFCMaskAddrCtl: an address of a fixed number of numeric parts (1 to 10)
// and a separator, such as 192.168.1.10, one small edit (CMFCMaskAddrEdit) per
// part. The parameter list opens it in place over an address cell; a dialog
// places it by the window class "MFCMaskAddrEthernetIP", registered while the
// plug-in is loaded.
#pragma once

#include "vantor/AppCtrlMaskEdit.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

#include <functional>

class CMFCCtrlList;
class CMFCMaskAddrCtl;

class CMFCMaskAddrEdit : public CEdit
{
public:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    UINT OnGetDlgCode() override;

    CMFCMaskAddrCtl* m_pCtl = nullptr;
};

class CMFCMaskAddrCtl : public CWnd
{
public:
    enum : UINT { MAX_PARTS = 10, ID_FIRST_PART = 13552 };
    // The control's messages: read the address into a record (wParam: report
    // errors), write it from m_nParts bytes, set the read-only state.
    enum : UINT { WM_GETADDRESS = WM_USER, WM_SETADDRESS = WM_USER + 1, WM_SETREADONLY = WM_USER + 2 };
    static constexpr const char* kWindowClass = "MFCMaskAddrEthernetIP";

    // The address record of the messages: one byte per part, then 0 or the
    // (1-based) position of the first bad part.
    struct ST_ADDRESS
    {
        BYTE byParts[MAX_PARTS];
        DWORD dwBadPart;
    };

    // A part count outside 1..10 is brought into that range (the list opens no
    // editor for such an address).
    CMFCMaskAddrCtl(UINT nParts = 4, char chSeparator = '.', const CString& strFormat = " %3d ", UINT nMaxValue = 255);

    static BOOL RegisterWindowClass();
    static BOOL UnregisterWindowClass();
    // Tests hear the beep of a refused character here; none: the system's.
    static std::function<void()> SetBeepHandler(std::function<void()> handler);

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwExStyle = 0);
    using CWnd::Create;
    void SetInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    void SetAddress(const CByteArray& arrBytes);
    void SetStart(const CByteArray& arrBytes) { m_arStart.Copy(arrBytes); }
    // Appends one byte per part; FALSE (and the user told) for a bad part.
    BOOL GetAddress(CByteArray& arrBytes);
    // The in-place commit; TRUE when the list took the address.
    BOOL StoreValue();
    CMFCMaskAddrEdit* GetPart(UINT nPart) { return nPart < m_nParts ? &m_arEdit[nPart] : nullptr; }

    char GetSeparator() const { return m_chSeparator; }
    UINT GetMaxChars() const { return m_nMaxChars; }
    CString GetFormat() const { return m_strFormat; }
    BOOL IsHex() const { return m_bHex; }
    BOOL IsReadOnly() const { return m_bReadOnly; }

    // A key handed on by a part edit (Tab, Enter, space, the separator, or part full).
    void OnPartKey(CMFCMaskAddrEdit& part, UINT nKey);
    void OnPartKillFocus(CMFCMaskAddrEdit& part, CWnd* pNewWnd);
    void OnPartEscape();
    // A part's text was changed by a key.
    void OnPartChanged(CMFCMaskAddrEdit& part);
    // Ctrl+V or Shift+Insert in a part: an address with separators fills the parts from that one on
    // (FALSE: plain text, pasted as usual).
    BOOL PasteAddress(CMFCMaskAddrEdit& part, const CString& strText);
    void FocusPart(int nPart, BOOL bSelectAll);
    int PartIndex(const CMFCMaskAddrEdit& part) const;

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnNcDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnPaint() override;
    void OnEnable(BOOL bEnable) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

    // A part key that is not a character: the part is full.
    static constexpr UINT KEY_PART_FULL = 0xFFFF;

private:
    void CreateParts();
    void LayOut();
    LRESULT ReadAddress(BOOL bReport, ST_ADDRESS* pAddress);
    LRESULT WriteAddress(const BYTE* pbyParts);

    BOOL m_bInPlace = FALSE;
    CMFCMaskAddrEdit m_arEdit[MAX_PARTS];
    CRect m_rcPart[MAX_PARTS];
    CRect m_rcSeparator[MAX_PARTS - 1];
    BOOL m_bEnabled = TRUE;
    BOOL m_bReadOnly = FALSE;
    CByteArray m_arStart;
    BOOL m_bOutside = TRUE;
    CMFCCtrlList* m_pList = nullptr;
    UINT m_nParts;
    UINT m_nMaxChars = 0;
    UINT m_nMaxValue;
    CString m_strFormat;
    BOOL m_bHex = FALSE;
    BOOL m_bActive = TRUE;
    BOOL m_bStored = FALSE;
    char m_chSeparator;
    BOOL m_bPartsMade = FALSE;
    CMaskAddrExtraPart m_extraPart;
};

// Registers the address window class for its life (the plug-in holds one while loaded).
class CMFCMaskAddrWindowClass
{
public:
    CMFCMaskAddrWindowClass() { CMFCMaskAddrCtl::RegisterWindowClass(); }
    ~CMFCMaskAddrWindowClass() { CMFCMaskAddrCtl::UnregisterWindowClass(); }
    CMFCMaskAddrWindowClass(const CMFCMaskAddrWindowClass&) = delete;
    CMFCMaskAddrWindowClass& operator=(const CMFCMaskAddrWindowClass&) = delete;
};
