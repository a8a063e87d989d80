// Helpers of the editor, tree and list link tests: a parameter's property
// sheet run through the resources, with a step done inside its loop, and the
// controls of its active page.
#pragma once

#include "LinkFixture.h"

#include "vantor/AppPage.h"
#include "vantor/AppParamGroup.h"

#include <QApplication>
#include <QTest>

class EditorFixture : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        m_root.SetKey("ROOT");
    }

    // The parameter's sheet as the properties machinery builds it; fnInside
    // runs in its loop and should close it (it is cancelled otherwise).
    UINT Run(CAppParam* pParam, CAppSheet& sheet, const std::function<void()>& fnInside)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            fnInside();
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDCANCEL);
        });
        timer.start(0);
        return m_res.OnProperties(pParam, &sheet);
    }

    template <class T>
    static T* Ctrl(CAppSheet& sheet, UINT nID)
    {
        CAppPage* pPage = sheet.GetAppPage(-1);
        return pPage != nullptr ? dynamic_cast<T*>(pPage->GetDlgItem(static_cast<int>(nID))) : nullptr;
    }
    static CWnd* Item(CAppSheet& sheet, UINT nID)
    {
        CAppPage* pPage = sheet.GetAppPage(-1);
        return pPage != nullptr ? pPage->GetDlgItem(static_cast<int>(nID)) : nullptr;
    }
    static CAppLnkWnd* Link(CAppSheet& sheet)
    {
        CAppPage* pPage = sheet.GetAppPage(-1);
        return pPage != nullptr ? pPage->GetLink() : nullptr;
    }
    static std::string Text(CWnd* pWnd)
    {
        return pWnd != nullptr ? std::string(pWnd->GetWindowText().GetString()) : "(none)";
    }
    static bool Enabled(CWnd* pWnd) { return pWnd != nullptr && pWnd->IsWindowEnabled(); }
    static bool Shown(CWnd* pWnd) { return pWnd != nullptr && pWnd->m_hWnd != nullptr && pWnd->m_hWnd->isVisible(); }
    // Lets posted work and painting run.
    static void Settle() { QApplication::processEvents(); }

    CAppParamGroup m_root{"Root"};
};
