/*
 * Exported dialog entry points and the operations behind them. Each exported function first checks
 * that dialogs can be shown, then runs the matching operation, turning any exception into FALSE
 * and, where an error pointer exists, an error code. RunNewConfig finds the configuration root,
 * loads resources, runs the properties dialog in creation mode, then checks the name and that it
 * is unused before the folder is made.
 */
#include "ConfigDialogs.h"

#include "ConfigManagerApp.h"
#include "ConfigNames.h"
#include "ConfigManagerDlg.h"
#include "ConfigPropertiesDlg.h"
#include "SelvaneResources.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"

#include <QApplication>
#include <QThread>

#include <cstring>
#include <filesystem>

// qobject_cast yields null for a bare QCoreApplication, so a console application or another thread
// gets false.
bool CanShowDialogs()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

bool RunNewConfig(CWnd* pParentWnd, std::string& strName, INT& nError)
{
    std::string strRoot;
    if (!GetConfigRoot(strRoot)) {
        nError = CONFIG_ERR_NOT_CREATED;
        return false;
    }
    std::error_code ec;
    // A failure to create the root is ignored here.
    std::filesystem::create_directories(strRoot, ec);
    if (!LoadSelvaneResources()) {
        nError = CONFIG_ERR_CANCELLED;
        return false;
    }
    CConfigPropertiesDlg dlg(true, strRoot, pParentWnd);
    if (dlg.DoModal() != IDOK) {
        nError = CONFIG_ERR_CANCELLED;
        return false;
    }
    strName = dlg.m_strName.str();
    // Any spelling of the reserved word is refused here; the caller's buffer holds kMaxConfigName bytes.
    if (!IsValidConfigName(UpperAscii(strName).c_str()) || strName.size() > static_cast<size_t>(kMaxConfigName)) {
        nError = CONFIG_ERR_BAD_NAME;
        return false;
    }
    // FindConfig compares without regard to case, so "abc" is refused when "ABC" exists.
    if (!FindConfig(strRoot, strName).empty()) {
        nError = CONFIG_ERR_EXISTS;
        return false;
    }
    if (!CreateConfigFolder(strRoot, strName, dlg.m_strDescription)) {
        nError = CONFIG_ERR_NOT_CREATED;
        return false;
    }
    nError = CONFIG_ERR_NONE;
    return true;
}

bool RunConfigurationProperties(CWnd* pParentWnd, const std::string& strName)
{
    std::string strRoot;
    if (!GetConfigRoot(strRoot) || !LoadSelvaneResources())
        return false;
    CConfigPropertiesDlg dlg(false, strRoot, pParentWnd);
    dlg.m_strName = strName.c_str();
    return dlg.DoModal() == IDOK;
}

BOOL DisplaySelectDlgBoxDLL(INT)
{
    try {
        if (!CanShowDialogs() || !LoadSelvaneResources())
            return FALSE;
        CConfigManagerDlg dlg;
        dlg.DoModal();
        // The result tells whether the dialog changed anything, not how it was closed.
        return dlg.IsChanged() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL NewConfig(char* name, INT* error)
{
    INT nDummy = 0;
    // With a null error pointer the codes land in the local, so every path can set rError
    // unchecked.
    INT& rError = error ? *error : nDummy;
    try {
        if (!CanShowDialogs()) {
            rError = CONFIG_ERR_CANCELLED;
            return FALSE;
        }
        std::string strName;
        if (!RunNewConfig(nullptr, strName, rError))
            return FALSE;
        if (name) {
            // Copies strName.size() + 1 bytes, the terminating zero included.
            std::memcpy(name, strName.c_str(), strName.size() + 1);
        }
        return TRUE;
    } catch (...) {
        rError = CONFIG_ERR_CANCELLED;
        return FALSE;
    }
}

BOOL ConfigurationProperties(const char* name, INT* error)
{
    INT nDummy = 0;
    INT& rError = error ? *error : nDummy;
    try {
        // Any failure, a Cancel on the dialog included, gives CONFIG_ERR_CANCELLED; a null name
        // opens the dialog with an empty name.
        if (!CanShowDialogs() || !RunConfigurationProperties(nullptr, name ? name : "")) {
            rError = CONFIG_ERR_CANCELLED;
            return FALSE;
        }
        rError = CONFIG_ERR_NONE;
        return TRUE;
    } catch (...) {
        rError = CONFIG_ERR_CANCELLED;
        return FALSE;
    }
}
