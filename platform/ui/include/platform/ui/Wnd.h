// CWnd: one of our window objects over a QWidget. Qt events become window
// messages dispatched to virtual handlers; a handler that wants the widget's
// own behaviour calls Default() (every base handler does). Notifications of
// a child (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_HSCROLL and
// WM_VSCROLL) are first offered to the child's own OnChildNotify
// (reflection) and then sent to its parent.
//
// All of this runs on the user-interface thread. Other threads use
// PostMessage, or SendMessage, which then blocks on a queued call.
#pragma once

#include "platform/MessageBox.h"
#include "platform/String.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Messages.h"

#include <map>
#include <memory>

class QWidget;
class QEvent;
class CWndHook;

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;

// Same name, same number, for the whole process (names compare without case).
TARVIC_EXPORT UINT RegisterWindowMessage(LPCTSTR lpszName);

class TARVIC_EXPORT CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }
    BOOL IsWindow() const { return m_hWnd != nullptr; }

    // The object attached to a widget; FromHandle makes a plain one when
    // none is, which lives until the widget is destroyed or subclassed.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Creation of a window of a registered class ("BUTTON", "EDIT", ...);
    // rect is in the parent's client coordinates.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL DestroyWindow();
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Attaching to an existing window: runs PreSubclassWindow first.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The widget's own handling of the message being dispatched.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Command routing (Frame.h): nCode CN_COMMAND carries the command out,
    // CN_UPDATE_COMMAND_UI fills the CCmdUI in pExtra. With pHandlerInfo set
    // a target only says whether it would handle the command. FALSE: not here.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, struct AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this window sent to its parent, offered back first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Handlers; the base ones do the default processing.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnSetFocus(CWnd* pOldWnd);
    virtual void OnKillFocus(CWnd* pNewWnd);
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, CPoint point);
    virtual void OnRButtonDown(UINT nFlags, CPoint point);
    virtual void OnRButtonUp(UINT nFlags, CPoint point);
    virtual void OnMButtonDown(UINT nFlags, CPoint point);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* pDC);
    virtual void OnEnable(BOOL bEnable);
    virtual void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    virtual void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    virtual void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual UINT OnGetDlgCode();
    virtual void OnClose();

    // Identity, style, text.
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    CString GetClassName() const;
    // GWL_STYLE, GWL_EXSTYLE and GWL_ID; the new style applies at once.
    LONG GetWindowLong(int nIndex) const;
    LONG SetWindowLong(int nIndex, LONG dwNewLong);
    BOOL IsChild(const CWnd* pWnd) const;
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;

    // Family.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, CString& rString) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    static CWnd* GetSafeOwner(CWnd* pParent = nullptr);

    // State and geometry (child windows in the parent's client coordinates).
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    void RedrawWindow();
    void SetRedraw(BOOL bRedraw = TRUE);

    // Focus, capture, fonts.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();
    static CWnd* GetActiveWindow();
    // A context that measures with the window's font; give it back with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC() { return GetDC(); }
    int ReleaseDC(CDC* pDC);
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // The window's own scroll bars (WS_HSCROLL, WS_VSCROLL; WndScroll.cpp).
    // Their actions come back as WM_HSCROLL/WM_VSCROLL with a null bar;
    // the window sets the position itself, as on Windows.
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    BOOL EnableScrollBarCtrl(int nBar, BOOL bEnable = TRUE);

    // The thread's one caret (WndScroll.cpp): a solid block in this window.
    void CreateSolidCaret(int nWidth, int nHeight);
    void ShowCaret();
    void HideCaret();
    static void SetCaretPos(POINT point);
    static CPoint GetCaretPos();

    // TRUE when the user drags from the point with the left button held
    // before releasing it.
    BOOL DragDetect(POINT pt) const;

    // Timers deliver WM_TIMER, or call their procedure instead when one is
    // given; starting an id that runs restarts it with the new procedure.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Qt side.
    QWidget* GetWidget() const { return m_hWnd; }
    // Expires when this object goes: Qt callbacks that outlive it check it first.
    std::weak_ptr<int> AliveToken() const { return m_pAlive; }

protected:
    // Makes the widget of a new window; a class of its own window kind
    // overrides it (the default asks the registered window classes).
    virtual QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent);

private:
    friend class CWndHook;
    friend struct CWndDispatch;
    std::shared_ptr<int> m_pAlive;
    BOOL m_bDestroying = FALSE;
    BOOL m_bTemporary = FALSE;
};

// Window classes: a name and the widget a window of that class gets.
using WidgetFactory = QWidget* (*)(DWORD dwStyle, QWidget* pParent);
TARVIC_EXPORT BOOL RegisterWindowClass(LPCTSTR lpszClassName, WidgetFactory pfnFactory);
TARVIC_EXPORT BOOL UnregisterWindowClass(LPCTSTR lpszClassName);
TARVIC_EXPORT BOOL IsWindowClassRegistered(LPCTSTR lpszClassName);
// Makes a widget of a registered class with the layer's identity (id,
// style, class) and its notifications; null for an unknown class.
TARVIC_EXPORT QWidget* CreateWindowWidget(LPCTSTR lpszClassName, LPCTSTR lpszText, DWORD dwStyle,
                                          DWORD dwExStyle, const RECT& rect, QWidget* pParent, UINT nID);

// Message functions on handles.
TARVIC_EXPORT LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
TARVIC_EXPORT BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
TARVIC_EXPORT BOOL TranslateMessage(const MSG* pMsg);
TARVIC_EXPORT LRESULT DispatchMessage(const MSG* pMsg);
// Runs what is waiting in the event queue (the progress window's pump).
TARVIC_EXPORT void PumpWaitingMessages();
// Negative while the key is down (Shift, Control, Alt, mouse buttons).
TARVIC_EXPORT SHORT GetKeyState(int nVirtKey);
TARVIC_EXPORT void MessageBeep(UINT uType);
// Destroys the thread's caret, whichever window has it.
TARVIC_EXPORT BOOL DestroyCaret();
TARVIC_EXPORT BOOL DragDetect(HWND hWnd, POINT pt);

// The program's main window, the owner of dialogs without a parent.
TARVIC_EXPORT CWnd* AfxGetMainWnd();
TARVIC_EXPORT void AfxSetMainWnd(CWnd* pWnd);
