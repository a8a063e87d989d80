// The window classes: built-in ones over Qt widgets and those a library
// registers (a plain widget unless it gives a factory of its own).
#include "WndHook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <mutex>

namespace {

// Check boxes and radio buttons without the "auto" style do not change
// themselves when clicked: the program sets their state.
class CCheckWidget : public QCheckBox
{
public:
    // bAuto picks whether a click changes the box itself (auto styles) or leaves the state for the
    // program to set.
    CCheckWidget(bool bAuto, QWidget* pParent) : QCheckBox(pParent), m_bAuto(bAuto) {}

protected:
    // Qt calls this on a click to move to the next state; without the auto style the state stays
    // put. With it, a tristate box cycles through all three states as the base class does.
    void nextCheckState() override
    {
        if (m_bAuto)
            QCheckBox::nextCheckState();
    }
    // The whole window takes the click, as a Windows button does, not only the box and its text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_bAuto;
};

class CRadioWidget : public QRadioButton
{
public:
    // Qt's own exclusivity would uncheck siblings on its own terms; here CheckRadioInGroup clears
    // them by WS_GROUP runs instead, and only for auto radios.
    CRadioWidget(QWidget* pParent) : QRadioButton(pParent) { setAutoExclusive(false); }

protected:
    // A click never changes the check here; an auto radio is checked from its clicked handler
    // through CheckRadioInGroup.
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The widget follows the type bits of dwStyle. For example, BS_AUTO3STATE gives an auto
// CCheckWidget with tristate on. Any type not listed, such as a default push button, falls to
// QPushButton, whose default look ApplyWidgetStyle sets later.
QWidget* MakeButton(DWORD dwStyle, QWidget* pParent)
{
    switch (dwStyle & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_3STATE: {
        auto* w = new CCheckWidget(false, pParent);
        w->setTristate((dwStyle & BS_TYPEMASK) == BS_3STATE);
        return w;
    }
    case BS_AUTOCHECKBOX:
    case BS_AUTO3STATE: {
        auto* w = new CCheckWidget(true, pParent);
        w->setTristate((dwStyle & BS_TYPEMASK) == BS_AUTO3STATE);
        return w;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return new CRadioWidget(pParent);
    case BS_GROUPBOX:
        return new QGroupBox(pParent);
    default:
        return new QPushButton(pParent);
    }
}

QWidget* MakeStatic(DWORD, QWidget* pParent)
{
    auto* w = new QLabel(pParent);
    // Plain text, so markup characters in the window text show as typed.
    w->setTextFormat(Qt::PlainText);
    return w;
}

QWidget* MakeEdit(DWORD, QWidget* pParent) { return new QLineEdit(pParent); }

QWidget* MakeCombo(DWORD, QWidget* pParent)
{
    auto* w = new QComboBox(pParent);
    // Typing in an editable combo and pressing Enter adds no item; the list changes only when the
    // program changes it.
    w->setInsertPolicy(QComboBox::NoInsert);
    return w;
}

QWidget* MakeSlider(DWORD, QWidget* pParent) { return new QSlider(Qt::Horizontal, pParent); }

QWidget* MakeProgress(DWORD, QWidget* pParent)
{
    auto* w = new QProgressBar(pParent);
    w->setTextVisible(false);
    // A fixed 0 to 100 range that starts empty, with no percentage text drawn.
    w->setRange(0, 100);
    w->setValue(0);
    return w;
}

// Fallback for a registered class that gives no factory: a bare widget.
QWidget* MakePlain(DWORD, QWidget* pParent) { return new QWidget(pParent); }

// A class name with the factory that builds its widget; the name is matched without regard to
// case.
struct ClassEntry {
    CString strName;
    WidgetFactory pfnFactory;
};

std::vector<ClassEntry>& Classes()
{
    // Built once on first call, with the ten built-in classes first and in this order.
    // UnregisterWindowClass skips exactly this many entries, so a change here must be matched
    // there. Registered classes are appended after them.
    static std::vector<ClassEntry> s_classes = {
        {WC_BUTTON, MakeButton},
        {WC_STATIC, MakeStatic},
        {WC_EDIT, MakeEdit},
        {WC_COMBOBOX, MakeCombo},
        {WC_LISTVIEW, CreateListViewWidget},
        {WC_TREEVIEW, CreateTreeViewWidget},
        {TRACKBAR_CLASS, MakeSlider},
        {PROGRESS_CLASS, MakeProgress},
        {ANIMATE_CLASS, CreateAnimateWidget},
        {WC_DIALOG, CreateDialogWidget},
    };
    return s_classes;
}

// Guards Classes(); every lookup and change of the list runs with it held.
std::mutex g_classMutex;

// A linear search without regard to case; a null name finds nothing. The returned pointer points
// into the vector, so it holds only while the lock is held, because push_back or erase can move
// the entries.
const ClassEntry* FindClass(LPCTSTR lpszName)
{
    if (!lpszName)
        return nullptr;
    for (const ClassEntry& e : Classes())
        if (e.strName.CompareNoCase(lpszName) == 0)
            return &e;
    return nullptr;
}

// Radio buttons with the auto style check themselves and clear the others of their group.
void CheckRadioInGroup(QWidget* pRadio)
{
    // A group is a run of hooked siblings in the parent's children() order, each run starting at a
    // sibling with WS_GROUP. For siblings A(WS_GROUP), B, C, D(WS_GROUP), a click on C walks back
    // to A and stops before D, so only C is checked among A, B and C, and D keeps its state.
    QWidget* pParent = pRadio->parentWidget();
    if (!pParent)
        return;
    std::vector<QWidget*> items;
    // Only widgets with a hook take part, so plain Qt children never split or join a group.
    for (QObject* o : pParent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && CWndHook::Of(w))
            items.push_back(w);
    int nAt = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == pRadio)
            nAt = static_cast<int>(i);
    // A radio without a hook is not in the list, and nothing changes.
    if (nAt < 0)
        return;
    auto starts = [&](int i) { return (CWndHook::Of(items[static_cast<size_t>(i)])->m_dwStyle & WS_GROUP) != 0; };
    int nFirst = nAt;
    // A radio that itself has WS_GROUP starts its own group, so the walk back stops at once.
    while (nFirst > 0 && !starts(nFirst))
        --nFirst;
    int nLast = nAt;
    while (nLast + 1 < static_cast<int>(items.size()) && !starts(nLast + 1))
        ++nLast;
    // Inside the run only auto radios change; non-auto radios and other buttons keep their state.
    for (int i = nFirst; i <= nLast; ++i) {
        auto* r = qobject_cast<QRadioButton*>(items[static_cast<size_t>(i)]);
        if (r && (CWndHook::Of(r)->m_dwStyle & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            r->setChecked(r == pRadio);
    }
}

} // namespace

// A null or empty name fails, and so does a name already known without regard to case, built-ins
// included. A null factory becomes MakePlain.
BOOL RegisterWindowClass(LPCTSTR lpszClassName, WidgetFactory pfnFactory)
{
    if (!lpszClassName || !*lpszClassName)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_classMutex);
    if (FindClass(lpszClassName))
        return FALSE;
    Classes().push_back({lpszClassName, pfnFactory ? pfnFactory : MakePlain});
    return TRUE;
}

BOOL UnregisterWindowClass(LPCTSTR lpszClassName)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto& v = Classes();
    // The index starts past the ten built-ins, so unregistering a built-in name returns FALSE.
    for (size_t i = 10; i < v.size(); ++i) {  // the built-in classes stay
        if (v[i].strName.CompareNoCase(lpszClassName) == 0) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsWindowClassRegistered(LPCTSTR lpszClassName)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    return FindClass(lpszClassName) != nullptr;
}

QWidget* CreateWindowWidget(LPCTSTR lpszClassName, LPCTSTR lpszText, DWORD dwStyle, DWORD dwExStyle,
                            const RECT& rect, QWidget* pParent, UINT nID)
{
    WidgetFactory pfn = nullptr;
    CString strClass;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        const ClassEntry* pEntry = FindClass(lpszClassName);
        if (!pEntry)
            return nullptr;
        pfn = pEntry->pfnFactory;
        strClass = pEntry->strName;
    }
    // An edit becomes the multi-line widget when IsMultiLineBox says so from the style, the height
    // and the parent; any other class uses its own factory.
    QWidget* w = pfn == MakeEdit && IsMultiLineBox(dwStyle, rect.bottom - rect.top, pParent)
                     ? CreateMultiLineEditWidget(pParent)
                     : pfn(dwStyle, pParent);
    if (!w)
        return nullptr;
    // The hook fields must be set before ApplyWidgetStyle, which reads the extended style and
    // class name from the hook.
    CWndHook* pHook = CWndHook::Ensure(w);
    pHook->m_nID = static_cast<int>(nID);
    pHook->m_dwStyle = dwStyle;
    pHook->m_dwExStyle = dwExStyle;
    pHook->m_strClass = strClass;
    // A reversed rectangle gives a zero size instead of a negative one: left 10 and right 5 give
    // width 0.
    w->setGeometry(rect.left, rect.top, rect.right - rect.left < 0 ? 0 : rect.right - rect.left,
                   rect.bottom - rect.top < 0 ? 0 : rect.bottom - rect.top);
    ApplyWidgetStyle(w, dwStyle);
    // The text goes through WM_SETTEXT after the style, so each class's own text handling applies
    // to it.
    if (lpszText)
        WidgetDefProc(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszText));
    // The signals are connected after the first text is set, so setting it raises no EN_CHANGE.
    ConnectWidgetNotifications(w);
    // A top-level window keeps its own visibility; a child shows only with WS_VISIBLE.
    if (!w->isWindow())
        w->setVisible((dwStyle & WS_VISIBLE) != 0);
    return w;
}

void ApplyWidgetStyle(QWidget* w, DWORD dwStyle)
{
    CWndHook* pHook = CWndHook::Of(w);
    // Enabled state follows WS_DISABLED each time the style is applied.
    w->setEnabled(!(dwStyle & WS_DISABLED));
    if (!w->isWindow() && pHook)
        w->setVisible((dwStyle & WS_VISIBLE) != 0);
    // Labels, group boxes and progress bars never take focus. Other children take it by Tab and
    // click with WS_TABSTOP, and only by click without it. Windows keep their own focus policy.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QProgressBar*>(w))
        w->setFocusPolicy(Qt::NoFocus);
    else if (!w->isWindow())
        w->setFocusPolicy((dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);

    const CString strClass = pHook ? pHook->m_strClass : CString();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        ApplyMultiLineEditStyle(m, dwStyle, pHook ? pHook->m_dwExStyle : 0);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // ES_CENTER wins when ES_CENTER and ES_RIGHT are both set.
        Qt::Alignment a = (dwStyle & ES_CENTER) ? Qt::AlignHCenter : (dwStyle & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
        e->setAlignment(a | Qt::AlignVCenter);
        e->setReadOnly((dwStyle & ES_READONLY) != 0);
        e->setEchoMode((dwStyle & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        DWORD dwEx = pHook ? pHook->m_dwExStyle : 0;
        // The frame shows with WS_BORDER or with a client or static edge in the extended style.
        e->setFrame((dwStyle & WS_BORDER) || (dwEx & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        DWORD t = dwStyle & SS_TYPEMASK;
        Qt::Alignment a = t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        if (dwStyle & SS_CENTERIMAGE)
            a |= Qt::AlignVCenter;
        else
            a |= Qt::AlignTop;
        l->setAlignment(a);
        // Only the left, center and right text types wrap; every other static type shows a single
        // line.
        l->setWordWrap(t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT);
        // SS_SUNKEN wins over an etched horizontal line.
        l->setFrameStyle((dwStyle & SS_SUNKEN) ? (QFrame::Panel | QFrame::Sunken)
                         : t == SS_ETCHEDHORZ ? (QFrame::HLine | QFrame::Sunken) : QFrame::NoFrame);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        // Only the BS_DEFPUSHBUTTON type makes the default button; any other type clears it.
        b->setDefault((dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        b->setFlat((dwStyle & BS_FLAT) != 0);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The low two style bits are compared with CBS_DROPDOWN and CBS_SIMPLE; any other value
        // gives a list the user cannot type into.
        DWORD t = dwStyle & 0x3;
        c->setEditable(t == CBS_DROPDOWN || t == CBS_SIMPLE);
    } else if (auto* s = qobject_cast<QSlider*>(w)) {
        bool bVert = (dwStyle & TBS_VERT) != 0;
        s->setOrientation(bVert ? Qt::Vertical : Qt::Horizontal);
        // Windows sliders grow downwards and to the right.
        s->setInvertedAppearance(bVert);
        s->setInvertedControls(bVert);
        // NOTICKS wins, then BOTH, then AUTOTICKS with TBS_LEFT choosing above; with none of these
        // the tick setting is left as it was.
        if (dwStyle & TBS_NOTICKS)
            s->setTickPosition(QSlider::NoTicks);
        else if (dwStyle & TBS_BOTH)
            s->setTickPosition(QSlider::TicksBothSides);
        else if (dwStyle & TBS_AUTOTICKS)
            s->setTickPosition((dwStyle & TBS_LEFT) ? QSlider::TicksAbove : QSlider::TicksBelow);
    } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
        p->setOrientation((dwStyle & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    } else if (IsClass(strClass, WC_LISTVIEW)) {
        ApplyListViewStyle(w, dwStyle);
    } else if (IsClass(strClass, WC_TREEVIEW)) {
        ApplyTreeViewStyle(w, dwStyle);
    }
}

// Sends WM_HSCROLL or WM_VSCROLL by orientation, with the code in the low word of wParam, the
// position in the high word and the slider in lParam.
static void OnSliderAction(QSlider* s, UINT nCode)
{
    UINT nMsg = s->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    int nPos = s->sliderPosition();
    SendNotifyToParent(s, nMsg, MAKEWPARAM(nCode, nPos), reinterpret_cast<LPARAM>(static_cast<QWidget*>(s)));
}

// Each connection uses the hook as its context, so it goes when the hook is deleted. Radios are
// tested before other buttons because a QRadioButton is also a QAbstractButton.
void ConnectWidgetNotifications(QWidget* w)
{
    CWndHook* pHook = CWndHook::Of(w);
    if (!pHook)
        return;
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        QObject::connect(r, &QAbstractButton::clicked, pHook, [r] {
            GuardedCall("BN_CLICKED", [&] {
                // Checking the group or a handler may destroy the radio, so the guard is checked
                // before BN_CLICKED is sent.
                QPointer<QRadioButton> guard = r;
                if ((CWndHook::Of(r)->m_dwStyle & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    CheckRadioInGroup(r);
                if (guard)
                    NotifyCommand(r, BN_CLICKED);
            });
        });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, pHook,
                         [b] { GuardedCall("BN_CLICKED", [&] { NotifyCommand(b, BN_CLICKED); }); });
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        ConnectMultiLineEditNotifications(m);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QObject::connect(e, &QLineEdit::textChanged, pHook,
                         [e] { GuardedCall("EN_CHANGE", [&] { NotifyCommand(e, EN_CHANGE); }); });
        // textEdited fires only for the user's edits, so the setText here does not re-enter this
        // handler. ES_UPPERCASE wins over ES_LOWERCASE. The caret is restored, so "ab|c" becomes
        // "AB|C".
        QObject::connect(e, &QLineEdit::textEdited, pHook, [e](const QString& text) {
            CWndHook* h = CWndHook::Of(e);
            if (!h)
                return;
            QString fixed = (h->m_dwStyle & ES_UPPERCASE) ? text.toUpper()
                          : (h->m_dwStyle & ES_LOWERCASE) ? text.toLower() : text;
            if (fixed != text) {
                int nCursor = e->cursorPosition();
                e->setText(fixed);
                e->setCursorPosition(nCursor);
            }
        });
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // activated fires only on the user's choice. CBN_SELCHANGE goes first, then CBN_SELENDOK
        // if the combo still exists.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), pHook, [c] {
            GuardedCall("CBN_SELENDOK", [&] {
                QPointer<QComboBox> guard = c;
                NotifyCommand(c, CBN_SELCHANGE);
                if (guard)
                    NotifyCommand(c, CBN_SELENDOK);
            });
        });
    } else if (auto* s = qobject_cast<QSlider*>(w)) {
        // A step, page or jump action sends its code followed by TB_ENDTRACK. Any other action,
        // such as a drag move, sends only TB_THUMBTRACK. When the signal fires, sliderPosition
        // already holds the position the action moves to.
        QObject::connect(s, &QAbstractSlider::actionTriggered, pHook, [s](int nAction) {
            GuardedCall("slider", [&] {
                UINT nCode = TB_THUMBTRACK;
                switch (nAction) {
                case QAbstractSlider::SliderSingleStepAdd: nCode = TB_LINEDOWN; break;
                case QAbstractSlider::SliderSingleStepSub: nCode = TB_LINEUP; break;
                case QAbstractSlider::SliderPageStepAdd: nCode = TB_PAGEDOWN; break;
                case QAbstractSlider::SliderPageStepSub: nCode = TB_PAGEUP; break;
                case QAbstractSlider::SliderToMinimum: nCode = TB_TOP; break;
                case QAbstractSlider::SliderToMaximum: nCode = TB_BOTTOM; break;
                default: break;
                }
                QPointer<QSlider> guard = s;
                OnSliderAction(s, nCode);
                if (guard && nCode != TB_THUMBTRACK)
                    OnSliderAction(s, TB_ENDTRACK);
            });
        });
        // The end of a drag reports the final thumb position and then TB_ENDTRACK, unless the
        // first notification destroyed the slider.
        QObject::connect(s, &QAbstractSlider::sliderReleased, pHook, [s] {
            GuardedCall("slider", [&] {
                QPointer<QSlider> guard = s;
                OnSliderAction(s, TB_THUMBPOSITION);
                if (guard)
                    OnSliderAction(s, TB_ENDTRACK);
            });
        });
    } else if (IsClass(pHook->m_strClass, WC_LISTVIEW)) {
        ConnectListViewNotifications(w);
    } else if (IsClass(pHook->m_strClass, WC_TREEVIEW)) {
        ConnectTreeViewNotifications(w);
    }
}
