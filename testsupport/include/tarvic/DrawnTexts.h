// The texts a dialog template draws cut: each template made into its window by the window layer, at the
// program's font, and every static text, button, check box, radio button and group box title measured
// against its control (the measure of platform/ui/DrawnTexts.h, which also measures the windows the
// program opens). Tests that link the window layer (Qt Widgets) include it.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tarvic {

// The application the measures need, made once (offscreen unless the caller chose a platform).
inline QApplication& TestApplication(const char* pszName)
{
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *pApp;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static std::string strName = pszName;
    static char* argv[] = {strName.data(), nullptr};
    return *new QApplication(argc, argv);
}

// The family the program's font must resolve to: the metrics the checks measure with are that font's.
inline const char* ProgramFontFamily() { return "DejaVu Sans"; }

// One control of a drawn window whose text is cut, in words: window, control and text.
inline std::string DescribeCut(const ST_DLG_TEMPLATE& tpl, const ST_DLG_ITEM& item, const ST_DRAWN_TEXT& m)
{
    return "template " + std::to_string(tpl.nID) + " \"" + std::string(tpl.strTitle.GetString()) + "\", control " +
           std::to_string(item.nID) + " (" + item.strClass.GetString() + "): \"" + m.strText.toStdString() +
           "\" needs " + std::to_string(m.nNeeded) + " px, has " + std::to_string(m.nHas) + " (" + m.pszWhat + ")";
}

// Makes the window of a template as the program does, and gives each control whose text does not fit;
// with a folder, the drawn window is saved there as "<id>.png".
inline std::vector<std::string> CutTextsOfTemplate(const ST_DLG_TEMPLATE& tpl, const QString& strShotDir = QString())
{
    std::vector<std::string> cut;
    std::unique_ptr<QWidget> pWindow(CreateDialogFromTemplate(tpl, nullptr));
    if (!pWindow) {
        cut.push_back("template " + std::to_string(tpl.nID) + ": its window cannot be made");
        return cut;
    }
    pWindow->show();
    QApplication::processEvents();
    std::vector<QWidget*> children;
    for (QObject* pObject : pWindow->children())
        if (auto* pChild = qobject_cast<QWidget*>(pObject))
            children.push_back(pChild);
    size_t nNext = 0;
    for (const ST_DLG_ITEM& item : tpl.items) {
        QWidget* pControl = nullptr;
        while (nNext < children.size() && pControl == nullptr) {
            QWidget* pChild = children[nNext++];
            if (CWnd::FromHandle(pChild)->GetDlgCtrlID() == item.nID)
                pControl = pChild;
        }
        if (pControl == nullptr) {
            cut.push_back("template " + std::to_string(tpl.nID) + ": control " + std::to_string(item.nID) +
                          " is not among the window's children");
            break;
        }
        // Hidden controls are measured too: the program shows them when it has something to say.
        const ST_DRAWN_TEXT m = ::MeasureControl(*pControl);
        if (m.nNeeded > 0)
            cut.push_back(DescribeCut(tpl, item, m));
    }
    if (!strShotDir.isEmpty()) {
        QDir().mkpath(strShotDir);
        pWindow->grab().save(strShotDir + QStringLiteral("/%1.png").arg(tpl.nID));
    }
    pWindow->hide();
    return cut;
}

} // namespace tarvic
