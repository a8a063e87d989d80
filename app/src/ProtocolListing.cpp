/*
 * Writes a listing file for channels whose protocol is configured by a plug-in
 * (CONFIG_MODE_BY_DLL). Write walks every board and channel, or one pair, keeping a channel only
 * when its protocol can be read and its document is open. WriteFile puts the boxed header and then
 * the document's own listing into FILE_NAME in the configuration directory, opening that path with
 * modeCreate on each call. A file that cannot be opened is passed over without a message; a write
 * error shows one.
 */
#include "ProtocolListing.h"

#include "AppInfo.h"
#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "DocChan.h"
#include "Resource.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "platform/ui/Document.h"
#include "platform/ui/WaitCursor.h"

namespace {
constexpr const char* RULE = "+---------------------------------------------------------------+\r\n";
}

CString CProtocolListing::ConfigName(const CString& strDirectory)
{
    CString str = strDirectory;
    str.Replace('\\', '/');
    int nSlash = str.ReverseFind('/');
    // Backslashes become slashes first: "C:\cfg\Plant1" yields "Plant1". A path with no separator,
    // or ending in one, yields an empty name.
    return nSlash < 0 ? CString() : str.Mid(nSlash + 1);
}

CString CProtocolListing::Header(int nBoard, const CString& strDate, const CString& strVersion, int nServicePack,
                                 const CString& strConfigName)
{
    CString strModule, strVersionLine;
    strModule.Format("| Configuration listing for module %d                  |\r\n", nBoard);
    strVersionLine.Format("| VERSION = %s SERVICE PACK = %d\r\n", strVersion.GetString(), nServicePack);
    return CString(RULE) + strModule + RULE + "| DATE    = " + strDate + "\r\n" + strVersionLine +
           "| CONFIGURATION NAME = " + strConfigName + "\r\n" + RULE;
}

CDocChan* CProtocolListing::FindDocument(int nBoard, int nChannel) const
{
    CMultiDocTemplate* pTemplate = m_app.GetDocTemplate();
    for (int i = 0; pTemplate && i < pTemplate->GetDocumentCount(); ++i) {
        auto* pDoc = dynamic_cast<CDocChan*>(pTemplate->GetDocument(i));
        if (pDoc && pDoc->GetBoard() == nBoard && pDoc->GetChannel() == nChannel)
            return pDoc;
    }
    return nullptr;
}

BOOL CProtocolListing::GetChannelProtocol(int nBoard, int nChannel, WORD& wProtocol) const
{
    ST_CONFIG_NODE node;
    if (CConfigTreeLink* pTree = m_app.GetConfigView()) {
        // With a tree view, the node it returns must carry this very board and channel, or the
        // channel counts as having no protocol. Without a view, the settings are asked instead.
        if (!pTree->GetFirstNode(2, node) || node.nBoardNumber != nBoard || node.nChannel != nChannel)
            return FALSE;
    } else if (!m_app.GetSettings().GetChannelNode(node, nBoard, nChannel)) {
        return FALSE;
    }
    wProtocol = node.wProtocol;
    return TRUE;
}

void CProtocolListing::Write(int nOnlyBoard, int nOnlyChannel)
{
    CWaitCursor wait;
    CConfigTreeLink* pTree = m_app.GetConfigView();
    // Without a tree view there is one board when the settings are configured, otherwise none, and
    // nothing is written.
    const int nBoards = pTree ? pTree->GetBoardCount() : (m_app.GetSettings().IsConfigured() ? 1 : 0);
    for (int nBoard = 1; nBoard <= nBoards; ++nBoard) {
        const int nChannels = m_app.GetAppInfo().GetNbChan(static_cast<BYTE>(m_app.FindBoardNode(nBoard)->wBoardType));
        for (int nChannel = 0; nChannel < nChannels; ++nChannel) {
            // A negative nOnlyBoard means every channel; otherwise only the exact board and
            // channel pair is written.
            if (nOnlyBoard >= 0 && (nBoard != nOnlyBoard || nChannel != nOnlyChannel))
                continue;
            WORD wProtocol = 0;
            if (!GetChannelProtocol(nBoard, nChannel, wProtocol) ||
                m_app.GetAppInfo().GetProtocolConfigMode(wProtocol) != CONFIG_MODE_BY_DLL)
                continue;
            if (CDocChan* pDoc = FindDocument(nBoard, nChannel))
                WriteFile(nBoard, *pDoc);
        }
    }
}

void CProtocolListing::WriteFile(int nBoard, CDocChan& doc)
{
    const CString strPath = CString(m_app.GetConfigDirectory()) + "/" + FILE_NAME;
    const CConfigSettings& settings = m_app.GetSettings();
    // The date is the current local time as weekday, month name, day, year, "At" and a 24-hour
    // hour and minute.
    const CString strHeader =
        Header(nBoard, CTime::GetCurrentTime().Format("%A, %B %d, %Y At %H:%M"), settings.GetProgramVersion(),
               settings.GetProgramServicePack(), ConfigName(m_app.GetConfigDirectory()));
    CFile file;
    // Not creatable: this channel is skipped without a word, as before.
    if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic))
        return;
    try {
        file.Write(strHeader.GetString(), static_cast<UINT>(strHeader.GetLength()));
        doc.WriteChannelListing(&file);
        file.Close();
    } catch (const CFileException&) {
        // Abort closes the file and discards the failure without throwing again, so the message
        // box always follows.
        file.Abort();
        AfxMessageBox(LoadConsoleString(IDS_LISTING_FILE_ERROR));
    }
}
