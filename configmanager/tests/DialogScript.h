// Drives modal dialogs as a person would: each step waits until the top modal
// dialog is of the expected class, then acts on it (types, clicks, looks).
// Commands that open another dialog are posted, so the next step finds it on top.
#pragma once

#include "platform/ui/Dialog.h"

#include <QTimer>

#include <deque>
#include <functional>
#include <string>

class QWidget;

class CDialogScript
{
public:
    CDialogScript();
    ~CDialogScript();

    template <typename T>
    CDialogScript& On(std::function<void(T&)> act)
    {
        m_steps.push_back({[](CWnd* p) { return dynamic_cast<T*>(p) != nullptr; },
                           [act](CWnd* p) { act(*dynamic_cast<T*>(p)); }});
        return *this;
    }
    // Steps not run yet (a dialog that never came).
    size_t Remaining() const { return m_steps.size(); }

    // Acting on a dialog.
    static void SetText(CWnd& dlg, int nID, const std::string& strText);
    static std::string Text(CWnd& dlg, int nID);
    static bool Enabled(CWnd& dlg, int nID);
    // Posts a button's click (BN_CLICKED) or a menu command.
    static void Click(CWnd& dlg, int nID);
    // Saves the dialog as <build>/screenshots/selvane/<name>.png.
    static void Screenshot(CWnd& dlg, const std::string& strName);
    // The same for a window of the toolkit's own (a message box).
    static void ScreenshotWidget(QWidget& widget, const std::string& strName);

private:
    struct ST_STEP
    {
        std::function<bool(CWnd*)> match;
        std::function<void(CWnd*)> act;
    };
    void Tick();
    std::deque<ST_STEP> m_steps;
    QTimer m_timer;
    int m_nIdleTicks = 0;
};
