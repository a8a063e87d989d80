// The simple common controls. Each is a CWnd of a built-in window class;
// derived controls attach to a dialog item with SubclassDlgItem or create
// their own window with Create, and react to their own notifications by
// overriding OnChildNotify (reflection).
#pragma once

#include "platform/ui/Wnd.h"

class TARVIC_EXPORT CButton : public CWnd
{
public:
    // Declaring Create here would hide the CWnd overloads; the using line brings them back. The
    // same pattern is repeated in each control below.
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    // Owner-drawn buttons (BS_OWNERDRAW) are painted here, reflected from WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class TARVIC_EXPORT CStatic : public CWnd
{
public:
    // The control id may be left out here, unlike the other controls' Create.
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);
    using CWnd::Create;
    // Colours of a static or an edit: reflected WM_CTLCOLOR*. Set the
    // colours in pDC and return a brush for the background, or null for
    // the default look.
    virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    // Reflected WM_CTLCOLOR* messages end up in CtlColor by way of this override, so a derived
    // static overrides CtlColor rather than this.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class TARVIC_EXPORT CEdit : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // LimitText and SetLimitText send the same EM_LIMITTEXT message; they differ only in parameter
    // type, int cast to WPARAM against UINT.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    // SendMessage is not const, so the const getters cast const away in order to send a query
    // message.
    UINT GetLimitText() const { return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT)); }
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    // The text pointer travels in LPARAM; the control receives the pointer, not a copy made here.
    void ReplaceSel(LPCTSTR lpszNewText) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(lpszNewText)); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
    BOOL GetModify() const { return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
    // The same colour contract as CStatic::CtlColor: set the colours in pDC and return a brush, or
    // null for the default look.
    virtual HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Each inline member sends one CB_ message and returns its result cast to int, so error values
// from the control reach the caller unchanged.
class TARVIC_EXPORT CComboBox : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    int AddString(LPCTSTR lpszString) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString))); }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        // A signed index is cast to WPARAM, so a negative index arrives as a large unsigned value,
        // and its meaning is left to the control.
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
    }
    // The item data travels through LPARAM and comes back unchanged through GetItemData as a
    // DWORD_PTR.
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    // Unlike the inline members, this fills a caller's CString, and its body is out of line.
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const
    {
        return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
            CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SetDroppedWidth(UINT nWidth) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, nWidth)); }
    int GetDroppedWidth() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDWIDTH)); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDSTATE)); }
};

// Every member of the slider is out of line, so its message use is not visible here.
class TARVIC_EXPORT CSliderCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // Redraw is off by default, so several setting calls can be made before the slider is
    // repainted.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    int GetPos() const;
    void SetPos(int nPos);
    void SetTicFreq(int nFreq);
};

class TARVIC_EXPORT CProgressCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // The 32-bit form sends both bounds whole, the lower in WPARAM and the upper in LPARAM.
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
    // The short form packs both bounds into one LPARAM with MAKELPARAM, so each is limited to 16
    // bits.
    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
    int GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
    // OffsetPos and StepIt return whatever PBM_DELTAPOS and PBM_STEPIT return, cast to int.
    int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
    int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// An animation shown as a simple busy indicator: any clip "plays" as the
// indicator turning; no video is decoded.
class TARVIC_EXPORT CAnimateCtrl : public CWnd
{
public:
    // Nothing is decoded: whatever clip is opened is shown only as the turning busy indicator.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    // Opens the clip by resource id (0 closes it); with ACS_AUTOPLAY it starts.
    BOOL Open(UINT nID) { return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, static_cast<LPARAM>(nID))); }
    BOOL Open(LPCTSTR lpszFileName);
    // The repeat count goes in WPARAM. The first and last frames are packed into the low and high
    // 16-bit words of LPARAM, so frame numbers above 0xFFFF are cut.
    BOOL Play(UINT nFrom = 0, UINT nTo = 0xFFFF, UINT nRep = 0xFFFFFFFF)
    {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, nRep, MAKELPARAM(nFrom, nTo)));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
    // Close is Open with id 0: the same ACM_OPEN message with a zero LPARAM.
    BOOL Close() { return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, 0)); }
    BOOL IsPlaying() const;
};
