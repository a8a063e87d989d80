// One service for the open and save file dialogs, so tests can script the
// choice and the program can show real dialogs. The window layer installs a
// Qt handler at start (platform/ui/QtFileDialog.h); without one, nothing is
// chosen: every dialog answers IDCANCEL.
#pragma once

#include "platform/MessageBox.h"
#include "platform/String.h"

#include <functional>
#include <vector>

// Flags (Windows values, so stored flags keep meaning).
enum : DWORD {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,   // a save asks before it replaces an existing file
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_ALLOWMULTISELECT = 0x200, // an open may take several files (ST_FILE_DIALOG::fileNames)
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,  // an open takes only an existing file
};

// What a dialog asks, and on IDOK the chosen path in strFileName.
struct ST_FILE_DIALOG
{
    BOOL bOpenFileDialog = TRUE; // open, else save
    CString strDefExt;           // without its dot; added to a chosen name that has no extension
    CString strFileName;         // the name proposed; on IDOK the full path chosen
    DWORD dwFlags = 0;
    std::vector<CString> fileNames; // OFN_ALLOWMULTISELECT, on IDOK: every path chosen, in order
    CString strFilter;           // "Name|*.a;*.b|Other|*.*||"; empty: every file
    CString strTitle;            // empty: "Open" or "Save As"
    CString strInitialDir;
};

// Returns IDOK (request.strFileName holds the path) or IDCANCEL.
using FileDialogHandler = std::function<int(ST_FILE_DIALOG& request)>;

// Installs the handler for every later dialog; returns the previous one.
TARVIC_EXPORT FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
// Asks through the current handler; IDCANCEL without one, or when the answer is IDOK with no path.
TARVIC_EXPORT int AfxFileDialog(ST_FILE_DIALOG& request);

// One entry of a filter text: its name and its patterns ("*.apa").
struct ST_FILE_FILTER
{
    CString strName;
    std::vector<CString> patterns;
};
// Splits "Name|*.a;*.b|Other|*.*||" into its entries; a name without patterns ends it.
TARVIC_EXPORT std::vector<ST_FILE_FILTER> ParseFileFilter(const CString& strFilter);

// The dialog as the system's code calls it.
class TARVIC_EXPORT CFileDialog
{
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         void* pParentWnd = nullptr);
    // IDOK or IDCANCEL.
    int DoModal();
    CString GetPathName() const;  // the full path chosen
    CString GetFileName() const;  // its last component
    CString GetFileExt() const;   // its extension without the dot
    CString GetFileTitle() const; // its last component without the extension

    ST_FILE_DIALOG m_request;

private:
    CString m_strPath;
};
