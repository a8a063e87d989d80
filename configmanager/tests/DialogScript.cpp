#include "DialogScript.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

// Font configuration keeps its caches for the whole process; they are not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {
constexpr int kTickMs = 10;
constexpr int kMaxIdleTicks = 1000; // ten seconds without a dialog to act on
}

CDialogScript::CDialogScript()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(kTickMs);
}

CDialogScript::~CDialogScript() { m_timer.stop(); }

void CDialogScript::Tick()
{
    // A dialog that just ended still unwinds its own event loop: act only from
    // the loop of the dialog on top, so the code after its DoModal has run.
    int nModal = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->isModal())
            ++nModal;
    if (QThread::currentThread()->loopLevel() != nModal)
        return;
    QWidget* w = QApplication::activeModalWidget();
    CWnd* pWnd = w ? CWnd::FromHandlePermanent(w) : nullptr;
    if (pWnd && !m_steps.empty() && m_steps.front().match(pWnd)) {
        ST_STEP step = m_steps.front();
        m_steps.pop_front();
        m_nIdleTicks = 0;
        step.act(pWnd);
        return;
    }
    if (!w)
        return;
    // A dialog nobody expects, or one that waits forever: close it rather than hang the test.
    if (++m_nIdleTicks >= kMaxIdleTicks || (m_steps.empty() && m_nIdleTicks >= 100)) {
        ADD_FAILURE() << "a dialog waited with no step for it: " << w->windowTitle().toStdString();
        m_nIdleTicks = 0;
        if (auto* pDlg = dynamic_cast<CDialog*>(pWnd))
            pDlg->EndDialog(IDCANCEL);
        else
            w->close();
    }
}

void CDialogScript::SetText(CWnd& dlg, int nID, const std::string& strText)
{
    dlg.SetDlgItemText(nID, strText.c_str());
}

std::string CDialogScript::Text(CWnd& dlg, int nID)
{
    CString s;
    dlg.GetDlgItemText(nID, s);
    return s.str();
}

bool CDialogScript::Enabled(CWnd& dlg, int nID)
{
    CWnd* p = dlg.GetDlgItem(nID);
    return p && p->IsWindowEnabled();
}

void CDialogScript::Click(CWnd& dlg, int nID)
{
    dlg.PostMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0);
}

void CDialogScript::Screenshot(CWnd& dlg, const std::string& strName)
{
    ScreenshotWidget(*dlg.m_hWnd, strName);
}

void CDialogScript::ScreenshotWidget(QWidget& widget, const std::string& strName)
{
    QString dir = QStringLiteral(TARVIC_BINARY_DIR "/screenshots/selvane");
    QDir().mkpath(dir);
    QPixmap pixmap = widget.grab();
    EXPECT_TRUE(pixmap.save(dir + QLatin1Char('/') + QString::fromStdString(strName) + QStringLiteral(".png")));
}
