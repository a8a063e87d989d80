// The script player: acts through synthesised input only and reads what the
// windows show. Each step is tried on a timer tick; an action is handed to
// the event loop as a queued call, so a modal loop it opens does not stop
// the ticks that play the next steps inside it.
#include "platform/ui/ScriptPlayer.h"

#include "UserInput.h"
#include "WndHook.h"

#include "platform/DesktopOpen.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Print.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QScrollBar>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

// The window system marks its input events as spontaneous (focus on click,
// shortcuts); QEvent lets this class, by that name, do the same.
class QSpontaneKeyEvent
{
public:
    static void SetSpontaneous(QEvent* pEvent) { pEvent->setSpontaneous(); }
};

namespace {
// Delivers one of the player's mouse or key events as the user's (sendEvent takes the mark off).
void SendAsUser(QObject* pTarget, QEvent* pEvent)
{
    const QEvent* pBefore = PlayedEvent();
    PlayedEvent() = pEvent;
    QApplication::sendEvent(pTarget, pEvent);
    PlayedEvent() = pBefore;
}
} // namespace

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

struct ST_COMMAND
{
    const char* pszName;
    int nMin;
    int nMax; // -1: no limit
};

const ST_COMMAND kCommands[] = {
    {"timeout", 1, 1}, {"wait", 1, 1},    {"gone", 1, 1},    {"text", 1, 1},       {"notext", 1, 1},
    {"maximised", 0, 1}, {"click", 1, 1}, {"rclick", 1, 1},  {"dclick", 1, 1},     {"menu", 1, -1},
    {"choose", 1, -1}, {"item", 2, -1},   {"ritem", 2, -1},  {"ditem", 2, -1},     {"drag", 5, -1},
    {"type", 1, 1},    {"key", 1, 1},     {"shot", 1, 1},    {"answer", 2, 2},     {"box", 1, 1},
    {"file", 1, 1},    {"file-cancel", 0, 0}, {"opened", 1, 1}, {"printed", 1, 1}, {"sleep", 1, 1},
    {"exists", 1, 1},
    {"end", 0, 0},     {"dump", 0, 0},    {"texts", 0, 0},    {"whole", 0, 0},    {"icon", 3, -1},  {"menustate", 1, 1},
    {"hold", 1, 1},    {"release", 1, 1}, {"column", 2, 2},   {"rows", 2, 2},
    {"grip", 4, 4},    {"wheel", 2, 2},   {"dragby", 3, 3},  {"hover", 1, 1},
};

// The keys a "hold" step keeps down until its "release" (ScriptedKeys): every key and mouse event
// of the player carries them, as the window system's do while a modifier is held.
struct ST_HELD_KEY
{
    const char* pszName;
    Qt::Key nKey;
    Qt::KeyboardModifier modifier;
};

const ST_HELD_KEY kHeldKeys[] = {
    {"Ctrl", Qt::Key_Control, Qt::ControlModifier},
    {"Shift", Qt::Key_Shift, Qt::ShiftModifier},
    {"Alt", Qt::Key_Alt, Qt::AltModifier},
};

const ST_COMMAND* FindCommand(const CString& strName)
{
    for (const auto& c : kCommands)
        if (strName == c.pszName)
            return &c;
    return nullptr;
}

// Splits one line into words; quotes keep blanks, with \" \\ \n \t inside them.
bool SplitLine(const std::string& line, std::vector<CString>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool bClosed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    bClosed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    word += c;
                }
            }
            if (!bClosed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.emplace_back(word);
    }
    return true;
}

// A text as a script writes it between quotes: \\, \", \n and \t escaped, so a logged line stays one line.
QString Escaped(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (QChar ch : s) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('"'))
            r += QLatin1Char('\\'), r += ch;
        else if (ch == QLatin1Char('\n'))
            r += QLatin1String("\\n");
        else if (ch == QLatin1Char('\t'))
            r += QLatin1String("\\t");
        else if (ch != QLatin1Char('\r'))
            r += ch;
    }
    return r;
}

// A shown text without its mnemonic marks ("&File" -> "File", "&&" -> "&").
QString Plain(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&'))
                r += QLatin1Char('&'), ++i;
            continue;
        }
        r += s[i];
    }
    // A menu item's accelerator follows a tab.
    qsizetype nTab = r.indexOf(QLatin1Char('\t'));
    return nTab >= 0 ? r.left(nTab) : r;
}

// "~part" matches a text holding part; anything else the whole text.
bool TextMatches(const QString& strShown, const CString& strPattern)
{
    QString shown = Plain(strShown);
    QString p = ToQString(strPattern);
    if (p.startsWith(QLatin1Char('~')))
        return shown.contains(p.mid(1));
    return shown == p;
}

struct DelegateAccess : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};

// What a cell shows, as its delegate paints it.
QStyleOptionViewItem ShownItem(const QAbstractItemView* pView, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    if (auto* d = qobject_cast<QStyledItemDelegate*>(pView->itemDelegate())) {
        void (QStyledItemDelegate::*pInit)(QStyleOptionViewItem*, const QModelIndex&) const =
            &DelegateAccess::initStyleOption;
        (d->*pInit)(&opt, index);
    } else {
        opt.text = index.data(Qt::DisplayRole).toString();
        opt.icon = index.data(Qt::DecorationRole).value<QIcon>();
        opt.decorationSize = pView->iconSize().isValid() ? pView->iconSize() : QSize(16, 16);
    }
    return opt;
}

QString ShownItemText(const QAbstractItemView* pView, const QModelIndex& index) { return ShownItem(pView, index).text; }

QImage Pixels(const QIcon& icon, QSize size)
{
    return icon.isNull() ? QImage() : icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

CImageList* ViewImages(const QAbstractItemView* pView)
{
    if (CWndHook* h = CWndHook::Of(pView); h && h->m_pWnd) {
        if (auto* t = dynamic_cast<CTreeCtrl*>(h->m_pWnd))
            return t->GetImageList(static_cast<int>(TVSIL_NORMAL));
        if (auto* l = dynamic_cast<CListCtrl*>(h->m_pWnd))
            return l->GetImageList(static_cast<int>(LVSIL_SMALL));
    }
    return nullptr;
}

// The first picture of the view's image list that looks like what the item shows (compared by
// pixels), or only picture nWanted when given: a list may hold one drawing under several numbers.
int ShownImage(const QAbstractItemView* pView, const QModelIndex& index, int nWanted = -1)
{
    const QStyleOptionViewItem opt = ShownItem(pView, index);
    CImageList* pImages = opt.icon.isNull() ? nullptr : ViewImages(pView);
    if (!pImages)
        return -1;
    const QSize size = opt.decorationSize.isValid() ? opt.decorationSize : QSize(16, 16);
    const QImage shown = Pixels(opt.icon, size);
    if (nWanted >= 0)
        return nWanted < pImages->GetImageCount() && Pixels(pImages->GetIcon(nWanted), size) == shown ? nWanted : -1;
    for (int i = 0; i < pImages->GetImageCount(); ++i)
        if (Pixels(pImages->GetIcon(i), size) == shown)
            return i;
    return -1;
}

// The texts a widget shows as its own (not its children's).
QStringList OwnTexts(const QWidget* w)
{
    QStringList r;
    if (w->isWindow() && !w->windowTitle().isEmpty())
        r << w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        r << b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        r << l->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        r << g->title();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        r << e->text();
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        r << c->currentText();
    else if (auto* t = qobject_cast<const QTextEdit*>(w))
        r << t->toPlainText();
    else if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        r << MultiLineEditDrawnTexts(p);
    else if (auto* tb = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tb->count(); ++i)
            r << tb->tabText(i);
    }
    CWndHook* h = CWndHook::Of(w);
    if ((r.isEmpty() || r.back().isEmpty()) && h && !h->m_strText.IsEmpty())
        r << ToQString(h->m_strText);
    // A window that paints itself (a status bar's panes) shows what its last paint drew.
    if (h)
        r << h->m_paintedTexts;
    return r;
}

bool Shown(const QWidget* w)
{
    return w && w->isVisible() && w->width() > 0 && w->height() > 0;
}

void CollectItemTexts(const QAbstractItemView* v, const QModelIndex& parent, QStringList& out, int nDepth)
{
    const QAbstractItemModel* m = v->model();
    if (!m || nDepth > 32)
        return;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        for (int c = 0; c < m->columnCount(parent); ++c)
            out << ShownItemText(v, m->index(r, c, parent));
        QModelIndex child = m->index(r, 0, parent);
        if (m->hasChildren(child))
            CollectItemTexts(v, child, out, nDepth + 1);
    }
}

// The cells a list or tree shows as the user reads them (a text shortened with "…" where its column is
// too narrow): hidden columns and the children of closed branches left out.
void CollectShownItemTexts(const QAbstractItemView* v, const QModelIndex& parent, QStringList& out, int nDepth)
{
    const QAbstractItemModel* m = v->model();
    const auto* pTree = qobject_cast<const QTreeView*>(v);
    if (!m || nDepth > 32)
        return;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        for (int c = 0; c < m->columnCount(parent); ++c)
            if (!pTree || !pTree->isColumnHidden(c))
                out << DrawnCellText(*v, m->index(r, c, parent));
        const QModelIndex child = m->index(r, 0, parent);
        if (m->hasChildren(child) && (!pTree || pTree->isExpanded(child)))
            CollectShownItemTexts(v, child, out, nDepth + 1);
    }
}

// For the dump: "label [picture N]" of each item that shows a picture of its view's image list.
void AppendPictures(const QAbstractItemView* v, const QModelIndex& parent, QStringList& out, int nDepth)
{
    const QAbstractItemModel* m = v->model();
    if (!m || nDepth > 32)
        return;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex idx = m->index(r, 0, parent);
        const int nImage = ShownImage(v, idx);
        if (nImage >= 0)
            out << QStringLiteral("%1 [picture %2]").arg(ShownItemText(v, idx)).arg(nImage);
        if (m->hasChildren(idx))
            AppendPictures(v, idx, out, nDepth + 1);
    }
}

bool IsSeparatorOrHidden(const QAction* a) { return a->isSeparator() || !a->isVisible(); }

// The commands of a menu and of its submenus as "Popup > Item", each with whether it is greyed.
void CollectMenuStates(const QMenu* pMenu, const QString& strPrefix, QStringList& lines)
{
    for (const QAction* a : pMenu->actions()) {
        if (IsSeparatorOrHidden(a))
            continue;
        const QString strPath = strPrefix + Plain(a->text());
        if (const QMenu* pSub = a->menu())
            CollectMenuStates(pSub, strPath + QStringLiteral(" > "), lines);
        else
            lines << QStringLiteral("\"%1\" %2").arg(strPath, a->isEnabled() ? QStringLiteral("enabled")
                                                                              : QStringLiteral("greyed"));
    }
}

} // namespace

// ---------------------------------------------------------------------------

class CScriptPlayerImpl : public QObject
{
public:
    enum EN_TRY { TRY_DONE, TRY_PENDING, TRY_FAIL };

    CScriptPlayerImpl(std::vector<ST_SCRIPT_STEP> steps, ST_SCRIPT_OPTIONS options)
        : m_steps(std::move(steps)), m_options(std::move(options))
    {
        m_clock.start();
    }

    void Start();
    void Tick();
    // A window shown: the steps are tried at once, not at the next tick, so a step that waits for a
    // window acts while it is up, even when it shows only for the short while its code lets events run
    // (the start's library load behind its wait box).
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Show && pWatched->isWidgetType() && static_cast<QWidget*>(pWatched)->isWindow() &&
            !m_bFinished)
            QTimer::singleShot(0, this, [this] { Tick(); });
        return false;
    }

    std::vector<ST_SCRIPT_STEP> m_steps;
    ST_SCRIPT_OPTIONS m_options;
    QElapsedTimer m_clock;
    QTimer* m_pTimer = nullptr;
    size_t m_nStep = 0;
    qint64 m_nStepStart = -1;
    int m_nAttempt = 0;
    size_t m_nMenuLevel = 0;
    int m_nQueued = 0;
    bool m_bFinished = false;
    int m_nResult = 0;
    CString m_strMessage;
    CString m_strWhy; // what a pending step still waits for
    std::vector<CString> m_log;
    std::ofstream m_logFile;

    // Scripted services.
    struct ST_SHOWN
    {
        CString strText;
        bool bSeen = false;
    };
    std::vector<std::pair<CString, int>> m_boxAnswers;
    std::deque<CString> m_fileAnswers; // empty entry: cancel
    std::vector<ST_SHOWN> m_boxes, m_opened, m_printed;

    void WriteLog(const CString& strLine);
    CString Stamp() const;
    void Finish(int nResult, const CString& strMessage);
    CString SaveShot(const CString& strName);
    EN_TRY Try(const ST_SCRIPT_STEP& step);

    // Finding.
    QList<QWidget*> ActionRoots() const;
    static QList<QWidget*> AllRoots();
    // Each shown window, then its shown widgets, in child order.
    static QList<QWidget*> ShownWidgets();
    bool Matches(const QWidget* w, const CString& spec) const;
    QWidget* FindWidget(const QList<QWidget*>& roots, const CString& spec) const;
    QAbstractItemView* FindView(const CString& spec) const;
    // "*": the first shown list or tree that fits; else FindView (whether it fits is the caller's).
    QAbstractItemView* FindShownView(const CString& spec, const std::function<bool(QAbstractItemView*)>& fits) const;
    // "*": the first shown list or tree with a top-level item of that label; else FindView.
    QAbstractItemView* FindViewHolding(const CString& spec, const CString& strLabel) const;
    // Finds the item of a label path; TRY_PENDING while it opens or scrolls a parent.
    EN_TRY FindItem(QAbstractItemView* v, const std::vector<CString>& path, QModelIndex& result);
    // A step that acts and looks again for the effect (a list scrolled, a branch opened) acts again only
    // once the program has taken the input given before: while it keeps it (behind a busy window), the
    // effect cannot show yet, and acting again would only add to what it hands on later.
    bool InputKept();
    bool ConsumeShown(std::vector<ST_SHOWN>& list, const CString& strPart);

    // Input.
    void Queue(std::function<void()> fn);
    // A key goes where the keyboard is when its turn comes; while one window gives the keyboard up and
    // the next has not taken it yet (a busy window being shown), it waits, as the window system's would.
    void QueueKey(std::function<void(QWidget*)> fn, int nPass = 0);
    static QWidget* Receiver(QWidget* w, QPoint& pt);
    static void Mouse(QWidget* w, QPoint pt, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons);
    static void Click(QWidget* w, QPoint pt, Qt::MouseButton button, bool bDouble);
    static void Key(QWidget* w, int nKey, Qt::KeyboardModifiers mods, const QString& text);
    static QWidget* KeyTarget();
    EN_TRY ClickItem(const ST_SCRIPT_STEP& step, Qt::MouseButton button, bool bDouble);
    EN_TRY ClickColumn(const ST_SCRIPT_STEP& step);
    EN_TRY Menu(const ST_SCRIPT_STEP& step, bool bFromBar);
    EN_TRY Drag(const ST_SCRIPT_STEP& step);
    EN_TRY Grip(const ST_SCRIPT_STEP& step);
    // The shown widget of a target that takes the mouse now; null (with the reason) while none does.
    QWidget* EnabledTarget(const CString& strTarget);
    EN_TRY Pointer(const ST_SCRIPT_STEP& step);
};

CString CScriptPlayerImpl::Stamp() const
{
    CString s;
    s.Format("%9.3f", static_cast<double>(m_clock.nsecsElapsed()) / 1e9);
    return s;
}

void CScriptPlayerImpl::WriteLog(const CString& strLine)
{
    CString s = Stamp() + "  " + strLine;
    m_log.push_back(s);
    if (m_options.bLogToStderr) {
        std::fprintf(stderr, "e2e %s\n", s.GetString());
        std::fflush(stderr);
    }
    if (m_logFile.is_open()) {
        m_logFile << s.GetString() << '\n';
        m_logFile.flush();
    }
}

CString CScriptPlayerImpl::SaveShot(const CString& strName)
{
    if (m_options.strOutDirectory.IsEmpty())
        return CString();
    QDir().mkpath(ToQString(m_options.strOutDirectory));
    // Each shown window painted now, where it is: plain windows, then dialogs with the
    // active modal one last, then popups.
    QRect screen(0, 0, 800, 600);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    QPixmap pm(screen.size());
    pm.fill(Qt::black);
    QList<QWidget*> order;
    for (int nLayer = 0; nLayer < 3; ++nLayer) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!Shown(w))
                continue;
            const bool bPopup = w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip;
            const bool bDialog = !bPopup && (w->windowType() == Qt::Dialog || w->isModal());
            if ((nLayer == 0 && !bPopup && !bDialog) || (nLayer == 1 && bDialog) || (nLayer == 2 && bPopup))
                order << w;
        }
    }
    if (QWidget* m = QApplication::activeModalWidget(); m && order.removeOne(m))
        order.insert(order.size() - static_cast<int>(std::count_if(order.begin(), order.end(), [](QWidget* w) {
                         return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip;
                     })),
                     m);
    {
        QPainter painter(&pm);
        for (QWidget* w : order)
            painter.drawPixmap(w->frameGeometry().topLeft() - screen.topLeft(), w->grab());
    }
    CString strPath = m_options.strOutDirectory + "/" + strName + ".png";
    if (pm.isNull() || !pm.save(ToQString(strPath), "PNG"))
        return CString();
    return strPath;
}

void CScriptPlayerImpl::Finish(int nResult, const CString& strMessage)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_nResult = nResult;
    m_strMessage = strMessage;
    if (m_pTimer)
        m_pTimer->stop();
    if (nResult != 0) {
        CString strShot = SaveShot("failure");
        WriteLog("FAILED " + strMessage + (strShot.IsEmpty() ? CString() : "  (screenshot " + strShot + ")"));
    } else {
        WriteLog("PASSED script done");
    }
    if (m_options.onEnd) {
        m_options.onEnd(nResult, strMessage);
    } else if (nResult != 0) {
        std::fflush(nullptr);
        std::_Exit(nResult);
    }
}

void CScriptPlayerImpl::Start()
{
    ScriptedKeys() = {true, Qt::NoModifier};
    if (!m_options.strOutDirectory.IsEmpty()) {
        QDir().mkpath(ToQString(m_options.strOutDirectory));
        m_logFile.open((m_options.strOutDirectory + "/steps.log").GetString(), std::ios::out | std::ios::trunc);
    }
    SetMessageBoxHandler([this](const CString& strText, const CString& strCaptionGiven, UINT nType) {
        // As the Qt box shows it: a box without a caption of its own bears the application's name.
        const CString strCaption =
            strCaptionGiven.IsEmpty() ? CString(QApplication::applicationName().toUtf8().constData()) : strCaptionGiven;
        int nAnswer = DefaultMessageBoxAnswer(nType);
        CString strHow = "default";
        for (const auto& [strPart, nGiven] : m_boxAnswers) {
            if (strText.Find(strPart) >= 0 || strCaption.Find(strPart) >= 0) {
                nAnswer = nGiven;
                strHow = "scripted";
                break;
            }
        }
        m_boxes.push_back({strText});
        CString s;
        s.Format("box \"%s\": \"%s\" -> %d (%s)", strCaption.GetString(), strText.GetString(), nAnswer,
                 strHow.GetString());
        WriteLog(s);
        return nAnswer;
    });
    SetFileDialogHandler([this](ST_FILE_DIALOG& request) {
        if (m_fileAnswers.empty()) {
            WriteLog("file dialog \"" + request.strTitle + "\" -> cancelled (no answer scripted)");
            return IDCANCEL;
        }
        CString strPath = m_fileAnswers.front();
        m_fileAnswers.pop_front();
        if (strPath.IsEmpty()) {
            WriteLog("file dialog \"" + request.strTitle + "\" -> cancelled");
            return IDCANCEL;
        }
        request.strFileName = strPath;
        WriteLog("file dialog \"" + request.strTitle + "\" -> " + strPath);
        return IDOK;
    });
    SetDesktopOpenHandler([this](const CString& strTarget) {
        m_opened.push_back({strTarget});
        WriteLog("desktop open " + strTarget);
        return TRUE;
    });
    SetPrintFileHandler([this](const CString& strPath) {
        m_printed.push_back({strPath});
        WriteLog("print " + strPath);
        return TRUE;
    });
    qApp->installEventFilter(this);
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(m_options.nTickMs);
    QObject::connect(m_pTimer, &QTimer::timeout, this, [this] { Tick(); });
    m_pTimer->start();
    WriteLog(CString("script started, ") + std::to_string(m_steps.size()).c_str() + " steps");
}

void CScriptPlayerImpl::Tick()
{
    if (m_bFinished || m_nQueued > 0)
        return;
    // Several quick steps may run in one tick; a wait or an action ends it.
    for (int nGuard = 0; nGuard < 64 && !m_bFinished && m_nQueued == 0; ++nGuard) {
        if (m_nStep >= m_steps.size()) {
            Finish(0, CString());
            return;
        }
        const ST_SCRIPT_STEP& step = m_steps[m_nStep];
        const qint64 nNow = m_clock.elapsed();
        if (m_nStepStart < 0) {
            m_nStepStart = nNow;
            m_nAttempt = 0;
            m_strWhy.Empty();
        }
        CString strStep;
        for (const auto& a : step.args)
            strStep += (strStep.IsEmpty() ? "" : " ") + (a.Find(' ') >= 0 || a.IsEmpty() ? "\"" + a + "\"" : a);
        CString strLine;
        strLine.Format("line %d: %s", step.nLine, strStep.GetString());
        m_strMessage.Empty();
        EN_TRY e = TRY_FAIL;
        GuardedCall("script step", [&] { e = Try(step); });
        ++m_nAttempt;
        if (e == TRY_DONE) {
            CString s;
            s.Format("%s  ok (%.3f s)", strLine.GetString(), static_cast<double>(nNow - m_nStepStart) / 1e3);
            WriteLog(s);
            ++m_nStep;
            m_nStepStart = -1;
            // The last step may end the program: the script is done once it is played.
            if (m_nStep >= m_steps.size()) {
                Finish(0, CString());
                return;
            }
            continue;
        }
        if (e == TRY_FAIL) {
            Finish(3, strLine + ": " + (m_strMessage.IsEmpty() ? CString("failed") : m_strMessage));
            return;
        }
        if (nNow - m_nStepStart > m_options.nTimeoutMs) {
            CString s;
            s.Format("%s: still waiting after %.1f s", strLine.GetString(), m_options.nTimeoutMs / 1e3);
            if (!m_strWhy.IsEmpty())
                s += " (" + m_strWhy + ")";
            Finish(4, s);
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Finding what is shown.

QList<QWidget*> CScriptPlayerImpl::AllRoots()
{
    QList<QWidget*> roots;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (Shown(w))
            roots << w;
    return roots;
}

QList<QWidget*> CScriptPlayerImpl::ShownWidgets()
{
    QList<QWidget*> shown;
    for (QWidget* r : AllRoots()) {
        QList<QWidget*> all = r->findChildren<QWidget*>();
        all.prepend(r);
        for (QWidget* w : all)
            if (Shown(w))
                shown << w;
    }
    return shown;
}

// A user can only reach the open popup, else the modal window, else every window.
QList<QWidget*> CScriptPlayerImpl::ActionRoots() const
{
    if (QWidget* p = QApplication::activePopupWidget())
        return {p};
    if (QWidget* m = QApplication::activeModalWidget(); Shown(m))
        return {m};
    return AllRoots();
}

bool CScriptPlayerImpl::Matches(const QWidget* w, const CString& spec) const
{
    if (spec.GetLength() > 1 && spec[0] == '#') {
        bool ok = false;
        const int nID = ToQString(spec.Mid(1)).toInt(&ok);
        if (!ok)
            return false;
        if (CWndHook* h = CWndHook::Of(w); h && h->m_nID == nID)
            return true;
        if (auto* b = qobject_cast<const QToolButton*>(w); b && b->defaultAction())
            return !b->defaultAction()->isSeparator() && b->defaultAction()->data().toInt() == nID;
        return false;
    }
    if (spec.GetLength() > 1 && spec[0] == '@')
        return w->objectName() == ToQString(spec.Mid(1));
    for (const QString& s : OwnTexts(w))
        if (TextMatches(s, spec))
            return true;
    return false;
}

QWidget* CScriptPlayerImpl::FindWidget(const QList<QWidget*>& roots, const CString& spec) const
{
    // "T^N": the N-th shown widget that T matches, for twins such as two "..." buttons.
    CString strSpec = spec;
    int nWanted = 1;
    if (const int nCaret = spec.ReverseFind('^'); nCaret > 0 && nCaret + 1 < spec.GetLength()) {
        bool ok = false;
        const int n = ToQString(spec.Mid(nCaret + 1)).toInt(&ok);
        if (ok && n > 0) {
            strSpec = spec.Left(nCaret);
            nWanted = n;
        }
    }
    int nSeen = 0;
    for (QWidget* r : roots) {
        if (Matches(r, strSpec) && ++nSeen == nWanted)
            return r;
        for (QWidget* w : r->findChildren<QWidget*>())
            if (Shown(w) && Matches(w, strSpec) && ++nSeen == nWanted)
                return w;
    }
    return nullptr;
}

QAbstractItemView* CScriptPlayerImpl::FindView(const CString& spec) const
{
    QWidget* w = FindWidget(ActionRoots(), spec);
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v;
    return nullptr;
}

QAbstractItemView* CScriptPlayerImpl::FindShownView(const CString& spec,
                                                     const std::function<bool(QAbstractItemView*)>& fits) const
{
    if (spec != "*")
        return FindView(spec);
    for (QWidget* r : ActionRoots())
        for (auto* cand : r->findChildren<QAbstractItemView*>())
            if (Shown(cand) && fits(cand))
                return cand;
    return nullptr;
}

QAbstractItemView* CScriptPlayerImpl::FindViewHolding(const CString& spec, const CString& strLabel) const
{
    return FindShownView(spec, [&](QAbstractItemView* cand) {
        const QAbstractItemModel* m = cand->model();
        for (int i = 0; m && i < m->rowCount(); ++i)
            if (TextMatches(ShownItemText(cand, m->index(i, 0)), strLabel))
                return true;
        return false;
    });
}

CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::FindItem(QAbstractItemView* v, const std::vector<CString>& path,
                                                      QModelIndex& result)
{
    const QAbstractItemModel* m = v->model();
    QModelIndex parent;
    for (size_t i = 0; i < path.size(); ++i) {
        QModelIndex found;
        for (int r = 0; m && r < m->rowCount(parent) && !found.isValid(); ++r) {
            QModelIndex idx = m->index(r, 0, parent);
            if (TextMatches(ShownItemText(v, idx), path[i]))
                found = idx;
        }
        if (!found.isValid()) {
            m_strWhy = "no item \"" + path[i] + "\"";
            return TRY_PENDING;
        }
        auto* tv = qobject_cast<QTreeView*>(v);
        const bool bLast = i + 1 == path.size();
        const bool bClosed = !bLast && tv && !tv->isExpanded(found);
        if (!bLast && !bClosed) {
            parent = found;
            continue;
        }
        QRect rc = v->visualRect(found);
        const QRect view = v->viewport()->rect();
        if (rc.isEmpty()) {
            m_strWhy = "item \"" + path[i] + "\" is not shown";
            return TRY_PENDING;
        }
        if ((!view.contains(rc.center()) || bClosed) && InputKept())
            return TRY_PENDING;
        if (!view.contains(rc.center())) {
            // Scroll the way a user does, with the wheel, one notch a tick.
            const QPoint at = view.center();
            const int nDelta = rc.center().y() < view.top() ? 120 : -120;
            QPointer<QWidget> vp = v->viewport();
            Queue([vp, at, nDelta] {
                if (!vp)
                    return;
                QWheelEvent we(QPointF(at), QPointF(vp->mapToGlobal(at)), QPoint(), QPoint(0, nDelta),
                               Qt::NoButton, ScriptedKeys().held, Qt::NoScrollPhase, false);
                QApplication::sendEvent(vp, &we);
            });
            m_strWhy = "item \"" + path[i] + "\" is scrolled out of sight";
            return TRY_PENDING;
        }
        if (bClosed) {
            // The branch sign left of the item opens it; a double click where there is none.
            QPointer<QWidget> vp = v->viewport();
            const bool bSign = (m_nAttempt % 2) == 0;
            const QPoint at = bSign ? QPoint(rc.left() - tv->indentation() / 2, rc.center().y()) : rc.center();
            Queue([vp, at, bSign] {
                if (vp)
                    Click(vp, at, Qt::LeftButton, !bSign);
            });
            m_strWhy = "item \"" + path[i] + "\" does not open";
            return TRY_PENDING;
        }
        parent = found;
    }
    result = parent;
    return TRY_DONE;
}

bool CScriptPlayerImpl::ConsumeShown(std::vector<ST_SHOWN>& list, const CString& strPart)
{
    for (auto& s : list) {
        if (!s.bSeen && s.strText.Find(strPart) >= 0) {
            s.bSeen = true;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Input.

void CScriptPlayerImpl::Queue(std::function<void()> fn)
{
    ++m_nQueued;
    QTimer::singleShot(0, this, [this, fn = std::move(fn)] {
        --m_nQueued;
        GuardedCall("script input", fn);
    });
}

void CScriptPlayerImpl::QueueKey(std::function<void(QWidget*)> fn, int nPass)
{
    ++m_nQueued;
    QTimer::singleShot(nPass == 0 ? 0 : 10, this, [this, fn = std::move(fn), nPass] {
        --m_nQueued;
        QWidget* w = KeyTarget();
        if (w == nullptr && nPass < 500) {
            QueueKey(fn, nPass + 1);
            return;
        }
        GuardedCall("script input", [&fn, w] { fn(w); });
    });
}

static CString Describe(const QWidget* w);

// The widget that gets a press at pt: the one holding the mouse, else the deepest child there.
QWidget* CScriptPlayerImpl::Receiver(QWidget* w, QPoint& pt)
{
    if (QWidget* g = QWidget::mouseGrabber(); g && g != w) {
        pt = g->mapFromGlobal(w->mapToGlobal(pt));
        return g;
    }
    if (QWidget* c = w->childAt(pt)) {
        pt = c->mapFrom(w, pt);
        return c;
    }
    return w;
}

void CScriptPlayerImpl::Mouse(QWidget* w, QPoint pt, QEvent::Type type, Qt::MouseButton button,
                              Qt::MouseButtons buttons)
{
    QPointer<QWidget> target = Receiver(w, pt);
    if (!target)
        return;
    // The pointer is where the user's hand put it: code that asks for it finds it there.
    const QPoint g = target->mapToGlobal(pt);
    if (QCursor::pos() != g) {
        QCursor::setPos(g);
        if (!target)
            return;
    }
    if (type == QEvent::MouseButtonPress && target->window()->windowType() != Qt::Popup) {
        FocusByClick(target);
        if (!target)
            return;
    }
    QMouseEvent me(type, QPointF(pt), QPointF(target->window()->mapFromGlobal(target->mapToGlobal(pt))),
                   QPointF(target->mapToGlobal(pt)), button, buttons, ScriptedKeys().held);
    QSpontaneKeyEvent::SetSpontaneous(&me);
    SendAsUser(target, &me);
}

void CScriptPlayerImpl::Click(QWidget* w, QPoint pt, Qt::MouseButton button, bool bDouble)
{
    QPointer<QWidget> p = w;
    Mouse(w, pt, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    if (!p)
        return;
    // A click activates its window, as the window system does.
    if (QWidget* win = w->window(); win && win->windowType() != Qt::Popup && !win->isActiveWindow())
        win->activateWindow();
    Mouse(w, pt, QEvent::MouseButtonPress, button, button);
    if (!p)
        return;
    Mouse(w, pt, QEvent::MouseButtonRelease, button, Qt::NoButton);
    if (bDouble && p) {
        Mouse(w, pt, QEvent::MouseButtonDblClick, button, button);
        if (p)
            Mouse(w, pt, QEvent::MouseButtonRelease, button, Qt::NoButton);
    }
    if (button == Qt::RightButton && p) {
        // The window system follows a right click with a context menu request.
        QPoint at = pt;
        QPointer<QWidget> target = Receiver(w, at);
        if (target) {
            QContextMenuEvent ce(QContextMenuEvent::Mouse, at, target->mapToGlobal(at), ScriptedKeys().held);
            QSpontaneKeyEvent::SetSpontaneous(&ce);
            SendAsUser(target, &ce);
        }
    }
}

static CString Describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    CString s = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        s += " @" + CString(w->objectName().toStdString());
    if (CWndHook* h = CWndHook::Of(w); h && h->m_nID != 0)
        s += " #" + CString(std::to_string(h->m_nID).c_str());
    if (w->window() && !w->window()->windowTitle().isEmpty())
        s += " in \"" + CString(w->window()->windowTitle().toStdString()) + "\"";
    return s;
}

// Keys go to the focus of the window a user can type into: the popup, the modal window, the active one.
QWidget* CScriptPlayerImpl::KeyTarget()
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    QWidget* win = QApplication::activeModalWidget();
    if (!Shown(win))
        win = QApplication::activeWindow();
    if (!win)
        return QApplication::focusWidget();
    if (QWidget* f = QApplication::focusWidget(); f && f->window() == win)
        return f;
    if (QWidget* f = win->focusWidget())
        return f;
    return win;
}

void CScriptPlayerImpl::Key(QWidget* w, int nKey, Qt::KeyboardModifiers mods, const QString& text)
{
    mods |= ScriptedKeys().held;
    QPointer<QWidget> p = w;
    static ulong s_nStamp = 0;
    if (qt_sendShortcutOverrideEvent(w, ++s_nStamp, nKey, mods, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, nKey, mods, text);
    QSpontaneKeyEvent::SetSpontaneous(&press);
    SendAsUser(w, &press);
    // The key goes up where the focus is then.
    QWidget* r = p ? p.data() : KeyTarget();
    if (!r)
        return;
    QKeyEvent release(QEvent::KeyRelease, nKey, mods, text);
    QSpontaneKeyEvent::SetSpontaneous(&release);
    SendAsUser(r, &release);
}

CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::ClickItem(const ST_SCRIPT_STEP& step, Qt::MouseButton button,
                                                       bool bDouble)
{
    std::vector<CString> path(step.args.begin() + 2, step.args.end());
    QAbstractItemView* v = FindViewHolding(step.args[1], path[0]);
    if (!v) {
        m_strWhy = "no shown list or tree " + step.args[1];
        return TRY_PENDING;
    }
    QModelIndex idx;
    EN_TRY e = FindItem(v, path, idx);
    if (e != TRY_DONE)
        return e;
    const QPoint at = v->visualRect(idx).center();
    QPointer<QWidget> vp = v->viewport();
    Queue([vp, at, button, bDouble] {
        if (vp)
            Click(vp, at, button, bDouble);
    });
    return TRY_DONE;
}

// "column V TITLE": a click on the header of the column TITLE, where a user sorts a list.
CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::ClickColumn(const ST_SCRIPT_STEP& step)
{
    const CString& strTitle = step.args[2];
    QHeaderView* pHeader = nullptr;
    int nSection = -1;
    auto findIn = [&](QAbstractItemView* v) {
        auto* tv = qobject_cast<QTreeView*>(v);
        QHeaderView* h = tv ? tv->header() : nullptr;
        if (!h || !Shown(h) || !h->model())
            return false;
        for (int i = 0; i < h->count(); ++i) {
            if (!h->isSectionHidden(i) &&
                TextMatches(h->model()->headerData(i, Qt::Horizontal).toString(), strTitle)) {
                pHeader = h;
                nSection = i;
                return true;
            }
        }
        return false;
    };
    // A named view is taken as it is: its header is looked for here.
    if (QAbstractItemView* v = FindShownView(step.args[1], findIn); v && !pHeader)
        findIn(v);
    if (!pHeader) {
        m_strWhy = "no shown column \"" + strTitle + "\" in " + step.args[1];
        return TRY_PENDING;
    }
    QPoint at(pHeader->sectionViewportPosition(nSection) + pHeader->sectionSize(nSection) / 2,
              pHeader->viewport()->height() / 2);
    // A column scrolled out of the view is scrolled to first, as a user would.
    if (!pHeader->viewport()->rect().contains(at)) {
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(pHeader->parentWidget())) {
            pArea->horizontalScrollBar()->setValue(pHeader->sectionPosition(nSection));
            at.setX(pHeader->sectionViewportPosition(nSection) + pHeader->sectionSize(nSection) / 2);
        }
    }
    if (!pHeader->viewport()->rect().contains(at)) {
        m_strWhy = "column \"" + strTitle + "\" is not shown";
        return TRY_PENDING;
    }
    QPointer<QWidget> vp = pHeader->viewport();
    Queue([vp, at] {
        if (vp)
            Click(vp, at, Qt::LeftButton, false);
    });
    return TRY_DONE;
}

// "menu" walks the menu bar of the active window, "choose" the popup that is open.
CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::Menu(const ST_SCRIPT_STEP& step, bool bFromBar)
{
    const size_t nLevels = step.args.size() - 1;
    if (m_nAttempt == 0)
        m_nMenuLevel = 0;
    if (m_nMenuLevel >= nLevels)
        return TRY_DONE;
    const CString& strItem = step.args[1 + m_nMenuLevel];
    QWidget* pHost = nullptr;
    QList<QAction*> actions;
    if (bFromBar && m_nMenuLevel == 0) {
        QMenuBar* bar = nullptr;
        QWidget* win = QApplication::activeWindow();
        if (auto* mw = qobject_cast<QMainWindow*>(win); mw && mw->menuWidget())
            bar = qobject_cast<QMenuBar*>(mw->menuWidget());
        if (!bar && win)
            bar = win->findChild<QMenuBar*>();
        if (!bar)
            for (QWidget* r : AllRoots())
                if ((bar = r->findChild<QMenuBar*>()) && Shown(bar))
                    break;
        if (!bar || !Shown(bar)) {
            m_strWhy = "no menu bar shown";
            return TRY_PENDING;
        }
        // A disabled window (a busy one behind its progress window) opens no menu for a click.
        if (!bar->isEnabled()) {
            m_strWhy = "the menu bar is disabled";
            return TRY_PENDING;
        }
        pHost = bar;
        actions = bar->actions();
    } else {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || !Shown(popup)) {
            m_strWhy = "no menu open";
            return TRY_PENDING;
        }
        pHost = popup;
        actions = popup->actions();
    }
    QAction* pFound = nullptr;
    for (QAction* a : actions) {
        if (IsSeparatorOrHidden(a))
            continue;
        if (TextMatches(a->text(), strItem) || (strItem.GetLength() > 1 && strItem[0] == '#' &&
                                                a->data().toString() == ToQString(strItem.Mid(1)))) {
            pFound = a;
            break;
        }
    }
    if (!pFound) {
        m_strWhy = "no menu item \"" + strItem + "\"";
        return TRY_PENDING;
    }
    if (!pFound->isEnabled()) {
        m_strWhy = "menu item \"" + strItem + "\" is grayed";
        return TRY_PENDING;
    }
    QRect rc;
    if (auto* bar = qobject_cast<QMenuBar*>(pHost))
        rc = bar->actionGeometry(pFound);
    else
        rc = static_cast<QMenu*>(pHost)->actionGeometry(pFound);
    QPointer<QWidget> host = pHost;
    const QPoint at = rc.center();
    const bool bBar = qobject_cast<QMenuBar*>(pHost) != nullptr;
    Queue([host, at, bBar] {
        if (!host)
            return;
        if (bBar) {
            // A press opens the bar's menu; the release over the title keeps it open.
            Mouse(host, at, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
            Mouse(host, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            if (host)
                Mouse(host, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        } else {
            Click(host, at, Qt::LeftButton, false);
        }
    });
    ++m_nMenuLevel;
    m_strWhy = "the menu of \"" + strItem + "\" does not open";
    return m_nMenuLevel >= nLevels ? TRY_DONE : TRY_PENDING;
}

bool CScriptPlayerImpl::InputKept()
{
    if (!IsInputKept())
        return false;
    m_strWhy = "the input given before is kept by the program";
    return true;
}

// drag VIEW PATH... to VIEW PATH...: press on one item, move, release on the other.
CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::Drag(const ST_SCRIPT_STEP& step)
{
    size_t nTo = 0;
    for (size_t i = 2; i < step.args.size(); ++i)
        if (step.args[i] == "to")
            nTo = i;
    if (nTo < 3 || nTo + 2 >= step.args.size()) {
        m_strMessage = "drag needs VIEW PATH... to VIEW PATH...";
        return TRY_FAIL;
    }
    QAbstractItemView* src = FindViewHolding(step.args[1], step.args[2]);
    QAbstractItemView* dst = FindViewHolding(step.args[nTo + 1], step.args[nTo + 2]);
    if (!src || !dst) {
        m_strWhy = "no shown list or tree " + step.args[src ? nTo + 1 : 1];
        return TRY_PENDING;
    }
    QModelIndex from, to;
    EN_TRY e = FindItem(src, std::vector<CString>(step.args.begin() + 2, step.args.begin() + nTo), from);
    if (e != TRY_DONE)
        return e;
    e = FindItem(dst, std::vector<CString>(step.args.begin() + nTo + 2, step.args.end()), to);
    if (e != TRY_DONE)
        return e;
    QPointer<QWidget> s = src->viewport(), d = dst->viewport();
    const QPoint a = src->visualRect(from).center(), b = dst->visualRect(to).center();
    Queue([s, d, a, b] {
        if (!s || !d)
            return;
        Mouse(s, a, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        Mouse(s, a, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // Past the drag distance first, then over to the target in steps.
        const int nSteps = 8;
        const QPoint ga = s->mapToGlobal(a), gb = d->mapToGlobal(b);
        for (int i = 1; i <= nSteps && s && d; ++i) {
            QPoint g = ga + (gb - ga) * i / nSteps + (i == 1 ? QPoint(0, QApplication::startDragDistance() + 2) : QPoint());
            QWidget* over = (i * 2 <= nSteps) ? s.data() : d.data();
            Mouse(over, over->mapFromGlobal(g), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        }
        if (d)
            Mouse(d, b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    });
    return TRY_DONE;
}

QWidget* CScriptPlayerImpl::EnabledTarget(const CString& strTarget)
{
    QWidget* w = FindWidget(ActionRoots(), strTarget);
    if (!w) {
        m_strWhy = "nothing shows " + strTarget;
        return nullptr;
    }
    if (!w->isEnabled()) {
        m_strWhy = strTarget + " is disabled";
        return nullptr;
    }
    return w;
}

// "grip T WHERE DX DY": a press at T's middle or the middle of one of its sides (2 pixels inside), a move
// by (DX, DY) with the button held and the release there, as a user drags a sizing edge or a separator.
// The press goes to whatever the window shows at that point (a child that lets the mouse through is
// passed by), then to the widget that took the mouse.
CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::Grip(const ST_SCRIPT_STEP& step)
{
    const CString& strWhere = step.args[2];
    bool okX = false, okY = false;
    const int dx = ToQString(step.args[3]).toInt(&okX), dy = ToQString(step.args[4]).toInt(&okY);
    static const char* const kPlaces[] = {"middle", "left", "right", "top", "bottom"};
    if (!okX || !okY || std::none_of(std::begin(kPlaces), std::end(kPlaces), [&](const char* p) { return strWhere == p; })) {
        m_strMessage = "grip needs TARGET middle|left|right|top|bottom DX DY";
        return TRY_FAIL;
    }
    QWidget* w = EnabledTarget(step.args[1]);
    if (!w)
        return TRY_PENDING;
    const QRect r = w->rect();
    QPoint at = r.center();
    if (strWhere == "left")
        at.setX(r.left() + 2);
    else if (strWhere == "right")
        at.setX(r.right() - 2);
    else if (strWhere == "top")
        at.setY(r.top() + 2);
    else if (strWhere == "bottom")
        at.setY(r.bottom() - 2);
    QPointer<QWidget> win = w->window();
    const QPoint from = w->mapTo(win, at);
    const QPoint delta(dx, dy);
    Queue([this, win, from, delta] {
        if (!win)
            return;
        Mouse(win, from, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        // The widget pressed keeps the mouse until the release, as the window system gives it.
        QPoint pt = from;
        QPointer<QWidget> pressed = Receiver(win, pt);
        WriteLog("grip presses " + Describe(pressed));
        if (!pressed)
            return;
        Mouse(pressed, pt, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // Each move in a turn of its own, the window repainting in between as under a user's hand.
        auto move = std::make_shared<std::function<void(int)>>();
        std::weak_ptr<std::function<void(int)>> self = move; // the queued turns hold the chain, not itself
        *move = [this, win, pressed, from, delta, self](int i) {
            const int nSteps = 4;
            if (!pressed || !win)
                return;
            const QPoint at = pressed->mapFrom(win, from + delta * std::min(i, nSteps) / nSteps);
            if (i > nSteps) {
                Mouse(pressed, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
                return;
            }
            Mouse(pressed, at, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
            if (auto next = self.lock())
                Queue([next, i] { (*next)(i + 1); });
        };
        Queue([move] { (*move)(1); });
    });
    return TRY_DONE;
}

// The pointer over one shown widget: the wheel turned there, the mouse pressed at its middle and
// dragged by an offset, or resting there until the window system asks for its tip.
CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::Pointer(const ST_SCRIPT_STEP& step)
{
    const CString& c = step.args[0];
    QWidget* w = EnabledTarget(step.args[1]);
    if (!w)
        return TRY_PENDING;
    bool bX = true, bY = true;
    const int nA = c == "hover" ? 0 : ToQString(step.args[2]).toInt(&bX);
    const int nB = c == "dragby" ? ToQString(step.args[3]).toInt(&bY) : 0;
    if (!bX || !bY) {
        m_strMessage = c == "wheel" ? CString("wheel needs TARGET NOTCHES") : CString("dragby needs TARGET DX DY");
        return TRY_FAIL;
    }
    QPointer<QWidget> p = w;
    const QPoint pt = w->rect().center();
    if (c == "wheel") {
        Queue([p, pt, nA] {
            if (!p)
                return;
            Mouse(p, pt, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
            QPoint at = pt;
            QPointer<QWidget> target = p ? Receiver(p, at) : nullptr;
            // One event a notch, as a wheel turns; positive turns away from the user.
            for (int i = 0; i < std::abs(nA) && target; ++i) {
                QWheelEvent we(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, nA > 0 ? 120 : -120),
                               Qt::NoButton, ScriptedKeys().held, Qt::NoScrollPhase, false);
                QSpontaneKeyEvent::SetSpontaneous(&we);
                QApplication::sendEvent(target, &we);
            }
        });
        return TRY_DONE;
    }
    if (c == "hover") {
        Queue([p, pt] {
            if (!p)
                return;
            Mouse(p, pt, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
            QPoint at = pt;
            QPointer<QWidget> target = p ? Receiver(p, at) : nullptr;
            if (!target)
                return;
            QHelpEvent he(QEvent::ToolTip, at, target->mapToGlobal(at));
            QSpontaneKeyEvent::SetSpontaneous(&he);
            QApplication::sendEvent(target, &he);
        });
        return TRY_DONE;
    }
    const QPoint by(nA, nB);
    Queue([p, pt, by] {
        if (!p)
            return;
        Mouse(p, pt, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        Mouse(p, pt, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // The pressed widget keeps the mouse while the hand moves, in steps, and lets go there.
        const int nSteps = 8;
        for (int i = 1; i <= nSteps && p; ++i)
            Mouse(p, pt + by * i / nSteps, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        if (p)
            Mouse(p, pt + by, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    });
    return TRY_DONE;
}

// ---------------------------------------------------------------------------

CScriptPlayerImpl::EN_TRY CScriptPlayerImpl::Try(const ST_SCRIPT_STEP& step)
{
    const CString& c = step.args[0];
    auto arg = [&](size_t i) -> const CString& { return step.args[i]; };
    if (c == "timeout") {
        m_options.nTimeoutMs = static_cast<int>(ToQString(arg(1)).toDouble() * 1000);
        return TRY_DONE;
    }
    if (c == "sleep")
        return m_clock.elapsed() - m_nStepStart >= ToQString(arg(1)).toInt() ? TRY_DONE : TRY_PENDING;
    if (c == "wait") {
        m_strWhy = "nothing shows " + arg(1);
        return FindWidget(AllRoots(), arg(1)) ? TRY_DONE : TRY_PENDING;
    }
    if (c == "gone") {
        m_strWhy = arg(1) + " is still shown";
        return FindWidget(AllRoots(), arg(1)) ? TRY_PENDING : TRY_DONE;
    }
    if (c == "text" || c == "notext") {
        const CString strPattern = arg(1)[0] == '~' ? arg(1) : "~" + arg(1);
        bool bFound = false;
        for (QWidget* w : ShownWidgets()) {
            QStringList texts = OwnTexts(w);
            if (auto* v = qobject_cast<QAbstractItemView*>(w))
                CollectItemTexts(v, QModelIndex(), texts, 0);
            for (const QString& s : texts)
                if (TextMatches(s, strPattern))
                    bFound = true;
            if (bFound)
                break;
        }
        m_strWhy = (c == "text" ? "no window shows \"" : "a window still shows \"") + arg(1) + "\"";
        return bFound == (c == "text") ? TRY_DONE : TRY_PENDING;
    }
    if (c == "maximised") {
        QWidget* w = step.args.size() > 1 ? FindWidget(AllRoots(), arg(1)) : nullptr;
        if (!w)
            for (QWidget* r : AllRoots())
                if (qobject_cast<QMainWindow*>(r))
                    w = r;
        m_strWhy = "the main window is not maximised";
        return w && w->window()->isMaximized() ? TRY_DONE : TRY_PENDING;
    }
    if (c == "click" || c == "rclick" || c == "dclick") {
        QWidget* w = FindWidget(ActionRoots(), arg(1));
        if (!w) {
            m_strWhy = "nothing shows " + arg(1);
            return TRY_PENDING;
        }
        if (!w->isEnabled()) {
            m_strWhy = arg(1) + " is disabled";
            return TRY_PENDING;
        }
        QPointer<QWidget> p = w;
        const Qt::MouseButton b = c == "rclick" ? Qt::RightButton : Qt::LeftButton;
        const bool bDouble = c == "dclick";
        QPoint pt = w->rect().center();
        // A tab bar found by a tab's text: that tab, not the bar's middle (often another tab).
        if (auto* tb = qobject_cast<QTabBar*>(w); tb && arg(1)[0] != '#' && arg(1)[0] != '@') {
            for (int i = 0; i < tb->count(); ++i)
                if (TextMatches(tb->tabText(i), arg(1))) {
                    // A tab out of sight is scrolled to with the bar's arrows first, as a user does.
                    QRect shown = tb->rect();
                    auto* pLeft = tb->findChild<QToolButton*>("ScrollLeftButton");
                    auto* pRight = tb->findChild<QToolButton*>("ScrollRightButton");
                    for (QToolButton* pArrow : {pLeft, pRight})
                        if (pArrow && pArrow->isVisible())
                            shown.setRight(std::min(shown.right(), pArrow->geometry().left() - 1));
                    const QRect tab = tb->tabRect(i);
                    if (!shown.contains(tab)) {
                        QPointer<QWidget> pArrow = tab.left() < shown.left() ? pLeft : pRight;
                        if (!pArrow || !pArrow->isVisible() || !pArrow->isEnabled()) {
                            m_strWhy = "the tab " + arg(1) + " cannot be scrolled into sight";
                            return TRY_PENDING;
                        }
                        if (InputKept())
                            return TRY_PENDING;
                        Queue([pArrow] {
                            if (pArrow)
                                Click(pArrow, pArrow->rect().center(), Qt::LeftButton, false);
                        });
                        m_strWhy = "scrolling the tabs to " + arg(1);
                        return TRY_PENDING;
                    }
                    pt = tab.center();
                    break;
                }
        }
        Queue([p, pt, b, bDouble] {
            if (p)
                Click(p, pt, b, bDouble);
        });
        return TRY_DONE;
    }
    if (c == "menu" || c == "choose")
        return Menu(step, c == "menu");
    if (c == "item")
        return ClickItem(step, Qt::LeftButton, false);
    if (c == "ritem")
        return ClickItem(step, Qt::RightButton, false);
    if (c == "ditem")
        return ClickItem(step, Qt::LeftButton, true);
    if (c == "column")
        return ClickColumn(step);
    if (c == "drag")
        return Drag(step);
    if (c == "grip")
        return Grip(step);
    if (c == "wheel" || c == "dragby" || c == "hover")
        return Pointer(step);
    if ((c == "type" || c == "key") && !KeyTarget()) {
        // Between one window going and the next taking the keyboard, a key would land nowhere.
        m_strWhy = "no window has the keyboard";
        return TRY_PENDING;
    }
    if (c == "type") {
        WriteLog("keys go to " + Describe(KeyTarget()));
        QString text = ToQString(arg(1));
        QueueKey([text](QWidget* pFirst) {
            for (QChar ch : text) {
                QWidget* w = pFirst != nullptr ? KeyTarget() : nullptr;
                if (!w)
                    return;
                int nKey = ch.unicode() < 128 ? QChar(ch).toUpper().unicode() : static_cast<int>(Qt::Key_unknown);
                if (ch == QLatin1Char('\n'))
                    nKey = Qt::Key_Return;
                Key(w, nKey, Qt::NoModifier, ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch));
            }
        });
        return TRY_DONE;
    }
    if (c == "key") {
        QKeySequence seq = QKeySequence::fromString(ToQString(arg(1)), QKeySequence::PortableText);
        if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) {
            m_strMessage = "unknown key " + arg(1);
            return TRY_FAIL;
        }
        const QKeyCombination k = seq[0];
        QueueKey([this, k](QWidget* w) {
            // Where the key lands, for whoever reads the log (a key may reach nothing).
            WriteLog("keys go to " + Describe(w));
            if (!w)
                return;
            QString text;
            const int nKey = k.key();
            if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)
                text = QStringLiteral("\r");
            else if (nKey == Qt::Key_Escape)
                text = QString(QChar(27));
            else if (nKey == Qt::Key_Tab)
                text = QStringLiteral("\t");
            else if (nKey == Qt::Key_Backspace)
                text = QString(QChar(8));
            else if (nKey >= 0x20 && nKey < 0x7f && !(k.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                text = QString(QChar(nKey)).toLower();
            Key(w, nKey, k.keyboardModifiers(), text);
        });
        return TRY_DONE;
    }
    if (c == "hold" || c == "release") {
        // The key goes down (or up) where the focus is, or to the application when nothing has it; the
        // keyboard state follows, also for code that asks it outside any event.
        const bool bHold = c == "hold";
        for (const ST_HELD_KEY& held : kHeldKeys) {
            if (arg(1).CompareNoCase(held.pszName) != 0)
                continue;
            Queue([held, bHold] {
                if (bHold)
                    ScriptedKeys().held |= held.modifier;
                else
                    ScriptedKeys().held &= ~Qt::KeyboardModifiers(held.modifier);
                QKeyEvent event(bHold ? QEvent::KeyPress : QEvent::KeyRelease, held.nKey, ScriptedKeys().held);
                QSpontaneKeyEvent::SetSpontaneous(&event);
                QObject* pTarget = KeyTarget();
                QApplication::sendEvent(pTarget != nullptr ? pTarget : QCoreApplication::instance(), &event);
            });
            return TRY_DONE;
        }
        m_strMessage = "no key to " + c + " named " + arg(1) + " (Ctrl, Shift, Alt)";
        return TRY_FAIL;
    }
    if (c == "shot") {
        CString strPath = SaveShot(arg(1));
        if (strPath.IsEmpty() && !m_options.strOutDirectory.IsEmpty()) {
            m_strMessage = "the screenshot could not be saved";
            return TRY_FAIL;
        }
        WriteLog("screenshot " + strPath);
        return TRY_DONE;
    }
    if (c == "answer") {
        static const std::pair<const char*, int> kAnswers[] = {{"OK", IDOK},       {"CANCEL", IDCANCEL},
                                                                {"YES", IDYES},     {"NO", IDNO},
                                                                {"ABORT", IDABORT}, {"RETRY", IDRETRY},
                                                                {"IGNORE", IDIGNORE}};
        for (const auto& [psz, n] : kAnswers) {
            if (arg(2).CompareNoCase(psz) == 0) {
                m_boxAnswers.insert(m_boxAnswers.begin(), {arg(1), n});
                return TRY_DONE;
            }
        }
        m_strMessage = "unknown answer " + arg(2);
        return TRY_FAIL;
    }
    if (c == "box") {
        m_strWhy = "no box said \"" + arg(1) + "\"";
        return ConsumeShown(m_boxes, arg(1)) ? TRY_DONE : TRY_PENDING;
    }
    if (c == "opened") {
        m_strWhy = "nothing opened \"" + arg(1) + "\"";
        return ConsumeShown(m_opened, arg(1)) ? TRY_DONE : TRY_PENDING;
    }
    if (c == "exists") {
        // A file another process of the test writes when it has done its part.
        m_strWhy = "no file \"" + arg(1) + "\"";
        return QFileInfo::exists(ToQString(arg(1))) ? TRY_DONE : TRY_PENDING;
    }
    if (c == "printed") {
        m_strWhy = "nothing printed \"" + arg(1) + "\"";
        return ConsumeShown(m_printed, arg(1)) ? TRY_DONE : TRY_PENDING;
    }
    if (c == "file") {
        m_fileAnswers.push_back(arg(1));
        return TRY_DONE;
    }
    if (c == "file-cancel") {
        m_fileAnswers.push_back(CString());
        return TRY_DONE;
    }
    if (c == "icon") {
        // icon N VIEW PATH...: the item shows picture N of its view's image list.
        bool bNumber = false;
        const int nWanted = ToQString(arg(1)).toInt(&bNumber);
        if (!bNumber || nWanted < 0) {
            m_strMessage = "icon needs a picture number, not " + arg(1);
            return TRY_FAIL;
        }
        QAbstractItemView* v = FindViewHolding(step.args[2], step.args[3]);
        if (!v) {
            m_strWhy = "no shown list or tree " + step.args[2];
            return TRY_PENDING;
        }
        QModelIndex idx;
        const EN_TRY e = FindItem(v, std::vector<CString>(step.args.begin() + 3, step.args.end()), idx);
        if (e != TRY_DONE)
            return e;
        if (ShownImage(v, idx, nWanted) == nWanted)
            return TRY_DONE;
        m_strWhy.Format("the item shows picture %d", ShownImage(v, idx));
        return TRY_PENDING;
    }
    if (c == "dump") {
        // What is shown, for whoever writes a script: each window's widgets with their texts.
        for (QWidget* r : AllRoots()) {
            QList<QWidget*> all = r->findChildren<QWidget*>();
            all.prepend(r);
            for (QWidget* w : all) {
                if (!Shown(w))
                    continue;
                int nDepth = 0;
                for (QWidget* p = w; p && p != r; p = p->parentWidget())
                    ++nDepth;
                QStringList texts = OwnTexts(w);
                if (auto* v = qobject_cast<QAbstractItemView*>(w))
                    CollectItemTexts(v, QModelIndex(), texts, 0);
                texts.removeAll(QString());
                const CString strIndent(std::string(static_cast<size_t>(nDepth) * 2, ' ').c_str());
                CString s = strIndent + Describe(w);
                if (!texts.isEmpty())
                    s += "  \"" + CString(texts.mid(0, 12).join("\" \"").toStdString()) + "\"";
                WriteLog("dump " + s);
                QStringList pictures;
                if (auto* v = qobject_cast<QAbstractItemView*>(w))
                    AppendPictures(v, QModelIndex(), pictures, 0);
                if (!pictures.isEmpty())
                    WriteLog("dump " + strIndent + "  pictures: \"" + CString(pictures.join("\" \"").toStdString()) + "\"");
            }
        }
        return TRY_DONE;
    }
    if (c == "rows") {
        // Each top-level row of the list or tree showing item A, its shown cells in column order (empty
        // ones kept), for a checker that pairs a row's columns.
        QAbstractItemView* v = FindViewHolding(step.args[1], step.args[2]);
        if (!v || !Shown(v)) {
            m_strWhy = "no list shows \"" + step.args[2] + "\"";
            return TRY_PENDING;
        }
        const QAbstractItemModel* m = v->model();
        const auto* pTree = qobject_cast<const QTreeView*>(v);
        for (int r = 0; m && r < m->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < m->columnCount(); ++col)
                if (!pTree || !pTree->isColumnHidden(col))
                    cells << "\"" + Escaped(ShownItemText(v, m->index(r, col))) + "\"";
            WriteLog("rows " + CString(cells.join(QLatin1Char(' ')).toStdString()));
        }
        return TRY_DONE;
    }
    if (c == "texts") {
        // Every text the open windows show, one line each, for a reader of the whole window: titles,
        // buttons, labels, tabs, the column heads and cells of lists and trees, what a window drew.
        QStringList texts;
        for (QWidget* w : ShownWidgets()) {
            texts << OwnTexts(w);
            if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w)) {
                for (const QAction* a : w->actions())
                    if (!IsSeparatorOrHidden(a))
                        texts << Plain(a->text()).section(QLatin1Char('\t'), 0, 0);
            } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
                for (int i = 0; h->model() && i < h->count(); ++i)
                    if (!h->isSectionHidden(i))
                        texts << h->model()->headerData(i, h->orientation()).toString();
            } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
                CollectShownItemTexts(v, QModelIndex(), texts, 0);
            }
        }
        texts.removeDuplicates();
        for (const QString& strText : texts)
            if (!strText.trimmed().isEmpty())
                WriteLog("texts \"" + CString(Escaped(strText).toStdString()) + "\"");
        return TRY_DONE;
    }
    if (c == "whole") {
        // Every text of the shown windows measured against its control where it is drawn: each one cut
        // is logged as `cut "..."` (the run fails on such a line) and the script goes on, so that one run
        // names every window's cuts.
        // A window that paints itself records what it drew in its paint: each window paints now.
        for (QWidget* w : AllRoots())
            w->repaint();
        // A cell shortened whose tip holds its text is read whole there: logged in the same form, the
        // run does not fail on it.
        std::vector<std::string> tipped;
        const std::vector<std::string> cut = CutTextsOfShownWindows(&tipped);
        for (const std::string& str : cut)
            WriteLog("cut \"" + CString(Escaped(QString::fromStdString(str)).toStdString()) + "\"");
        for (const std::string& str : tipped)
            WriteLog("tipped \"" + CString(Escaped(QString::fromStdString(str)).toStdString()) + "\"");
        WriteLog(CString((std::to_string(cut.size()) + " texts cut, " + std::to_string(tipped.size()) + " tipped").c_str()));
        return TRY_DONE;
    }
    if (c == "menustate") {
        // Which commands of the open menu are greyed, logged under the state's name.
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || !Shown(popup)) {
            m_strWhy = "no menu open";
            return TRY_PENDING;
        }
        QStringList lines;
        // A menu of the menu bar goes by its title ("File > Save"); a context menu by its items alone.
        const QString strTitle = Plain(popup->title());
        CollectMenuStates(popup, strTitle.isEmpty() ? QString() : strTitle + QStringLiteral(" > "), lines);
        for (const QString& strLine : lines)
            WriteLog("menustate " + arg(1) + " " + CString(strLine.toStdString()));
        return TRY_DONE;
    }
    if (c == "end") {
        m_nStep = m_steps.size() - 1;
        return TRY_DONE;
    }
    m_strMessage = "unknown command " + c;
    return TRY_FAIL;
}

// ---------------------------------------------------------------------------

BOOL CScriptPlayer::Parse(const CString& strScript, std::vector<ST_SCRIPT_STEP>& steps, CString& strError)
{
    steps.clear();
    std::istringstream in(strScript.GetString());
    std::string line;
    int nLine = 0;
    while (std::getline(in, line)) {
        ++nLine;
        size_t nFirst = line.find_first_not_of(" \t\r");
        if (nFirst == std::string::npos || line[nFirst] == '#')
            continue;
        ST_SCRIPT_STEP step;
        step.nLine = nLine;
        std::string error;
        if (!SplitLine(line, step.args, error)) {
            strError.Format("line %d: %s", nLine, error.c_str());
            return FALSE;
        }
        const ST_COMMAND* pCommand = FindCommand(step.args[0]);
        if (!pCommand) {
            strError.Format("line %d: unknown command \"%s\"", nLine, step.args[0].GetString());
            return FALSE;
        }
        const int nArgs = static_cast<int>(step.args.size()) - 1;
        if (nArgs < pCommand->nMin || (pCommand->nMax >= 0 && nArgs > pCommand->nMax)) {
            strError.Format("line %d: \"%s\" takes %d to %s arguments, not %d", nLine, pCommand->pszName,
                            pCommand->nMin,
                            pCommand->nMax < 0 ? "more" : std::to_string(pCommand->nMax).c_str(), nArgs);
            return FALSE;
        }
        steps.push_back(std::move(step));
    }
    return TRUE;
}

CScriptPlayer::CScriptPlayer(std::vector<ST_SCRIPT_STEP> steps, ST_SCRIPT_OPTIONS options)
    : m_p(std::make_unique<CScriptPlayerImpl>(std::move(steps), std::move(options)))
{
}

CScriptPlayer::~CScriptPlayer()
{
    ScriptedKeys() = ST_SCRIPTED_KEYS();
    if (m_p && m_p->m_pTimer) {
        // The services must not call into a player that is gone.
        SetMessageBoxHandler(nullptr);
        SetFileDialogHandler(nullptr);
        SetDesktopOpenHandler(nullptr);
        SetPrintFileHandler(nullptr);
    }
}

void CScriptPlayer::Start() { m_p->Start(); }
bool CScriptPlayer::IsFinished() const { return m_p->m_bFinished; }
int CScriptPlayer::Result() const { return m_p->m_nResult; }
CString CScriptPlayer::Message() const { return m_p->m_strMessage; }
const std::vector<CString>& CScriptPlayer::Log() const { return m_p->m_log; }

BOOL StartScriptPlayerFromEnvironment()
{
    const char* pszScript = std::getenv("TARVIC_E2E_SCRIPT");
    if (!pszScript || !pszScript[0])
        return FALSE;
    std::ifstream in(pszScript, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "e2e: the script %s cannot be read\n", pszScript);
        std::_Exit(2);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<ST_SCRIPT_STEP> steps;
    CString strError;
    if (!CScriptPlayer::Parse(CString(text.str()), steps, strError)) {
        std::fprintf(stderr, "e2e: %s: %s\n", pszScript, strError.GetString());
        std::_Exit(2);
    }
    ST_SCRIPT_OPTIONS options;
    if (const char* pszOut = std::getenv("TARVIC_E2E_OUT"); pszOut && pszOut[0]) {
        options.strOutDirectory = pszOut;
    } else {
        const char* pszState = std::getenv("XDG_STATE_HOME");
        const char* pszHome = std::getenv("HOME");
        options.strOutDirectory = pszState && pszState[0] == '/' ? CString(pszState) + "/tarvic/e2e"
                                                                 : CString(pszHome ? pszHome : "") + "/.local/state/tarvic/e2e";
    }
    // Lives as long as the process: boxes may still come while the program ends.
    static CScriptPlayer* s_pPlayer = new CScriptPlayer(std::move(steps), std::move(options));
    s_pPlayer->Start();
    return TRUE;
}
