/*
 * Builds dialogs from registered templates and runs them modally or modelessly on Qt widgets.
 * CDialogWidget turns Return, Escape, accept and reject into BN_CLICKED WM_COMMAND messages.
 * CDialog::OnCommand routes IDOK and IDCANCEL to OnOK and OnCancel, which validate through
 * UpdateData and DoDataExchange before EndDialog closes the window. DoModalIndirect sends
 * WM_INITDIALOG before exec and squeezes a dialog taller or wider than the screen into a scrolled
 * pane. Afterwards it hands the focus back. The DDX helpers copy values between members and
 * controls in the direction the CDataExchange gives.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include "WndHook.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <vector>

namespace {

// The Qt side of a dialog: its own closing paths become IDOK and IDCANCEL
// commands so that the dialog object decides.
class CDialogWidget : public QDialog
{
public:
    explicit CDialogWidget(QWidget* pParent) : QDialog(pParent) {}
    // True only while done() runs, so that Command ignores any accept, reject or key that arrives
    // then instead of sending a second command for a dialog that is already closing.
    bool m_bEnding = false;
    // Fallback id for Return when the widget has no CDialog object whose GetDefID could be asked.
    UINT m_nDefID = IDOK;

    void done(int r) override
    {
        m_bEnding = true;
        QDialog::done(r);
        m_bEnding = false;
    }
    void reject() override { Command(IDCANCEL); }
    void accept() override { Command(IDOK); }

protected:
    // Ctrl+Return and Alt+Return are excluded and fall through to QDialog's own handling.
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            UINT nID = m_nDefID;
            if (CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(this)))
                nID = pDlg->GetDefID();
            Command(nID);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            Command(IDCANCEL);
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    // Only direct children carrying a hook with the same control id are matched; if any such
    // button is disabled the command is dropped.
    void Command(UINT nID)
    {
        if (m_bEnding)
            return;
        // A disabled default button does not answer Return, as on Windows.
        if (CWndHook* pHook = CWndHook::Of(this)) {
            for (QObject* o : children()) {
                auto* b = qobject_cast<QPushButton*>(o);
                CWndHook* h = CWndHook::Of(b);
                if (b && h && h->m_nID == static_cast<int>(nID) && !b->isEnabled())
                    return;
            }
            (void)pHook;
        }
        // Keys and buttons both arrive as BN_CLICKED commands, so OnCommand and DialogDefProc
        // cannot tell a pressed Return from a clicked button.
        GuardedCall("dialog command", [&] { SendMessage(this, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0); });
    }
};

} // namespace

// A child-style template with a parent gets a plain QWidget, which DoModalIndirect and EndDialog
// treat as a non-dialog. Without a parent, even WS_CHILD yields a CDialogWidget.
QWidget* CreateDialogWidget(DWORD dwStyle, QWidget* pParent)
{
    if ((dwStyle & WS_CHILD) && pParent)
        return new QWidget(pParent);
    return new CDialogWidget(pParent);
}

// bHandled stays false for any message other than WM_COMMAND and for widgets other than
// CDialogWidget, so the caller goes on with its own handling.
LRESULT DialogDefProc(QWidget* pWidget, UINT message, WPARAM wParam, LPARAM, bool& bHandled)
{
    bHandled = false;
    auto* d = dynamic_cast<CDialogWidget*>(pWidget);
    if (!d || message != WM_COMMAND)
        return 0;
    // A dialog without an object of ours closes on OK and Cancel.
    UINT nID = LOWORD(wParam);
    if (nID == IDOK || nID == IDCANCEL) {
        d->done(static_cast<int>(nID));
        bHandled = true;
    }
    return 0;
}

CDialog::CDialog() = default;

// The help id starts out equal to the template id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

// A child dialog is parented to the given window itself, a top-level one to its safe owner. If
// Attach fails the widget is deleted, so a null return leaves no widget behind.
QWidget* CDialog::BuildWidget(const ST_DLG_TEMPLATE& tpl, CWnd* pParentWnd)
{
    QWidget* pParent = nullptr;
    if (tpl.dwStyle & WS_CHILD) {
        pParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    } else {
        CWnd* pOwner = CWnd::GetSafeOwner(pParentWnd);
        pParent = pOwner ? pOwner->m_hWnd : nullptr;
    }
    QWidget* w = CreateDialogFromTemplate(tpl, pParent);
    if (!w)
        return nullptr;
    if (!Attach(w)) {
        delete w;
        return nullptr;
    }
    return w;
}

// Returns the pane FitIntoScreen built, or null. FitIntoScreen also uses it as a mark that a
// dialog was already fitted and must not be wrapped twice.
QWidget* DialogFitPane(QWidget* pDialog)
{
    auto* pScroll =
        pDialog ? pDialog->findChild<QScrollArea*>(QLatin1String(kFitPaneName), Qt::FindDirectChildrenOnly) : nullptr;
    return pScroll ? pScroll->widget() : nullptr;
}

// A modal dialog larger than the free area of its screen is cut to it: its items, but for the row of
// buttons under them, go into a scrolled pane.
static void FitIntoScreen(QWidget* w)
{
    QWidget* pOwner = w ? w->parentWidget() : nullptr;
    QScreen* pScreen = pOwner ? pOwner->screen() : QGuiApplication::primaryScreen();
    if (!w || DialogFitPane(w) || !pScreen)
        return;
    // The window system's frame is not known before the first showing: room is kept for a title bar.
    const bool bFramed = QGuiApplication::platformName() != QLatin1String("offscreen");
    const QRect rcFree = pScreen->availableGeometry();
    // Example: available area 1920x1040 on a framed platform gives 1912x1008 of room, so an
    // 800x1200 dialog fits in width but not in height.
    const int cxFree = rcFree.width() - (bFramed ? 8 : 0);
    const int cyFree = rcFree.height() - (bFramed ? 32 : 0);
    const int cx = w->width();
    const int cy = w->height();
    if (cx <= cxFree && cy <= cyFree)
        return;
    // The buttons below every other item stay in sight; the rest scrolls.
    std::vector<QWidget*> items;
    std::vector<QWidget*> buttons;
    int yItemsEnd = 0;
    // Only direct, non-window children count; a push button is kept apart only when it has a hook,
    // so it is one of the dialog's own controls.
    for (QObject* o : w->children()) {
        auto* pItem = qobject_cast<QWidget*>(o);
        if (!pItem || pItem->isWindow())
            continue;
        if (qobject_cast<QPushButton*>(pItem) && CWndHook::Of(pItem))
            buttons.push_back(pItem);
        else
            items.push_back(pItem);
    }
    // yItemsEnd ends as one past the bottom of the lowest visible non-button item, or 0 when there
    // are none.
    for (QWidget* pItem : items)
        if (!pItem->isHidden())
            yItemsEnd = std::max(yItemsEnd, pItem->geometry().bottom() + 1);
    int yBand = cy;
    // A button at or below yItemsEnd stays in the fixed band and yBand becomes the top of the
    // highest such button; a button higher up scrolls with the items. With no button left, yBand
    // stays cy and the band is empty.
    for (auto it = buttons.begin(); it != buttons.end();) {
        if ((*it)->y() >= yItemsEnd) {
            yBand = std::min(yBand, (*it)->y());
            ++it;
        } else {
            items.push_back(*it);
            it = buttons.erase(it);
        }
    }
    // Example: cy 1200, cyFree 1008, yBand 1160 gives a 40-pixel band, a scroll area 968 high and
    // a pane of 800x1160.
    const int cxNew = std::min(cx, cxFree);
    const int cyNew = std::min(cy, cyFree);
    const int cyBand = cy - yBand;
    auto* pScroll = new QScrollArea(w);
    pScroll->setObjectName(QLatin1String(kFitPaneName));
    pScroll->setFrameShape(QFrame::NoFrame);
    auto* pPane = new QWidget;
    pPane->resize(cx, yBand);
    // setParent hides a widget, so each item's earlier visibility is put back after the move.
    for (QWidget* pItem : items) {
        const bool bShown = !pItem->isHidden();
        pItem->setParent(pPane);
        pItem->setVisible(bShown);
    }
    pScroll->setWidget(pPane);
    pScroll->setGeometry(0, 0, cxNew, cyNew - cyBand);
    pScroll->show();
    // Buttons of the right half keep to the right edge.
    for (QWidget* pButton : buttons)
        pButton->move(pButton->x() >= cx / 2 ? pButton->x() - (cx - cxNew) : pButton->x(), pButton->y() - (cy - cyNew));
    w->resize(cxNew, cyNew);
}

// A module set on the object is searched alone; otherwise the class's own modules are searched,
// then its bases' modules.
BOOL CDialog::FindTemplate(UINT nID, ST_DLG_TEMPLATE& tpl) const
{
    if (m_hTemplateModule)
        return CDialogTemplates::Find(m_hTemplateModule, nID, tpl);
    return CDialogTemplates::FindForClass(typeid(*this), nID, tpl);
}

// Returns -1 when a window already exists or no template is found.
INT_PTR CDialog::DoModal()
{
    ST_DLG_TEMPLATE tpl;
    if (m_hWnd || !FindTemplate(m_nIDTemplate, tpl))
        return -1;
    return DoModalIndirect(tpl);
}

INT_PTR CDialog::DoModalIndirect(const ST_DLG_TEMPLATE& tplIn)
{
    if (m_hWnd)
        return -1;
    ST_DLG_TEMPLATE tpl = tplIn;
    // WS_CHILD is cleared so BuildWidget parents to the owner and makes a CDialogWidget; any other
    // widget makes the call return -1.
    tpl.dwStyle &= ~WS_CHILD;
    QWidget* w = BuildWidget(tpl, m_pParentWnd);
    auto* d = dynamic_cast<CDialogWidget*>(w);
    if (!d)
        return -1;
    m_bModal = TRUE;
    m_bEnded = false;
    // The value of exec is not used. The result is whatever EndDialog stored, and IDCANCEL when
    // nothing stored one.
    m_nResult = IDCANCEL;
    // The control that had the keyboard before the dialog has it again afterwards, as on Windows.
    const QPointer<QWidget> pFocusBefore = QApplication::focusWidget();
    QPointer<QWidget> guard = w;
    SendMessage(WM_INITDIALOG, 0, 0);
    // WM_INITDIALOG may destroy or replace the window or call EndDialog. In each of those cases
    // exec is skipped and the stored result is returned.
    if (guard && m_hWnd == w && !m_bEnded) {
        // Fitting comes after WM_INITDIALOG, so controls hidden or moved there count.
        FitIntoScreen(w);
        d->setModal(true);
        d->exec();
    }
    INT_PTR nResult = m_nResult;
    // The window is destroyed so that m_hWnd is null and the object can run DoModal again.
    if (m_hWnd)
        DestroyWindow();
    m_bModal = FALSE;
    // Focus goes back only to a widget that still exists and is visible and enabled.
    if (pFocusBefore && pFocusBefore->isVisible() && pFocusBefore->isEnabled()) {
        pFocusBefore->setFocus(Qt::OtherFocusReason);
        pFocusBefore->window()->activateWindow();
        GiveFocusToActiveView(pFocusBefore->window());
    }
    return nResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    ST_DLG_TEMPLATE tpl;
    if (m_hWnd || !FindTemplate(nIDTemplate, tpl))
        return FALSE;
    // Stored so that the object remembers which template its window came from.
    m_nIDTemplate = nIDTemplate;
    return CreateIndirect(tpl, pParentWnd);
}

BOOL CDialog::CreateIndirect(const ST_DLG_TEMPLATE& tpl, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_pParentWnd = pParentWnd;
    QWidget* w = BuildWidget(tpl, pParentWnd);
    if (!w)
        return FALSE;
    m_bModal = FALSE;
    m_bEnded = false;
    QPointer<QWidget> guard = w;
    SendMessage(WM_INITDIALOG, 0, 0);
    if (!guard || !m_hWnd)
        return FALSE;
    // A modeless dialog is shown only when its template style has WS_VISIBLE; otherwise it stays
    // hidden until the caller shows it.
    if (tpl.dwStyle & WS_VISIBLE)
        w->show();
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    // The result and the ended flag are set even without a window, so an EndDialog inside
    // WM_INITDIALOG keeps DoModalIndirect from running exec.
    m_nResult = nResult;
    m_bEnded = true;
    if (!m_hWnd)
        return;
    // A modal dialog ends exec through done(). A modeless one or a plain widget is only hidden and
    // keeps its window.
    if (auto* d = dynamic_cast<CDialogWidget*>(m_hWnd)) {
        if (m_bModal)
            d->done(nResult);
        else
            d->hide();
    } else {
        m_hWnd->hide();
    }
}

// Fills the controls from the members; the TRUE becomes the WM_INITDIALOG result through OnWndMsg.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When validation fails the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// Returns FALSE both without a window and when any exchange step called Fail. TRUE reads controls
// into members; FALSE writes members into controls.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl && pWndCtrl->m_hWnd) {
        pWndCtrl->m_hWnd->setFocus(Qt::OtherFocusReason);
        // A line edit also gets all its text selected.
        if (auto* e = qobject_cast<QLineEdit*>(pWndCtrl->m_hWnd))
            e->selectAll();
    }
}

// WM_NEXTDLGCTL with wParam 0 moves to the next control and with 1 to the previous one.
void CDialog::NextDlgCtrl() const { const_cast<CDialog*>(this)->SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { const_cast<CDialog*>(this)->SendMessage(WM_NEXTDLGCTL, 1, 0); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The base class's handling comes first. Only a BN_CLICKED IDOK or IDCANCEL that it leaves
    // unhandled reaches OnOK or OnCancel.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    UINT nCode = HIWORD(wParam);
    UINT nID = LOWORD(wParam);
    if (nCode != BN_CLICKED)
        return FALSE;
    if (nID == IDOK) {
        OnOK();
        return TRUE;
    }
    if (nID == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_INITDIALOG) {
        BOOL b = OnInitDialog();
        if (pResult)
            *pResult = b;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// Subclassing happens only while the control has no window, so later UpdateData calls pass over
// it; a failed subclass marks the whole exchange as failed.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!pDX || !pDX->m_pDlgWnd || rControl.m_hWnd)
        return;
    if (!rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd))
        pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (!pDX || !pDX->m_pDlgWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
    else
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    if (!pDX || !pDX->m_pDlgWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
    else
        pDX->m_pDlgWnd->CheckDlgButton(nIDC, static_cast<UINT>(value));
}
