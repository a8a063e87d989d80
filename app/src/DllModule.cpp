/*
 * Loads one plug-in library by name from a single folder and looks up its entry points. The folder
 * is the installation's, beside the running module, unless SetFolder stored an override that every
 * instance shares. GetProc needs a library loaded by Load first, and it frees the library when a
 * required entry is missing; the destructor frees whatever is still loaded.
 */
#include "DllModule.h"

#include "ConsoleResources.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"

#ifndef TARVIC_PLUGIN_RELATIVE_DIR
#define TARVIC_PLUGIN_RELATIVE_DIR "../lib/tarvic/"
#endif

namespace {
// A function-local static, so the override exists before its first use whatever the order of
// static initialization.
CString& FolderOverride()
{
    static CString s_strFolder;
    return s_strFolder;
}
} // namespace

CDllModule::~CDllModule()
{
    Free();
}

CString CDllModule::GetFolder()
{
    if (!FolderOverride().IsEmpty())
        return FolderOverride();
    return GetModuleFolder(AfxGetThisInstance()) + TARVIC_PLUGIN_RELATIVE_DIR;
}

void CDllModule::SetFolder(const CString& strFolder)
{
    FolderOverride() = strFolder;
    // A separator is appended so names join directly: "/tmp/p" becomes "/tmp/p/".
    if (!strFolder.IsEmpty() && strFolder.Right(1) != "/")
        FolderOverride() += '/';
}

BOOL CDllModule::IsPlainFileName(const CString& strName)
{
    return !strName.IsEmpty() && strName.Find('/') < 0 && strName.Find('\\') < 0 && strName.Find("..") < 0;
}

BOOL CDllModule::Load(BOOL bShowMessage)
{
    // The catalogue names a file, never a path: nothing outside the plug-in folder is loaded.
    HMODULE hModule = IsPlainFileName(m_strName) ? LoadLibrary(GetFolder() + m_strName) : nullptr;
    if (!hModule) {
        if (bShowMessage)
            AfxMessageBox(LoadConsoleString(IDS_CANNOT_LOAD) + m_strName + " !", MB_ICONSTOP);
        return FALSE;
    }
    // The old library is freed only after the new one has loaded, so a failed reload leaves the
    // old one in use.
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = hModule;
    return TRUE;
}

BOOL CDllModule::GetProc(const CString& strEntry, FARPROC* pSlot, BOOL bRequired)
{
    FARPROC pfn = GetProcAddress(m_hModule, strEntry);
    if (pSlot)
        *pSlot = pfn;
    if (!pfn && bRequired) {
        Free();
        AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_FUNCTION_NOT_FOUND), strEntry, m_strName), MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

void CDllModule::Free()
{
    if (m_hModule) {
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}
