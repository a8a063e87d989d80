/*
 * Produces the status file the host reads back. Write loads both templates, escapes every value
 * with EscapeXml and fills the short template for "UpToDate" and "InProgess". For any other status
 * it fills the full template, using the channel status as well. It then writes the text atomically
 * into the host's project folder. GetTimeStamp builds a stamp from the UTC clock through
 * FormatTimeStamp, and WriteSynchroTimeStamp stores a stamp in the synchro profile file.
 */
#include "TpfOut.h"

#include "ConfigSettings.h"
#include "ConsoleApp.h"
#include "ConsoleResources.h"

#include "platform/DiskFull.h"
#include "platform/File.h"
#include "platform/Format.h"
#include "platform/ProfileFile.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 when invalid.
size_t Utf8Length(const unsigned char* p, size_t n, unsigned& cp)
{
    if (p[0] < 0x80) {
        cp = p[0];
        return 1;
    }
    // The length comes from the lead byte: C2..DF starts two bytes, E0..EF three and F0..F4 four.
    // A continuation byte, C0 or C1 as lead gives 0.
    size_t len = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the string is invalid.
    if (len == 0 || len > n)
        return 0;
    cp = p[0] & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}

CString CTpfOut::EscapeXml(const CString& strValue)
{
    const std::string& s = strValue.str();
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        unsigned cp = 0;
        size_t len = Utf8Length(p + i, s.size() - i, cp);
        // Each invalid byte is replaced on its own and skipped, so the next byte is tried as a new
        // lead. A lone C3 at the end becomes one replacement sequence.
        if (len == 0) {
            out += "\xEF\xBF\xBD"; // a byte that is not UTF-8
            ++i;
            continue;
        }
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Written as references, so attribute normalisation keeps them.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Control characters other than tab, newline and carriage return, and the values FFFE
            // and FFFF, are replaced.
            if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
                out += "\xEF\xBF\xBD"; // XML 1.0 has no way to write these
            else
                out.append(s, i, len);
        }
        i += len;
    }
    // The length is passed explicitly, so the text is never cut at an embedded zero.
    return CString(out.c_str(), static_cast<int>(out.size()));
}

BOOL CTpfOut::LoadTemplates()
{
    // Cleared first, so text from an earlier load never remains; the && stops at the first
    // template that fails.
    m_strFullTemplate.Empty();
    m_strShortTemplate.Empty();
    return CConfigSettings::LoadHtmlResource(m_nFullTemplateId, m_strFullTemplate) &&
           CConfigSettings::LoadHtmlResource(m_nShortTemplateId, m_strShortTemplate);
}

BOOL CTpfOut::Write(LPCSTR pszStatus, LPCSTR pszTimeStamp)
{
    const ST_TPF_IN_PARAM& host = m_app.GetTpfInParams();
    const CString strStatus = pszStatus ? pszStatus : "";
    const CString strStamp = pszTimeStamp ? pszTimeStamp : "";
    // Built before the checks so the messages can name it. With an empty project path it reads
    // "/TPF_OUT.XML", which the check below refuses.
    m_strPath = host.ProjectRelatedPath + "/" + FILE_NAME;
    if (!LoadTemplates()) {
        ReportError(CheckedFormat(LoadConsoleString(IDS_TPF_OUT_TEMPLATE_ERROR), m_strPath) + " " +
                    LoadConsoleString(IDS_HTML_NOT_FOUND));
        return FALSE;
    }
    const CString strDevice = EscapeXml(host.DeviceName);
    const CString strId = EscapeXml(host.ProjectUniqueID);
    const CString strStatusText = EscapeXml(strStatus);
    CString strText;
    // Exact comparison with the status spellings the callers pass.
    if (strStatus == "UpToDate" || strStatus == "InProgess") {
        // The short template gets seven positional values and the full one fourteen; the device
        // name and identifier appear at several positions.
        const CFormatArg args[] = {"", strDevice, strId, strDevice, strDevice, strId, strStatusText};
        CheckedFormatList(strText, m_strShortTemplate, args, sizeof args / sizeof args[0]);
    } else {
        const CHostChannelStatus& channel = m_app.GetChannelStatus();
        const CString strMode = EscapeXml(channel.strAddressMode);
        const CString strIp = EscapeXml(channel.strIpAddress);
        const CString strStampText = EscapeXml(strStamp);
        const CString strIn = EscapeXml(channel.strInputSize);
        const CString strOut = EscapeXml(channel.strOutputSize);
        const CFormatArg args[] = {"",    strDevice,    strId,         strDevice, strDevice, strMode,  strIp,
                                   strId, strStampText, strStatusText, strIn,     strOut,    strDevice, strDevice};
        CheckedFormatList(strText, m_strFullTemplate, args, sizeof args / sizeof args[0]);
    }
    m_app.Trace(CheckedFormat("writing TPF_OUT.XML in %s with status %s", m_strPath, strStatus));

    // Without a host folder there is nowhere to write: never the file system's root.
    if (host.ProjectRelatedPath.IsEmpty()) {
        ReportError(CheckedFormat(LoadConsoleString(IDS_TPF_OUT_NOT_CREATED), m_strPath));
        return FALSE;
    }
    // Written beside the old file and renamed over it: the host never finds half a file.
    CDiskFullWatch diskFull;
    const auto diskFullText = [&] {
        return CheckedFormat(LoadConsoleString(IDS_TPF_OUT_DISK_FULL), m_strPath, diskFull.GetPlace().c_str());
    };
    CFile file;
    if (!file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic)) {
        ReportError(diskFull.IsDiskFull() ? diskFullText()
                                          : CheckedFormat(LoadConsoleString(IDS_TPF_OUT_NOT_CREATED), m_strPath));
        return FALSE;
    }
    try {
        file.Write(strText.GetString(), static_cast<UINT>(strText.GetLength()));
        file.Flush();
        file.Close();
    } catch (const CFileException&) {
        // Abort discards the partly written file, so the previous TPF_OUT.XML stays.
        file.Abort();
        ReportError(diskFull.IsDiskFull() ? diskFullText()
                                          : CheckedFormat(LoadConsoleString(IDS_TPF_OUT_WRITE_ERROR), m_strPath));
        return FALSE;
    }
    m_app.Trace("TPF_OUT.XML successfully written");
    return TRUE;
}

BOOL CTpfOut::FormatTimeStamp(const COleDateTime& date, CString& strText)
{
    // An invalid date yields FALSE and leaves the text as it was.
    if (date.GetStatus() != COleDateTime::valid)
        return FALSE;
    char sz[64];
    // The raw day count with twelve decimals; for example, noon on day 2 (2.5) gives
    // "2.500000000000".
    std::snprintf(sz, sizeof sz, "%.12f", date.m_dt);
    strText = sz;
    return TRUE;
}

void CTpfOut::GetTimeStamp(CString* pText)
{
    SYSTEMTIME st {};
    GetSystemTime(&st);
    CString strStamp;
    // On failure the message is logged and *pText keeps its earlier value.
    if (!FormatTimeStamp(COleDateTime(st), strStamp)) {
        ReportError(LoadConsoleString(IDS_TIME_CONVERSION_ERROR));
        return;
    }
    if (pText)
        *pText = strStamp;
}

void CTpfOut::WriteSynchroTimeStamp(LPCSTR pszStatus, LPCSTR pszDirectory, LPCSTR pszTimeStamp)
{
    const CString strStatus = pszStatus ? pszStatus : "";
    // Any other status, or a null or empty directory, writes nothing.
    if ((strStatus != "ToBeSynchronized" && strStatus != "InProgess") || !pszDirectory || !*pszDirectory)
        return;
    const CString strFile = CString(pszDirectory) + "/" + SYNCHRO_FILE;
    // A failed write is not reported: the next start then finds no matching stamp and copies back.
    WritePrivateProfileString("Synchro", "ProjectTimeStamp", pszTimeStamp ? pszTimeStamp : "", strFile.GetString());
    m_app.Trace(CheckedFormat("writing Time Stamp %s in %s", pszTimeStamp ? pszTimeStamp : "", strFile));
}
