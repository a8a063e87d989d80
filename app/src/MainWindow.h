// CMainWindow: the program's main window, a plain titled window until the
// main frame with its bars and views replaces it.
#pragma once

#include <QMainWindow>

#include <functional>

class CMainWindow : public QMainWindow
{
public:
    CMainWindow();

    // Runs once, on the event loop, after the window was first painted.
    void CallWhenPainted(std::function<void()> pfn);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    std::function<void()> m_pfnPainted;
};
