/*
 * Brings EDS files into the library folder and keeps the library catalogue in step with them.
 * ImportEdsFile analyses a file into a copy of the library's template tree, names it from its
 * vendor, type, code and revisions, and checks that name against the batch and the catalogue,
 * asking through AskInsert where a revision clashes. It then copies the file in and collects
 * catalogue edits in m_changes. With m_strStaging empty, the copy goes straight in through
 * PlaceIntoLibrary and the catalogue is edited at once; otherwise files wait in the staging folder
 * for MoveIntoLibrary, and the edits wait for ApplyCatalogChanges. RebuildCatalog reimports the
 * library's own files in place, while NoteImport, ForgetImport and CleanUnfinishedImport keep a
 * note file so that a later start can report a run that was cut short.
 */
#include "user/EdsLibraryImport.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserResource.h"

#include "platform/DiskFull.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/NewFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveTransaction.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One handler is shared by every instance; when it is empty, AskInsert falls back to a message
// box.
CEdsLibraryImport::AskDialog& AskHandler()
{
    static CEdsLibraryImport::AskDialog s_fnAsk;
    return s_fnAsk;
}

// Gives empty text for a null group, a missing path, or a path that names a group.
CString GetText(CAppParamGroup* pGroup, const char* pszPath)
{
    CString str;
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszPath) : nullptr;
    if (pParam != nullptr && pParam->GetGroup() == nullptr)
        pParam->GetValue(str);
    return str;
}

BOOL GetNumber(CAppParamGroup* pGroup, const char* pszPath, DWORD& dwValue)
{
    // The value is zeroed first, so every FALSE leaves 0; a value that throws on conversion also
    // gives FALSE.
    dwValue = 0;
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszPath) : nullptr;
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return FALSE;
    try {
        pParam->GetValue(dwValue);
    } catch (...) {
        dwValue = 0;
        return FALSE;
    }
    return TRUE;
}

int GetOption(CAppParamGroup* pOptions, const char* pszKey)
{
    int nValue = 0;
    // Gives 0 when there are no options.
    if (pOptions != nullptr)
        pOptions->GetValue(pszKey, nValue);
    return nValue;
}

void SetOption(CAppParamGroup* pOptions, const char* pszKey, int nValue)
{
    // pOptions must not be null; a missing key gets a new value node before it is set.
    if (pOptions->_GetAt(pszKey) == nullptr)
        pOptions->SetAt(pszKey, new CAppParamValue(pszKey));
    pOptions->SetValue(pszKey, static_cast<long>(nValue));
}

CString RevisionSuffix(DWORD dwMajor, DWORD dwMinor)
{
    return CheckedFormat(LoadUserString(IDS_LIB_REVISION_SUFFIX), static_cast<int>(dwMajor), static_cast<int>(dwMinor));
}

CString Attribute(XML_ELEMENT* pEntry, const char* pszName, size_t nMax, BOOL* pbPresent = nullptr)
{
    // One byte past nMax holds the terminator, so up to nMax characters are read.
    std::unique_ptr<char[]> buffer(new char[nMax + 1]);
    const BOOL bPresent = XmlGetAttribute(pEntry, "", pszName, buffer.get(), nMax + 1, "") == XML_OK;
    if (pbPresent != nullptr)
        *pbPresent = bPresent;
    // Gives empty text for an absent attribute; pbPresent tells that case apart from an attribute
    // that is present but empty.
    return bPresent ? CString(buffer.get()) : CString();
}

// A copy that failed: a full disk is named with the file it struck.
CString CopyError(const CString& strFrom, const CString& strTo, const CDiskFullWatch& diskFull)
{
    if (diskFull.IsDiskFull())
        return CheckedFormat(LoadUserString(IDS_LIB_COPY_DISK_FULL), strFrom, strTo, diskFull.GetPlace().c_str());
    return CheckedFormat(LoadUserString(IDS_LIB_COPY_FAILED), strFrom, strTo);
}

} // namespace

CEdsLibraryImport::AskDialog CEdsLibraryImport::SetAskDialog(AskDialog fnAsk)
{
    // The old handler is handed back so a caller can restore it later; passing an empty handler
    // brings back the message box.
    AskDialog previous = std::move(AskHandler());
    AskHandler() = std::move(fnAsk);
    return previous;
}

CEdsLibraryImport::CEdsLibraryImport(CAppParamGroup* pVendorList, CAppParamGroup* pTypeList, CAppParamGroup* pOptions)
    : m_pVendorList(pVendorList)
    , m_pTypeList(pTypeList)
    , m_pOptions(pOptions)
{
}

BOOL CEdsLibraryImport::GetVendorName(CString& strName, DWORD dwVendor) const
{
    CString strKey;
    // Vendor 1 is looked up as VENDOR_1.
    strKey.Format("VENDOR_%d", static_cast<int>(dwVendor));
    return m_pVendorList != nullptr && m_pVendorList->GetValue(strKey, strName);
}

BOOL CEdsLibraryImport::GetTypeName(CString& strName, DWORD dwType) const
{
    CString strKey;
    // The key uses hex with at least two digits: type 12 becomes TYPE_0x0C, and type 0x123 becomes
    // TYPE_0x123.
    strKey.Format("TYPE_0x%02X", static_cast<unsigned>(dwType));
    return m_pTypeList != nullptr && m_pTypeList->GetValue(strKey, strName);
}

int CEdsLibraryImport::ImportEdsFile(const std::vector<CAppParamGroup*>* pBatch, const CString& strPath,
    CAnalyzeEDS* pAnalyzer, CString& strError, BYTE& byStatus, CAppParamGroup*& pNode)
{
    // Per-call state is cleared so nothing from an earlier file leaks into this file's status or
    // catalogue changes.
    m_bReplaced = FALSE;
    m_strTakenOver.Empty();
    m_changes = ST_CATALOG_CHANGES();
    // Every return of 0 leaves pNode null. Every return after pNode is set is 1, with the outcome
    // in byStatus and the tree left to the caller, as RebuildCatalog frees it.
    pNode = nullptr;
    const std::string path = strPath.GetString();
    const size_t nSlash = path.find_last_of("/\\");
    // The file's own name is the part after the last slash or backslash; it is used in messages
    // and in the in-place check.
    const CString strOwnName = nSlash == std::string::npos ? strPath : CString(path.substr(nSlash + 1).c_str());
    if (strPath.IsEmpty()) {
        AfxMessageBox(LoadUserString(IDS_LIB_NO_EDS_FILE));
        return 0;
    }
    if (::access(strPath.GetString(), R_OK) != 0) {
        AfxMessageBox(CheckedFormat(LoadUserString(IDS_LIB_CANNOT_OPEN), strOwnName));
        return 0;
    }
    CAppParamGroup* pRoot = GetEdsServices().pLibraryRoot;
    CAppParam* pTemplate = pRoot != nullptr ? pRoot->_GetAt(KEY_ETHERNETIP_EDS) : nullptr;
    // A missing template, a template that is not a group, or a missing analyser ends the call
    // silently with 0.
    if (pTemplate == nullptr || pTemplate->GetGroup() == nullptr || pAnalyzer == nullptr)
        return 0;
    // The analysis fills a copy, so the shared template stays untouched.
    CAppParam* pCopy = CopyParamTree(pTemplate);
    if (pCopy == nullptr || pCopy->GetGroup() == nullptr) {
        delete pCopy;
        return 0;
    }
    pNode = pCopy->GetGroup();

    BOOL bWarning = FALSE;
    // On failure, the error text falls back to the generic bad-format text, and the tree is still
    // handed to the caller.
    if (!pAnalyzer->Run(strPath, pNode, &bWarning)) {
        strError = pAnalyzer->GetErrorText();
        if (strError.IsEmpty())
            strError = LoadUserString(IDS_EDS_BAD_FORMAT_FILE);
        byStatus = EN_ANALYSIS_FAILED;
        return 1;
    }
    strError.Empty();
    // A missing number stays 0, and each number is cast to the width of its field in the name: a
    // vendor of 0x12345 becomes 0x2345.
    DWORD dwVendor = 0, dwType = 0, dwCode = 0, dwMajor = 0, dwMinor = 0;
    GetNumber(pNode, EDS_DEVICE_VENDCODE, dwVendor);
    GetNumber(pNode, EDS_DEVICE_PRODTYPE, dwType);
    GetNumber(pNode, EDS_DEVICE_PRODCODE, dwCode);
    GetNumber(pNode, EDS_DEVICE_MAJREV, dwMajor);
    GetNumber(pNode, EDS_DEVICE_MINREV, dwMinor);
    const CString strName = MakeCatalogFileName(static_cast<uint16_t>(dwVendor), static_cast<uint16_t>(dwType),
        static_cast<uint16_t>(dwCode), static_cast<uint8_t>(dwMajor), static_cast<uint8_t>(dwMinor))
                                .c_str();
    SetNodeText(pNode, KEY_INF_FILE_NAME, strName);
    m_changes.strNewName = strName;
    // In-place mode accepts only a file that is already named for its own content.
    if (m_bInPlaceOnly && strName != strOwnName) {
        byStatus = EN_ANALYSIS_FAILED;
        return 1;
    }

    // CheckDuplicate may ask the user; FALSE means the clash was refused.
    if (!CheckDuplicate(pBatch, pNode)) {
        byStatus = EN_DUPLICATE;
        strError = LoadUserString(IDS_LIB_DUPLICATE);
        return 1;
    }
    const CString strDestination = GetEdsServices().strEdsLibraryPath + strName;
    // A source that already sits at its library place is not copied onto itself.
    if (strDestination != strPath && !CopyIntoLibrary(strPath, strName, strError)) {
        byStatus = EN_ANALYSIS_FAILED;
        return 1;
    }
    // The accepted revision takes the catalogued name's one entry over.
    m_changes.strTakenOver = m_strTakenOver;
    // Only a direct run removes the entry now; a staged run leaves the removal to
    // ApplyCatalogChanges through m_changes.strTakenOver.
    if (!m_strTakenOver.IsEmpty() && m_strStaging.IsEmpty())
        GetLibraryCatalog().RemoveFileFromCatalog(m_strTakenOver.GetString());

    CString strText;
    if (pNode->_GetAt(EDS_DEVICE_VENDCODE) != nullptr && GetVendorName(strText, dwVendor))
        SetNodeText(pNode, EDS_DEVICE_VENDNAME, strText);
    // A type with no list entry keeps the file's own type text unless that text is blank, in which
    // case the unknown-type text with the number fills it.
    if (pNode->_GetAt(EDS_DEVICE_PRODTYPE) != nullptr) {
        if (GetTypeName(strText, dwType)) {
            SetNodeText(pNode, EDS_DEVICE_PRODTYPESTR, strText);
        } else {
            CString strOwn = GetText(pNode, EDS_DEVICE_PRODTYPESTR);
            if (strOwn.Trim().IsEmpty())
                SetNodeText(pNode, EDS_DEVICE_PRODTYPESTR,
                    CheckedFormat(LoadUserString(IDS_LIB_UNKNOWN_TYPE), static_cast<int>(dwType)));
        }
    }
    // Copied over a catalogued file: its one entry describes the file the library now holds.
    if (m_bReplaced && m_strStaging.IsEmpty())
        RefreshCatalogEntry(pNode);
    // Replaced takes precedence over warnings, which take precedence over a plain import.
    byStatus = m_bReplaced ? EN_REPLACED : bWarning ? EN_WARNINGS : EN_IMPORTED;
    return 1;
}

// Returns how many entries were added, and 0 when the analyser cannot start.
int CEdsLibraryImport::RebuildCatalog(const CString& strCatalogue, int32_t nChoice)
{
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FAST))
        return 0;
    // Only files under a catalogue name are the library's own (not the ".bak" of a replaced
    // revision, nor a ".part" left by a cut copy); in name order, as an import would list them.
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(GetEdsServices().strEdsLibraryPath.GetString(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        uint16_t wVendor = 0, wType = 0, wCode = 0;
        uint8_t byMajor = 0, byMinor = 0;
        std::error_code ecType;
        if (it->is_regular_file(ecType) &&
            ParseCatalogFileName(strName, wVendor, wType, wCode, byMajor, byMinor) &&
            MakeCatalogFileName(wVendor, wType, wCode, byMajor, byMinor) == strName)
            files.push_back(it->path().string());
    }
    // Full paths are sorted as strings, which orders the files by name within the one folder.
    std::sort(files.begin(), files.end());
    // The flag stays set for the whole loop, so ImportEdsFile rejects files whose content names
    // another file.
    m_bInPlaceOnly = TRUE;
    int nEntries = 0;
    for (const std::string& strFile : files) {
        CString strError;
        BYTE byStatus = 0;
        CAppParamGroup* pNode = nullptr;
        // No batch is passed, so duplicates are checked only against the catalogue.
        const int nStarted = ImportEdsFile(nullptr, strFile.c_str(), &analyzer, strError, byStatus, pNode);
        // The tree is freed on every path, including skipped files.
        std::unique_ptr<CAppParamGroup> pHold(pNode);
        // Replaced files are not added again, since ImportEdsFile refreshed their entry when no
        // staging folder is set.
        if (nStarted == 0 || byStatus == EN_ANALYSIS_FAILED || byStatus == EN_DUPLICATE || byStatus == EN_REPLACED)
            continue;
        ST_CATALOG_ENTRY entry;
        if (MakeCatalogEntry(pNode, entry) && GetLibraryCatalog().AddEntry(entry))
            ++nEntries;
    }
    m_bInPlaceOnly = FALSE;
    // The catalogue is saved even when no entry was added.
    GetLibraryCatalog().Save(strCatalogue.GetString(), nChoice);
    return nEntries;
}

BOOL CEdsLibraryImport::CopyIntoLibrary(const CString& strSource, const CString& strName, CString& strError)
{
    // With no staging folder, the file goes straight into the library.
    if (m_strStaging.IsEmpty())
        return PlaceIntoLibrary(strSource, strName, strError);
    std::error_code ec;
    // Errors while making the folder are ignored; only the copy's result decides the outcome.
    fs::create_directories(m_strStaging.GetString(), ec);
    // The staging path is joined without a separator, so it must end with one.
    const fs::path destination = (m_strStaging + strName).GetString();
    CDiskFullWatch diskFull;
    if (!tarvic::CopyToNewFile(strSource.GetString(), destination.string())) {
        // CopyError names a full disk when diskFull saw one.
        strError = CopyError(strSource, destination.string().c_str(), diskFull);
        return FALSE;
    }
    return TRUE;
}

BOOL CEdsLibraryImport::PlaceIntoLibrary(const CString& strSource, const CString& strName, CString& strError)
{
    const fs::path destination = (GetEdsServices().strEdsLibraryPath + strName).GetString();
    const fs::path backup = destination.string() + ".bak";
    const fs::path partial = destination.string() + ".part";
    std::error_code ec;
    CDiskFullWatch diskFull;
    // Written beside, then put in place: a failed copy leaves the library file as it was.
    // Both copies are made new, so a link planted under their names is never written through.
    if (!tarvic::CopyToNewFile(strSource.GetString(), partial.string())) {
        strError = CopyError(strSource, destination.string().c_str(), diskFull);
        return FALSE;
    }
    // A catalogued file that another revision replaces is kept aside.
    if (fs::exists(destination, ec) && (FindCatalogEntry(strName, 0) != nullptr || FindCatalogEntry(strName, 1) != nullptr) &&
        !tarvic::CopyToNewFile(destination.string(), backup.string())) {
        // The partial copy is removed, so no .part file is left when the backup fails.
        fs::remove(partial, ec);
        strError = CopyError(destination.string().c_str(), backup.string().c_str(), diskFull);
        return FALSE;
    }
    // The rename puts the new copy under the destination's name in one step; on failure, the .part
    // file is removed and the plain copy-failed text is given.
    fs::rename(partial, destination, ec);
    if (ec) {
        fs::remove(partial, ec);
        strError = CheckedFormat(LoadUserString(IDS_LIB_COPY_FAILED), strSource, destination.string().c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CEdsLibraryImport::MoveIntoLibrary(const CString& strStaged, const CString& strName, CString& strError)
{
    const std::string strDestination = (GetEdsServices().strEdsLibraryPath + strName).GetString();
    CDiskFullWatch diskFull;
    // lstat does not follow links, so only a regular, catalogued file at the destination itself is
    // backed up; a link there gets no backup.
    struct stat st {};
    if (::lstat(strDestination.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (FindCatalogEntry(strName, 0) != nullptr || FindCatalogEntry(strName, 1) != nullptr)) {
        // The catalogued file another revision replaces stays as "<name>.bak": a second name of it made
        // under a temporary's name (a start removes one a kill left), then put in place as a save's file.
        const std::string strBackup = strDestination + ".bak";
        std::string strTemp;
        bool bMade = false;
        // Up to 100 temporary names are tried, each carrying the process ID and a counter: pid
        // 4242 and n 0 give "<name>.bak" + TEMP_FILE_MARK + "-link4242-0".
        for (int n = 0; n < 100 && !bMade; ++n) {
            strTemp = strBackup + TEMP_FILE_MARK + "-link" + std::to_string(::getpid()) + "-" + std::to_string(n);
            // A test hook may inject an error in place of the link call.
            int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Link, strTemp);
            if (!nErr && ::link(strDestination.c_str(), strTemp.c_str()) != 0)
                nErr = errno;
            // A taken name moves on to the next counter; any other link error falls back to a
            // copy, and a failed copy ends the attempts.
            if (nErr == EEXIST)
                continue;
            // A folder without links gets a copy.
            bMade = nErr == 0 || tarvic::CopyToNewFile(strDestination, strTemp);
            if (!bMade)
                break;
        }
        // When all names are taken or the backup cannot be put in place, the destination is left
        // untouched and the backup path is reported.
        if (!bMade || !tarvic::PutTempInPlace(strTemp, strBackup)) {
            strError = CopyError(strDestination.c_str(), strBackup.c_str(), diskFull);
            return FALSE;
        }
    }
    // The staged file then takes the destination's name.
    if (!tarvic::PutTempInPlace(strStaged.GetString(), strDestination)) {
        strError = CopyError(strStaged, strDestination.c_str(), diskFull);
        return FALSE;
    }
    return TRUE;
}

BOOL CEdsLibraryImport::NoteImport(const std::vector<CString>& names, BOOL bFinished)
{
    // The finished mark, when bFinished is set, goes on the first line, followed by one name per
    // line.
    std::string strText = bFinished ? std::string(IMPORT_NOTE_FINISHED) + "\n" : std::string();
    for (const CString& strName : names)
        strText += std::string(strName.GetString()) + "\n";
    const std::string strNote = std::string(GetEdsServices().strEdsLibraryPath.GetString()) + IMPORT_NOTE_NAME;
    std::string strTemp;
    // The text is written to a temporary file beside the note and synced before taking the note's
    // name; a failed write or close removes the temporary file and returns FALSE.
    const int fd = tarvic::CreateTempBeside(strNote, strTemp);
    if (fd < 0)
        return FALSE;
    const bool bWritten = tarvic::WriteAllBytes(fd, strText.data(), strText.size(), strTemp) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !bWritten) {
        ::unlink(strTemp.c_str());
        return FALSE;
    }
    return tarvic::PutTempInPlace(strTemp, strNote) ? TRUE : FALSE;
}

void CEdsLibraryImport::ForgetImport()
{
    std::error_code ec;
    // Errors are ignored, so a missing note is not a problem.
    fs::remove(std::string(GetEdsServices().strEdsLibraryPath.GetString()) + IMPORT_NOTE_NAME, ec);
}

namespace {

// The catalogue name a file's name is, or starts with before the mark; empty otherwise.
std::string CatalogueNameOf(const std::string& strName, const std::string& strMark = {})
{
    // With mark ".part", "N.part" gives N when N parses and rebuilding it from its numbers gives
    // exactly N; a name no longer than the mark, or one not ending in it, gives empty.
    if (strName.size() <= strMark.size() || strName.compare(strName.size() - strMark.size(), strMark.size(), strMark) != 0)
        return std::string();
    const std::string strBase = strName.substr(0, strName.size() - strMark.size());
    uint16_t wVendor = 0, wType = 0, wCode = 0;
    uint8_t byMajor = 0, byMinor = 0;
    return ParseCatalogFileName(strBase, wVendor, wType, wCode, byMajor, byMinor) &&
                   MakeCatalogFileName(wVendor, wType, wCode, byMajor, byMinor) == strBase
               ? strBase
               : std::string();
}

// Names for a message: the first ones, and how many more.
CString ListNames(const std::vector<std::string>& names)
{
    // For example, 25 names show the first 20, separated by commas, followed by the more-names
    // text with 5.
    constexpr size_t kShown = 20;
    CString strList;
    for (size_t i = 0; i < names.size() && i < kShown; ++i)
        strList += CString(i == 0 ? "" : ", ") + names[i].c_str();
    if (names.size() > kShown)
        strList += CheckedFormat(LoadUserString(IDS_LIB_IMPORT_MORE_NAMES), static_cast<int>(names.size() - kShown));
    return strList;
}

} // namespace

CString CEdsLibraryImport::CleanUnfinishedImport(int* pnLevel)
{
    // Each message sets its level through told; level 1 is preset, so returns without a message
    // leave 1.
    const auto told = [pnLevel](const CString& strText, int nLevel) {
        if (pnLevel != nullptr)
            *pnLevel = nLevel;
        return strText;
    };
    told(CString(), 1);
    const std::string strLibrary = GetEdsServices().strEdsLibraryPath.GetString();
    // An unset library path gives no message.
    if (strLibrary.empty())
        return CString();
    std::error_code ec;
    const std::string strStaging = strLibrary + STAGING_FOLDER_NAME;
    // While the save journal exists, nothing is cleaned; a level-0 message is given only when an
    // import note also exists.
    const std::string strNote = strLibrary + IMPORT_NOTE_NAME;
    // A save of the library the start could not finish nor undo: its files stay for the next start's try.
    if (fs::exists(fs::symlink_status(strLibrary + SAVE_JOURNAL_NAME, ec)))
        return fs::exists(fs::symlink_status(strNote, ec))
                   ? told(CheckedFormat(LoadUserString(IDS_LIB_IMPORT_NOT_RECOVERED), strLibrary.c_str(),
                                        (strLibrary + SAVE_JOURNAL_NAME).c_str()),
                          0)
                   : CString();
    // The copies a run had staged and not placed.
    std::vector<std::string> staged;
    // Only names that round-trip as catalogue names are listed; the whole staging folder is
    // removed afterwards either way.
    for (fs::directory_iterator it(strStaging, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ecType;
        const std::string strName = it->path().filename().string();
        if (it->is_regular_file(ecType) && !CatalogueNameOf(strName).empty())
            staged.push_back(strName);
    }
    std::sort(staged.begin(), staged.end());
    fs::remove_all(strStaging, ec);
    // A copy cut short under the name PlaceIntoLibrary gives it: the file it was for is whole or absent.
    std::vector<fs::path> partial;
    for (fs::directory_iterator it(strLibrary, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ecType;
        if (!it->is_directory(ecType) && !CatalogueNameOf(it->path().filename().string(), ".part").empty())
            partial.push_back(it->path());
    }
    for (const fs::path& path : partial)
        fs::remove(path, ec);

    std::string strText;
    const BOOL bRead = ReadRegularFile(strNote.c_str(), strText, MAX_SETTINGS_FILE_SIZE);
    // Only a missing note counts as no note; any other read failure skips the parsing below, so
    // the staged names stand in for noted ones.
    if (!bRead && errno == ENOENT) {
        // Cut before its note: nothing of the run reached the library.
        if (staged.empty())
            return CString();
        return told(CheckedFormat(LoadUserString(IDS_LIB_IMPORT_UNDONE), ListNames(staged), strLibrary.c_str()), 1);
    }
    // The note is deleted here, whatever its lines turn out to hold.
    ForgetImport();
    bool bFinished = false;
    std::vector<std::string> noted;
    std::vector<std::string> uncatalogued;
    size_t nStart = 0;
    // A last line without a newline is still read.
    while (bRead && nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strName = strText.substr(nStart, nEnd - nStart);
        // The mark opens the note or is none.
        if (nStart == 0 && strName == IMPORT_NOTE_FINISHED)
            bFinished = true;
        nStart = nEnd + 1;
        // The mark line is passed over while no name has been taken yet; a name that is not bare,
        // or that repeats, is skipped.
        if (bFinished && noted.empty() && strName == IMPORT_NOTE_FINISHED)
            continue;
        if (!CEdsCatalog::IsBareFileName(strName) || std::find(noted.begin(), noted.end(), strName) != noted.end())
            continue;
        noted.push_back(strName);
        std::error_code ecFile;
        // symlink_status keeps links from counting; a regular file that neither catalogue lookup
        // knows is treated as uncatalogued.
        if (fs::is_regular_file(fs::symlink_status(strLibrary + strName, ecFile)) &&
            FindCatalogEntry(strName.c_str(), 0) == nullptr && FindCatalogEntry(strName.c_str(), 1) == nullptr)
            uncatalogued.push_back(strName);
    }
    // An empty note falls back to the staged names.
    if (noted.empty())
        noted = staged;
    if (noted.empty())
        return CString();
    // A finished run is reported at level 2; uncatalogued or undone runs are reported at level 1.
    if (bFinished)
        return told(CheckedFormat(LoadUserString(IDS_LIB_IMPORT_FINISHED), ListNames(noted), strLibrary.c_str()), 2);
    // An earlier version placed files before its catalogue without a save around them.
    if (!uncatalogued.empty())
        return told(CheckedFormat(LoadUserString(IDS_LIB_IMPORT_UNFINISHED), ListNames(uncatalogued), strLibrary.c_str()), 1);
    return told(CheckedFormat(LoadUserString(IDS_LIB_IMPORT_UNDONE), ListNames(noted), strLibrary.c_str()), 1);
}

void CEdsLibraryImport::ApplyCatalogChanges(const ST_CATALOG_CHANGES& changes)
{
    // Revision suffixes are applied first, across both sections, by exact FileName comparison;
    // then the taken-over name's entry is removed.
    XML_ELEMENT* pDocument = GetLibraryCatalog().GetDocument();
    if (pDocument != nullptr) {
        for (const CString& strRevised : changes.revised) {
            for (const char* pszSection : {"List_EDS\\Module", "List_EDS\\Chassis"}) {
                for (XML_ELEMENT* pEntry = XmlGetFirstChild(pDocument, pszSection); pEntry != nullptr;
                     pEntry = XmlGetNextSibling(pEntry)) {
                    BOOL bHasName = FALSE;
                    if (Attribute(pEntry, "FileName", 255, &bHasName) == strRevised && bHasName)
                        AddRevisionToCatalogEntry(strRevised, changes.strNewName, pEntry);
                }
            }
        }
    }
    if (!changes.strTakenOver.IsEmpty())
        GetLibraryCatalog().RemoveFileFromCatalog(changes.strTakenOver.GetString());
}

void CEdsLibraryImport::RefreshCatalogEntry(CAppParamGroup* pNode)
{
    ST_CATALOG_ENTRY entry;
    // Nothing changes when there is no catalogue or the tree yields no entry; otherwise the new
    // name's old entry is removed before the fresh entry is added.
    if (GetLibraryCatalog().GetDocument() == nullptr || !MakeCatalogEntry(pNode, entry))
        return;
    GetLibraryCatalog().RemoveFileFromCatalog(m_changes.strNewName.GetString());
    GetLibraryCatalog().AddEntry(entry);
}

CString CEdsLibraryImport::DescribeReplacement(const ST_CATALOG_CHANGES& changes, CAppParamGroup* pNode)
{
    // Gives empty text unless a product was replaced and a tree is given.
    if (changes.strReplacedProduct.IsEmpty() || pNode == nullptr)
        return CString();
    return CheckedFormat(LoadUserString(IDS_LIB_NOW_HOLDS), GetText(pNode, EDS_DEVICE_PRODNAME), changes.strNewName,
        changes.strReplacedProduct);
}

BOOL CEdsLibraryImport::CheckDuplicate(const std::vector<CAppParamGroup*>* pBatch, CAppParamGroup* pNode)
{
    const CString strName = GetText(pNode, KEY_INF_FILE_NAME);
    const CString strRevision = GetText(pNode, EDS_FILE_REVISION);
    // The batch scan stops at the first null slot and skips the node itself.
    if (pBatch != nullptr) {
        for (size_t i = 0; i < pBatch->size(); ++i) {
            CAppParamGroup* pOther = (*pBatch)[i];
            if (pOther == nullptr)
                break;
            if (pOther == pNode)
                continue;
            const CString strOther = GetText(pOther, KEY_INF_FILE_NAME);
            // Names match ignoring case. Outside silent mode, a refusal makes the file a
            // duplicate; an acceptance returns at once, without checking the catalogue.
            if (strOther.CompareNoCase(strName) == 0) {
                const CString strProduct = GetText(pOther, EDS_DEVICE_PRODNAME);
                if (!m_bSilent && !AskInsert(strRevision, GetText(pOther, EDS_FILE_REVISION), strProduct))
                    return FALSE;
                // The batch's earlier file of that name goes: one library file, one entry.
                m_changes.strReplacedProduct = strProduct;
                m_changes.nReplacedInBatch = static_cast<int>(i);
                return TRUE;
            }
            // Files with different names still get revision suffixes on both nodes when one is
            // another revision of the other.
            AddRevisionToName(strOther, strName, pNode);
            AddRevisionToName(strOther, strName, pOther);
        }
    }
    // Module entries are checked before chassis entries, and the first refusal stops the check.
    if (!CheckCatalogSection("List_EDS\\Module", strRevision, strName, pNode))
        return FALSE;
    return CheckCatalogSection("List_EDS\\Chassis", strRevision, strName, pNode);
}

BOOL CEdsLibraryImport::CheckCatalogSection(const char* pszSection, const CString& strRevision, const CString& strName,
    CAppParamGroup* pNode)
{
    XML_ELEMENT* pDocument = GetLibraryCatalog().GetDocument();
    // Without a catalogue document, every file is accepted.
    if (pDocument == nullptr)
        return TRUE;
    for (XML_ELEMENT* pEntry = XmlGetFirstChild(pDocument, pszSection); pEntry != nullptr;
         pEntry = XmlGetNextSibling(pEntry)) {
        BOOL bHasName = FALSE;
        const CString strEntryName = Attribute(pEntry, "FileName", 255, &bHasName);
        if (!bHasName)
            continue;
        if (strEntryName.CompareNoCase(strName) == 0) {
            BOOL bHasRevision = FALSE;
            BOOL bHasProduct = FALSE;
            const CString strOldRevision = Attribute(pEntry, "Revision", 255, &bHasRevision);
            const CString strProduct = Attribute(pEntry, "ProdName", 800, &bHasProduct);
            BOOL bAccept = TRUE;
            // An entry lacking its revision or product is taken over without asking.
            if (!bHasRevision || !bHasProduct) {
                bAccept = TRUE;
            } else if (m_bSilent) {
                m_bReplaced = TRUE;
                m_changes.strReplacedProduct = strProduct;
                return TRUE;
            } else {
                bAccept = AskInsert(strRevision, strOldRevision, strProduct);
            }
            // An accepted clash names the entry that is to be taken over.
            if (bAccept) {
                m_strTakenOver = strEntryName;
                m_changes.strReplacedProduct = strProduct;
            }
            return bAccept;
        }
        // Every other entry may add a revision suffix to this node and to the entry itself; when
        // staging, the entry is listed for ApplyCatalogChanges instead.
        AddRevisionToName(strEntryName, strName, pNode);
        // A staged run changes the catalogue only for the files it keeps.
        if (m_strStaging.IsEmpty())
            AddRevisionToCatalogEntry(strEntryName, strName, pEntry);
        else
            m_changes.revised.push_back(strEntryName);
    }
    return TRUE;
}

BOOL CEdsLibraryImport::AskInsert(CString strNewRevision, CString strOldRevision, const CString& strProductName)
{
    strNewRevision.Trim();
    strOldRevision.Trim();
    // With no options, the file is always accepted without asking.
    if (m_pOptions == nullptr)
        return TRUE;
    const BOOL bSame = strNewRevision == strOldRevision;
    const char* pszDontAsk = bSame ? "DISPLAY_NOT_INSERTED" : "DISPLAY_ASK_INSERT";
    // A set don't-ask option skips the dialog: an identical revision is refused, and a different
    // one follows the stored STORE_INSERT answer.
    if (GetOption(m_pOptions, pszDontAsk) != 0)
        return bSame ? FALSE : GetOption(m_pOptions, "STORE_INSERT") != 0;
    const CString strMessage = CheckedFormat(LoadUserString(bSame ? IDS_LIB_ASK_SAME : IDS_LIB_ASK_REVISION), strProductName);
    BOOL bDoNotAsk = FALSE;
    int nAnswer = IDCANCEL;
    if (AskHandler()) {
        nAnswer = AskHandler()(bSame, strMessage, bDoNotAsk);
    } else {
        nAnswer = AfxMessageBox(strMessage, bSame ? MB_OK : MB_YESNO | MB_ICONQUESTION);
        // The message box has no don't-ask choice, so that option is reset to 0 afterwards; Yes
        // counts as OK.
        nAnswer = nAnswer == IDYES ? IDOK : nAnswer;
    }
    SetOption(m_pOptions, pszDontAsk, bDoNotAsk ? 1 : 0);
    // An identical revision is refused whatever the answer.
    if (bSame)
        return FALSE;
    // The answer is stored for later runs where asking is switched off.
    SetOption(m_pOptions, "STORE_INSERT", nAnswer == IDOK ? 1 : 0);
    return nAnswer == IDOK;
}

BOOL CEdsLibraryImport::IsOtherRevision(const CString& strName, const CString& strNewName, const CString& strProductName)
{
    // Another revision means the old name's first 12 characters open the new name, so a name under
    // 12 characters never matches, and the product name does not yet hold " Revision ".
    return strName.GetLength() >= 12 && strNewName.Find(strName.Left(12)) == 0 && strProductName.Find(" Revision ") < 0;
}

void CEdsLibraryImport::AddRevisionToName(const CString& strName, const CString& strNewName, CAppParamGroup* pNode)
{
    // The node's name serves as the product name; both the node name and PRODNAME receive the
    // suffix.
    const CString strProduct = pNode->GetName(nullptr);
    DWORD dwMajor = 0;
    DWORD dwMinor = 0;
    if (!IsOtherRevision(strName, strNewName, strProduct) || !GetNumber(pNode, EDS_DEVICE_MAJREV, dwMajor) ||
        !GetNumber(pNode, EDS_DEVICE_MINREV, dwMinor))
        return;
    const CString strSuffix = RevisionSuffix(dwMajor, dwMinor);
    pNode->SetName(strProduct + strSuffix);
    SetNodeText(pNode, EDS_DEVICE_PRODNAME, strProduct + strSuffix);
    // The catalog text is read from EDS_DEVICE_CATALOG but written under KEY_INF_CATALOG, and only
    // when it is not blank.
    CString strCatalog = GetText(pNode, EDS_DEVICE_CATALOG);
    if (!strCatalog.Trim().IsEmpty())
        SetNodeText(pNode, KEY_INF_CATALOG, strCatalog + strSuffix);
}

void CEdsLibraryImport::AddRevisionToCatalogEntry(const CString& strName, const CString& strNewName, XML_ELEMENT* pEntry)
{
    const CString strProduct = Attribute(pEntry, "ProdName", 800);
    int32_t nMajor = 0;
    int32_t nMinor = 0;
    // The MajRev and MinRev attributes are both needed, and without either the entry is unchanged;
    // the Catalog attribute gets the suffix only when present.
    if (!IsOtherRevision(strName, strNewName, strProduct) ||
        XmlGetAttributeLong(pEntry, "", "MajRev", &nMajor, 0) != XML_OK ||
        XmlGetAttributeLong(pEntry, "", "MinRev", &nMinor, 0) != XML_OK)
        return;
    const CString strSuffix = RevisionSuffix(static_cast<DWORD>(nMajor), static_cast<DWORD>(nMinor));
    XmlSetAttribute(pEntry, "", "ProdName", (strProduct + strSuffix).GetString());
    BOOL bHasCatalog = FALSE;
    const CString strCatalog = Attribute(pEntry, "Catalog", 800, &bHasCatalog);
    if (bHasCatalog)
        XmlSetAttribute(pEntry, "", "Catalog", (strCatalog + strSuffix).GetString());
}
