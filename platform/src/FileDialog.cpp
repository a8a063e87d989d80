/*
 * Routes open, save and folder dialogs through one process-wide handler that the host installs
 * with SetFileDialogHandler. AfxFileDialog hands the handler a copy of the request and copies the
 * chosen names back only on a confirmed, non-empty answer. CFolderDialog and CFileDialog fill a
 * stored request in their constructors, and each DoModal sends a fresh copy of it, so the same
 * dialog can run again unchanged. CFileDialog keeps the chosen path and splits it into name,
 * extension and title. ParseFileFilter turns a "name|patterns|" filter string into named pattern
 * lists.
 */
#include "platform/FileDialog.h"

#include <cstdio>
#include <vector>
#include <mutex>

namespace {
std::mutex g_fileDialogHandlerMutex;
FileDialogHandler g_fileDialogHandler;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_fileDialogHandlerMutex);
    // The previous handler comes back to the caller, so it can be put back later.
    std::swap(g_fileDialogHandler, handler);
    return handler;
}

int AfxFileDialog(ST_FILE_DIALOG& request)
{
    FileDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_fileDialogHandlerMutex);
        // The handler is copied under the lock and called outside it, so a handler may itself call
        // SetFileDialogHandler, or wait for the user, without blocking other threads.
        handler = g_fileDialogHandler;
    }
    if (!handler) {
        std::fprintf(stderr, "%s dialog: nobody to choose a file\n", request.bOpenFileDialog ? "Open" : "Save");
        return IDCANCEL;
    }
    // The handler works on a copy, so a cancel or an empty name leaves the request as it was.
    ST_FILE_DIALOG answer = request;
    if (handler(answer) != IDOK || answer.strFileName.IsEmpty())
        return IDCANCEL;
    request.strFileName = answer.strFileName;
    request.vecFileNames = answer.vecFileNames;
    // With multiple selection, a handler that names one file still gives the caller a list with
    // that file in it.
    if ((request.dwFlags & OFN_ALLOWMULTISELECT) && request.vecFileNames.empty())
        request.vecFileNames.push_back(request.strFileName);
    return IDOK;
}

CFolderDialog::CFolderDialog(CString* pstrFolder, LPCTSTR lpszInitialDir) : m_pstrFolder(pstrFolder)
{
    m_request.bFolder = TRUE;
    m_request.strTitle = "Choose Folder";
    m_request.strOkLabel = "Select";
    m_request.strInitialDir = lpszInitialDir ? lpszInitialDir : "";
    // An existing folder value is offered as the starting choice.
    if (pstrFolder)
        m_request.strFileName = *pstrFolder;
}

int CFolderDialog::DoModal()
{
    ST_FILE_DIALOG request = m_request;
    const int nAnswer = AfxFileDialog(request);
    // A null folder pointer is allowed, and then only the answer is returned.
    if (nAnswer == IDOK && m_pstrFolder)
        *m_pstrFolder = request.strFileName;
    return nAnswer;
}

std::vector<ST_FILE_FILTER> ParseFileFilter(const CString& strFilter)
{
    std::vector<ST_FILE_FILTER> out;
    const std::string& s = strFilter.str();
    std::vector<std::string> parts;
    size_t nStart = 0;
    for (;;) {
        size_t nBar = s.find('|', nStart);
        // For example, "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log", "" and "".
        parts.push_back(s.substr(nStart, nBar == std::string::npos ? std::string::npos : nBar - nStart));
        if (nBar == std::string::npos)
            break;
        nStart = nBar + 1;
    }
    // Parts are read in name/pattern pairs, and a last unpaired part is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() || parts[i + 1].empty())
            break; // "||" ends the list
        ST_FILE_FILTER filter;
        filter.strName = parts[i].c_str();
        size_t p = 0;
        const std::string& pat = parts[i + 1];
        // "*.txt;;*.log" yields "*.txt" and "*.log", because empty pieces are dropped.
        while (p <= pat.size()) {
            size_t nSemi = pat.find(';', p);
            std::string one = pat.substr(p, nSemi == std::string::npos ? std::string::npos : nSemi - p);
            if (!one.empty())
                filter.patterns.emplace_back(one.c_str());
            if (nSemi == std::string::npos)
                break;
            p = nSemi + 1;
        }
        out.push_back(filter);
    }
    return out;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, void*)
{
    m_request.bOpenFileDialog = bOpenFileDialog;
    m_request.strDefExt = lpszDefExt ? lpszDefExt : "";
    m_request.strFileName = lpszFileName ? lpszFileName : "";
    m_request.dwFlags = dwFlags;
    m_request.strFilter = lpszFilter ? lpszFilter : "";
}

int CFileDialog::DoModal()
{
    ST_FILE_DIALOG request = m_request;
    int nAnswer = AfxFileDialog(request);
    // A cancel clears the path, so the getters below return empty strings.
    m_strPath = nAnswer == IDOK ? request.strFileName : CString();
    return nAnswer;
}

CString CFileDialog::GetPathName() const { return m_strPath; }

CString CFileDialog::GetFileName() const
{
    const std::string& s = m_strPath.str();
    // Only '/' separates folders, so "/tmp/a.txt" gives "a.txt".
    size_t n = s.find_last_of('/');
    return CString(n == std::string::npos ? s : s.substr(n + 1));
}

CString CFileDialog::GetFileExt() const
{
    std::string name = GetFileName().str();
    // The dot is looked for in the file name only, so "/tmp/report.tar.gz" gives "gz" here and
    // "report.tar" as the title.
    size_t n = name.find_last_of('.');
    return CString(n == std::string::npos ? std::string() : name.substr(n + 1));
}

CString CFileDialog::GetFileTitle() const
{
    std::string name = GetFileName().str();
    size_t n = name.find_last_of('.');
    return CString(n == std::string::npos ? name : name.substr(0, n));
}
