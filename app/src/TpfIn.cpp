/*
 * Reads the host's parameter file into an ST_TPF_IN_PARAM record and checks it. Load resets the
 * record, runs LoadAndCheck and then releases the document whatever the outcome. LoadAndCheck
 * first probes the path as a regular file of bounded size. LoadDocument then parses the file and
 * disposes of it, either deleting it or renaming it. ReadParameters fills the record from the
 * device name, the General path and the ParameterList. The platform family, opening mode and
 * alignment are checked last, against fixed sets. Every FALSE has already shown its message.
 */
#include "TpfIn.h"

#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "FolderCopy.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/Path.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// These paths are relative to the root element. select_node returns the first match, so the
// parameters come from the ParameterList of the first device item only.
constexpr const char* DEVICE_ITEM = "SubsystemList/SubsystemItem/DeviceList/DeviceItem";
constexpr const char* PARAMETER_LIST = "SubsystemList/SubsystemItem/DeviceList/DeviceItem/ParameterList";
// Compared with CountCharacters, so ten multibyte characters pass even when they take more than
// ten bytes.
constexpr int MAX_DEVICE_NAME = 10;

// Characters, not bytes: the host writes the name as text.
int CountCharacters(const CString& str)
{
    int n = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "é1" is
    // three bytes but two characters.
    for (unsigned char ch : str.str())
        if ((ch & 0xC0) != 0x80)
            ++n;
    return n;
}

// The device name becomes file names ("%s.XSY", "%s.BIN") and, with the
// project's identifier, a folder name: each must be one plain name.
bool IsSafeFileName(const CString& str)
{
    if (str == "." || str == "..")
        return false;
    // Separators of both styles and control bytes are refused; every other byte passes, UTF-8
    // included.
    for (unsigned char ch : str.str())
        if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7F)
            return false;
    return true;
}

// The save folder is filled by every save: it must stay inside the host's folder.
bool IsInsideRelativePath(const CString& strValue)
{
    CString str = AfxFromStoredPath(strValue);
    // Tested after conversion: empty, absolute ("/x") and drive-letter ("C:x") forms are refused.
    if (str.IsEmpty() || str[0] == '/' || (str.GetLength() >= 2 && str[1] == ':'))
        return false;
    int nStart = 0;
    // Walks each '/'-separated part, including an empty last part after a trailing slash. "a/b/"
    // yields "a", "b" and "" and passes, while "a/../b" fails on "..".
    while (nStart <= str.GetLength()) {
        int nEnd = str.Find('/', nStart);
        if (nEnd < 0)
            nEnd = str.GetLength();
        CString strPart = str.Mid(nStart, nEnd - nStart);
        if (strPart == "." || strPart == "..")
            return false;
        for (unsigned char ch : strPart.str())
            if (ch < 0x20 || ch == 0x7F)
                return false;
        nStart = nEnd + 1;
    }
    return true;
}

// Maps an XML parameter name to the record member it fills, so the read loop needs no code for
// each name.
struct ST_FIELD
{
    const char* pszName;
    CString ST_TPF_IN_PARAM::*pField;
};

// Compared exactly with each ParameterItem's Name; an item whose name is not listed here is
// ignored.
const ST_FIELD kFields[] = {
    {"ProjectUniqueID", &ST_TPF_IN_PARAM::ProjectUniqueID},
    {"ProjectExistanceSemaphoreName", &ST_TPF_IN_PARAM::ProjectExistanceSemaphoreName},
    {"NbMaxPacketPerSecond", &ST_TPF_IN_PARAM::NbMaxPacketPerSecond},
    {"OutputDataWordStartIndex", &ST_TPF_IN_PARAM::OutputDataWordStartIndex},
    {"OutputDataWordRootString", &ST_TPF_IN_PARAM::OutputDataWordRootString},
    {"OutputDataMaxSizeinByte", &ST_TPF_IN_PARAM::OutputDataMaxSizeinByte},
    {"InputDataWordStartIndex", &ST_TPF_IN_PARAM::InputDataWordStartIndex},
    {"InputDataWordRootString", &ST_TPF_IN_PARAM::InputDataWordRootString},
    {"InputDataMaxSizeinByte", &ST_TPF_IN_PARAM::InputDataMaxSizeinByte},
    {"PLC_Alignment", &ST_TPF_IN_PARAM::PLC_Alignment},
    {"PLC_PlateformFamily", &ST_TPF_IN_PARAM::PLC_PlateformFamily},
    {"ProjectOpeningMode", &ST_TPF_IN_PARAM::ProjectOpeningMode},
    {"ProjectTimeStamp", &ST_TPF_IN_PARAM::ProjectTimeStamp},
};

}

// Accepts one optional '+' and then digits, stopping at the first non-digit. So "12 ms" reads 12,
// while "-1", "" and "x" fail.
BOOL ReadULong(const CString& strText, DWORD* pdwValue)
{
    CString str = strText;
    str.Trim();
    const std::string& s = str.str();
    size_t i = 0;
    if (i < s.size() && s[i] == '+')
        ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9')
        return FALSE;
    unsigned long long ull = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        ull = ull * 10 + static_cast<unsigned>(s[i] - '0');
        // Checked after each digit, so the 64-bit sum never overflows; "4294967296" fails at its
        // last digit.
        if (ull > 0xFFFFFFFFull)
            return FALSE;
    }
    if (pdwValue)
        *pdwValue = static_cast<DWORD>(ull);
    return TRUE;
}

CTpfIn::CTpfIn(CConsoleApp& app) : CTpfFile(app)
{
    // These defaults survive when the file has no Value for the root strings; Load resets to the
    // same values.
    m_param.OutputDataWordRootString = "%MW";
    m_param.InputDataWordRootString = "%MW";
}

void CTpfIn::NotLoaded(bool bTrace)
{
    CString strText = CheckedFormat(LoadConsoleString(IDS_TPF_NOT_FOUND), m_strPath) +
                      LoadConsoleString(IDS_TPF_SHUT_DOWN);
    if (bTrace)
        m_app.Trace(strText);
    ShowMessage(strText);
}

BOOL CTpfIn::Invalid(const char* pszName)
{
    ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_INVALID_PARAMETER), m_strPath, pszName));
    return FALSE;
}

BOOL CTpfIn::Load(const CString& strDirectory)
{
    // Rebuilt on each Load, so no field survives from an earlier file.
    m_param = ST_TPF_IN_PARAM();
    m_param.OutputDataWordRootString = "%MW";
    m_param.InputDataWordRootString = "%MW";
    BOOL bLoaded = LoadAndCheck(strDirectory);
    // The record keeps what it needs; the document is free for the next reader.
    ReleaseDocument();
    return bLoaded;
}

BOOL CTpfIn::LoadAndCheck(const CString& strDirectory)
{
    m_strPath = HostPath(strDirectory + "/" + FILE_NAME);
    {
        // A FIFO, a device or a folder is no host file, and one of gigabytes is refused from its size.
        const int fd = OpenRegularFile(m_strPath.GetString(), nullptr, MAX_XML_FILE_SIZE);
        if (fd < 0) {
            // A missing or unreadable file gets the not-found text. Any other refusal, such as a
            // wrong file type or too large a size, gets the refusal text with errno and the limit.
            // Both are traced.
            if (errno == ENOENT || errno == EACCES) {
                NotLoaded(true);
            } else {
                const CString strText = RefusedFileText(m_strPath, errno, MAX_XML_FILE_SIZE) +
                                        LoadConsoleString(IDS_TPF_SHUT_DOWN);
                m_app.Trace(strText);
                ShowMessage(strText);
            }
            return FALSE;
        }
        ::close(fd);
    }
    // Exceptions here come from LoadDocument when the application has no document, or from the
    // rename in DisposeOfFile. Both end in the not-found message without a trace.
    try {
        if (!LoadDocument() || !ReadParameters())
            return FALSE;
        // Exact, case-sensitive comparison: "corvel" is refused.
        if (m_param.PLC_PlateformFamily != "Corvel" && m_param.PLC_PlateformFamily != "Brisant") {
            ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_BAD_FAMILY), m_strPath, m_param.PLC_PlateformFamily));
            return FALSE;
        }
        const CString& strMode = m_param.ProjectOpeningMode;
        if (strMode != "New" && strMode != "Open" && strMode != "Recovery") {
            ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_BAD_OPENING_MODE), m_strPath, strMode));
            return FALSE;
        }
        // ReadULong allows trailing text, so "4 bytes" reads as 4 and is accepted; "3" and "8" are
        // refused.
        DWORD dwAlignment = 0;
        if (!ReadULong(m_param.PLC_Alignment, &dwAlignment) ||
            (dwAlignment != 1 && dwAlignment != 2 && dwAlignment != 4)) {
            ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_BAD_ALIGNMENT), m_strPath, m_param.PLC_Alignment));
            return FALSE;
        }
        // Reached only after every check, so the application's alignment changes only for a file
        // that loaded fully.
        m_app.SetPlcAlignment(static_cast<BYTE>(dwAlignment));
        return TRUE;
    } catch (const std::exception&) {
        NotLoaded(false);
        return FALSE;
    }
}

BOOL CTpfIn::LoadDocument()
{
    // The document is lent by the application and shared with the other readers.
    m_pDocument = m_app.GetXmlDocument();
    if (!m_pDocument)
        throw std::runtime_error("no XML document");
    // On a parse failure the generic text comes first, then the parse error details; the abort
    // leaves the document empty.
    if (!m_pDocument->LoadFile(m_strPath)) {
        NotLoaded(false);
        CheckXmlParseError(*m_pDocument, m_strPath);
        m_pDocument->Abort();
        return FALSE;
    }
    m_root = m_pDocument->GetDocumentElement();
    if (!m_root) {
        ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_NO_ROOT), m_strPath));
        return FALSE;
    }
    // The file is disposed of as soon as it parses, before its parameters are checked. A file
    // refused later is therefore already deleted or renamed.
    if (!DisposeOfFile())
        return FALSE;
    m_app.Trace(CheckedFormat("%s deleted", m_strPath));
    return TRUE;
}

BOOL CTpfIn::DisposeOfFile()
{
    // With deletion on, a file that cannot be removed fails the load, and the failure is traced,
    // shown and logged.
    if (m_app.GetDeleteTpfIn()) {
        if (std::remove(m_strPath.GetString()) != 0) {
            CString strText = CheckedFormat(LoadConsoleString(IDS_TPF_NOT_DELETED), m_strPath);
            m_app.Trace(strText);
            ReportError(strText);
            return FALSE;
        }
        return TRUE;
    }
    // Kept on request: the previous copy gives way, then a rename (it replaces atomically).
    fs::path old = fs::path(m_strPath.str()).parent_path() / OLD_FILE_NAME;
    std::error_code ec;
    fs::rename(m_strPath.str(), old, ec);
    // Thrown rather than returned, so LoadAndCheck's catch shows the not-found text.
    if (ec)
        throw std::system_error(ec, "rename of the host file");
    return TRUE;
}

BOOL CTpfIn::ReadParameters()
{
    // The return value is ignored. A missing node or attribute leaves DeviceName empty, so the
    // check below fails as "Name"; a missing node has already shown message 203.
    ReadNodeAttribute(DEVICE_ITEM, "Name", &m_param.DeviceName, m_root);
    if (m_param.DeviceName.IsEmpty() || CountCharacters(m_param.DeviceName) > MAX_DEVICE_NAME ||
        !IsSafeFileName(m_param.DeviceName))
        return Invalid("Name");

    CString strProjectPath;
    ReadNodeAttribute("General", "ProjectRelatedPath", &strProjectPath, m_root);
    if (strProjectPath.IsEmpty())
        return Invalid("ProjectRelatedPath");
    // Converted first, so the folder test and the join below use the host form.
    m_param.ProjectRelatedPath = AfxFromStoredPath(strProjectPath);
    // The default save folder is the project folder itself; a valid relative value in the list
    // replaces it.
    m_param.ProjectFilesRelatedSaveDir = m_param.ProjectRelatedPath;
    // The host's project exists before the tool runs; the tool never makes it.
    if (!CFolderCopy::IsFolder(m_param.ProjectRelatedPath))
        return Invalid("ProjectRelatedPath");

    pugi::xml_node list;
    if (SelectNode(PARAMETER_LIST, &list, m_root))
        return FALSE;
    // Non-element children and items without a Name are skipped. A later item with the same name
    // overwrites the earlier value.
    for (pugi::xml_node item : list.children()) {
        CString strName;
        if (item.type() != pugi::node_element || ReadAttribute("Name", &strName, item, "ParameterItem"))
            continue;
        if (strName == "ProjectFilesRelatedSaveDir") {
            CString strValue;
            // An item without a Value keeps the default save folder.
            if (ReadAttribute("Value", &strValue, item, strName))
                continue;
            if (strValue.IsEmpty() || !IsInsideRelativePath(strValue))
                return Invalid("ProjectFilesRelatedSaveDir");
            // For example, "/p" and "save" become "/p/save", and "/p/" and "save" become "/p/save"
            // as well.
            CString strJoined = m_param.ProjectRelatedPath;
            if (!strJoined.IsEmpty() && strJoined[strJoined.GetLength() - 1] != '/')
                strJoined += "/";
            strJoined += AfxFromStoredPath(strValue);
            strJoined.Replace("//", "/");
            // Each save empties it: links resolved, it must stay inside the project.
            if (!CFolderCopy::IsInsideFolder(strJoined, m_param.ProjectRelatedPath))
                return Invalid("ProjectFilesRelatedSaveDir");
            m_param.ProjectFilesRelatedSaveDir = strJoined;
            continue;
        }
        for (const ST_FIELD& field : kFields) {
            if (strName == field.pszName) {
                // A missing Value leaves the member as it was, so the root-string defaults
                // survive.
                ReadAttribute("Value", &(m_param.*field.pField), item, strName);
                break;
            }
        }
    }

    struct ST_CHECK
    {
        const char* pszName;
        // Holds references to members of m_param, which are read only inside this function.
        const CString& strValue;
        DWORD dwMax; // 0: only not empty
    };
    const ST_CHECK kChecks[] = {
        {"strProjectOpeningMode", m_param.ProjectOpeningMode, 0},
        {"PLC_PlateformFamily", m_param.PLC_PlateformFamily, 0},
        {"ProjectTimeStamp", m_param.ProjectTimeStamp, 0},
        {"NbMaxPacketPerSecond", m_param.NbMaxPacketPerSecond, 20000},
        {"OutputDataWordStartIndex", m_param.OutputDataWordStartIndex, 65535},
        {"OutputDataWordRootString", m_param.OutputDataWordRootString, 0},
        {"OutputDataMaxSizeinByte", m_param.OutputDataMaxSizeinByte, 4000},
        {"InputDataWordStartIndex", m_param.InputDataWordStartIndex, 65535},
        {"InputDataWordRootString", m_param.InputDataWordRootString, 0},
        {"InputDataMaxSizeinByte", m_param.InputDataMaxSizeinByte, 4000},
        {"PLC_Alignment", m_param.PLC_Alignment, 0},
        {"ProjectExistanceSemaphoreName", m_param.ProjectExistanceSemaphoreName, 0},
        {"ProjectUniqueID", m_param.ProjectUniqueID, 0},
    };
    for (const ST_CHECK& check : kChecks) {
        DWORD dwValue = 0;
        // For example, NbMaxPacketPerSecond "20000" passes, while "20001", "abc" and "" fail. A
        // zero maximum only needs the text to be non-empty.
        bool bOk = check.dwMax == 0 ? !check.strValue.IsEmpty()
                                    : ReadULong(check.strValue, &dwValue) && dwValue <= check.dwMax;
        if (!bOk)
            return Invalid(check.pszName);
    }
    // It names the tool's folder of the project, with the device name.
    if (!IsSafeFileName(m_param.ProjectUniqueID))
        return Invalid("ProjectUniqueID");
    return TRUE;
}
