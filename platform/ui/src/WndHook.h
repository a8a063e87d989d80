// Internal: the layer's record on each widget it knows, and the dispatch
// of Qt events to window messages.
#pragma once

#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <map>

class QTimer;

class CWndHook : public QObject
{
public:
    explicit CWndHook(QWidget* pWidget);
    ~CWndHook() override;

    // The record of a widget, made on demand with Ensure.
    static CWndHook* Of(const QWidget* pWidget);
    static CWndHook* Ensure(QWidget* pWidget);

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    QWidget* m_pWidget;
    CWnd* m_pWnd = nullptr;
    int m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    CString m_strClass;
    CString m_strText;          // text of windows whose widget has none
    QStringList m_paintedTexts; // texts the window's last paint drew (owner-drawn windows)
    std::vector<ST_DRAWN_TEXT> m_paintedCuts; // those of them wider or higher than the rectangle given
    bool m_bDestroyed = false;  // DestroyWindow ran; the widget only waits for deletion
    bool m_bRowsReadAcross = false; // a list whose rows read across: CListCtrl::SetRowsReadAcross
    QPointer<QWidget> m_pOwner;
    std::map<UINT_PTR, QTimer*> m_timers;
    CFont* m_pFont = nullptr;   // as given with WM_SETFONT
    CFont m_fontOwn;            // what GetFont answers otherwise
    bool m_bColoured = false;
    bool m_bInPopup = false;    // the focus went into a popup: no WM_KILLFOCUS was sent
    bool m_bActive = false;     // the window is the active one (kept through a deactivation its own hiding makes)
    QPalette m_paletteOriginal;
    // Drag detection for list and tree views.
    bool m_bPressed = false;
    bool m_bDragSent = false;
    QPoint m_ptPress;
};

// Nearest widget at or above pWidget that the layer knows.
QWidget* LayerWidgetOf(QWidget* pWidget);
// The layer parent of a window: the nearest known ancestor.
QWidget* LayerParentOf(QWidget* pWidget);

// Gives the focus of a frame window to its active view when nothing of the frame holds it, or only a
// pane around that view does.
void GiveFocusToActiveView(QWidget* pWindow);

// The scrolled pane of a modal dialog cut to the screen (its items lie in it), null while it fits.
constexpr const char* kFitPaneName = "fitPane";
QWidget* DialogFitPane(QWidget* pDialog);

// Offers a notification to the child's object, then sends it to the parent.
LRESULT SendNotifyToParent(QWidget* pChild, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND with the child's id and the code.
void NotifyCommand(QWidget* pChild, UINT nCode);
// WM_NOTIFY with a header filled from the child.
LRESULT NotifyParent(QWidget* pChild, NMHDR* pHeader, UINT nCode);

// What a window of a built-in class does with a message nobody handled.
LRESULT WidgetDefProc(QWidget* pWidget, UINT message, WPARAM wParam, LPARAM lParam);
// Applies style bits that have a Qt counterpart.
void ApplyWidgetStyle(QWidget* pWidget, DWORD dwStyle);
// Connects a built-in widget's signals to notifications; called once at creation.
void ConnectWidgetNotifications(QWidget* pWidget);
// Asks the control (reflected) and its parent for the colours of a control.
void ApplyControlColours(QWidget* pWidget);
// Paints an owner-drawn button through WM_DRAWITEM; false when not owner-drawn.
bool PaintOwnerDraw(QWidget* pWidget);

// Runs f, keeping every exception inside (they must not cross Qt's event loop).
template <typename F>
void GuardedCall(const char* pszWhere, F&& f);
void ReportSwallowedException(const char* pszWhere, const char* pszWhat);
template <typename F>
void GuardedCall(const char* pszWhere, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ReportSwallowedException(pszWhere, e.what());
    } catch (...) {
        ReportSwallowedException(pszWhere, "unknown exception");
    }
}

void KillAllTimers(CWndHook* pHook);
// Tells a list or tree's parent that a drag starts at pt (viewport coordinates).
void NotifyBeginDrag(QWidget* pView, QPoint pt);

inline QString ToQString(const CString& s) { return QString::fromUtf8(s.GetString(), s.GetLength()); }
inline QString ToQString(LPCTSTR psz) { return QString::fromUtf8(psz ? psz : ""); }

// The active window when it is shown, else none: the owner for a box or a file dialog.
inline QWidget* ShownActiveWindow()
{
    QWidget* pActive = QApplication::activeWindow();
    return pActive && pActive->isVisible() ? pActive : nullptr;
}
inline CString FromQString(const QString& s) { return CString(s.toUtf8().toStdString()); }
// Class names compare without case, as on Windows.
inline bool IsClass(const CString& strClass, const char* pszName) { return strClass.CompareNoCase(pszName) == 0; }

// Widgets of the built-in classes made in their own files.
QWidget* CreateListViewWidget(DWORD dwStyle, QWidget* pParent);
QWidget* CreateTreeViewWidget(DWORD dwStyle, QWidget* pParent);
QWidget* CreateDialogWidget(DWORD dwStyle, QWidget* pParent);
QWidget* CreateAnimateWidget(DWORD dwStyle, QWidget* pParent);
void ConnectListViewNotifications(QWidget* pWidget);
void ConnectTreeViewNotifications(QWidget* pWidget);
void ApplyListViewStyle(QWidget* pWidget, DWORD dwStyle);
void ApplyTreeViewStyle(QWidget* pWidget, DWORD dwStyle);
// EM_SETREADONLY keeps the style bit with the widget's state.
inline void KeepReadOnlyStyle(QWidget* pEdit, bool bReadOnly)
{
    if (CWndHook* h = CWndHook::Of(pEdit))
        h->m_dwStyle = bReadOnly ? (h->m_dwStyle | ES_READONLY) : (h->m_dwStyle & ~ES_READONLY);
}
// Multi-line edit boxes (MultiLineEdit.cpp). Their text is kept with "\n" line ends and read
// with "\r\n", as Windows gives it.
class QPlainTextEdit;
// The keyboard of a scripted session: while the script player plays, it is the only keyboard, and
// GetKeyState reports outside an event the modifier keys its "hold" steps keep down.
struct ST_SCRIPTED_KEYS
{
    bool bPlaying = false;
    Qt::KeyboardModifiers held;
};
ST_SCRIPTED_KEYS& ScriptedKeys();

bool IsMultiLineBox(DWORD dwStyle, int nHeight, const QWidget* pParent);
QWidget* CreateMultiLineEditWidget(QWidget* pParent);
QString WindowsLines(const QString& s);
QString EditorLines(const QString& s);
void ApplyMultiLineEditStyle(QPlainTextEdit* pEdit, DWORD dwStyle, DWORD dwExStyle);
void ConnectMultiLineEditNotifications(QPlainTextEdit* pEdit);
LRESULT MultiLineEditDefProc(QPlainTextEdit* pEdit, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled);
LRESULT MultiLineEditDlgCode(const MSG* pMsg, DWORD dwStyle);
// The paragraphs of the box as far as they are drawn inside it.
QStringList MultiLineEditDrawnTexts(const QPlainTextEdit* pEdit);
// The SB_* code of a user's action on a scroll bar (a QAbstractSlider::SliderAction); FALSE for none.
BOOL ScrollCodeOfAction(int nAction, UINT& nCode);
// Class messages of those widgets; bHandled tells whether the message was theirs.
LRESULT ListViewDefProc(QWidget* pWidget, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled);
LRESULT AnimateDefProc(QWidget* pWidget, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled);
LRESULT DialogDefProc(QWidget* pWidget, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled);
