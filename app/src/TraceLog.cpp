/*
 * Appends time-stamped lines to the start-up trace and moves the trace into a given folder.
 * SetDirectory keeps the current base name and puts it under the new folder. Write hands each line
 * to AppendLogLine with a size limit and a temporary file beside the trace. When AppendLogLine
 * reports that the trace path was a symbolic link or a hard-linked file, Write records what it did
 * in a second line.
 */
#include "TraceLog.h"

#include "LogFile.h"



#include <filesystem>
#include <system_error>

void CTraceLog::SetDirectory(const CString& strDirectory)
{
    if (!m_bOn)
        return;
    std::error_code ec;
    // Errors are ignored; when the folder can't be made, later writes simply fail and are dropped.
    std::filesystem::create_directories(strDirectory.GetString(), ec);
    CString strName = m_strFileName;
    // Only the last part of the name is kept: "old/Tarvic.log" with folder "logs" becomes
    // "logs/Tarvic.log", so calling this twice doesn't nest folders.
    int nSep = strName.ReverseFind('/');
    if (nSep >= 0)
        strName = strName.Mid(nSep + 1);
    m_strFileName = strDirectory + "/" + strName;
}

void CTraceLog::Write(const CString& strText)
{
    if (!m_bOn)
        return;
    // The roll-over's temporary file lies beside the trace, so the rename stays in one folder.
    std::string strPath = m_strFileName.str();
    std::string strTemp = std::filesystem::path(strPath).replace_filename(TEMP_FILE_NAME).string();
    std::string strLine = LocalTimeText() + "   " + strText.str() + "\r\n";
    bool bRefusedLink = false;
    bool bCopiedLink = false;
    // The limit is worked out in 64 bits, so 1024 KB gives 1048576 bytes and no int overflow.
    AppendLogLine(strPath, strTemp, static_cast<std::uint64_t>(m_nMaxSizeKb) * 1024, strLine, nullptr, &bRefusedLink,
                  &bCopiedLink);
    if (bRefusedLink)
        AppendLogLine(strPath, strTemp, static_cast<std::uint64_t>(m_nMaxSizeKb) * 1024,
                      LocalTimeText() + "   " + strPath + " was a link: it was removed, not followed\r\n");
    else if (bCopiedLink)
        AppendLogLine(strPath, strTemp, static_cast<std::uint64_t>(m_nMaxSizeKb) * 1024,
                      LocalTimeText() + "   " + strPath +
                          " had another name too (a hard link): it was copied to a file of its own, its history "
                          "kept, and the other name left as it was\r\n");
}
