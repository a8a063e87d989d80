// One EDS file into the device library: analysed, named by its identity,
// checked against the files of the same batch and the catalogue, copied into
// the library folder and given the tool's own vendor and device-type texts.
// The caller adds the node it gets to the library tree and the catalogue.
#pragma once

#include "platform/String.h"

#include <functional>
#include <vector>

class CAnalyzeEDS;
class CAppParamGroup;
struct XML_ELEMENT;

class CEdsLibraryImport
{
public:
    // Import status.
    enum EN_STATUS : BYTE {
        EN_IMPORTED = 0,
        EN_ANALYSIS_FAILED = 1, // also a file that could not be copied in
        EN_WARNINGS = 2,
        EN_DUPLICATE = 3,
        EN_REPLACED = 4, // silent only: copied over a catalogued file, no new entry needed
    };

    // The duplicate questions until the add-EDS wizard brings its dialogs:
    // bSameRevision picks the dialog; the answer is IDOK or not, and the
    // "do not ask again" box comes back through bDoNotAsk.
    using AskDialog = std::function<int(BOOL bSameRevision, const CString& strMessage, BOOL& bDoNotAsk)>;
    static AskDialog SetAskDialog(AskDialog fnAsk);

    // The vendor and type lists (SYS_CONST\VENDOR_LIST, SYS_CONST\TYPE_LIST of
    // the library's resources) and the display options holding the insertion
    // options; each may be null.
    CEdsLibraryImport(CAppParamGroup* pVendorList = nullptr, CAppParamGroup* pTypeList = nullptr,
        CAppParamGroup* pOptions = nullptr);

    void SetSilent() { m_bSilent = TRUE; }

    // A run that may still be dropped: copies go into this folder (ending "/")
    // and the catalogue is left alone; what the import would have changed
    // there is kept in GetCatalogChanges, for ApplyCatalogChanges once the
    // caller keeps the node and PlaceIntoLibrary has moved its copy in.
    void SetStaging(const CString& strFolder) { m_strStaging = strFolder; }
    struct ST_CATALOG_CHANGES
    {
        CString strNewName;            // the imported file's catalogue name
        std::vector<CString> revised;  // catalogued names that get their revision suffix
        CString strTakenOver;          // a catalogued name whose entry the import takes over
        // The library file this import replaces (one name, one entry): the product it held,
        // and the batch node it came from (-1: a catalogued file, or none).
        CString strReplacedProduct;
        int nReplacedInBatch = -1;
    };
    // What the user is told when the import replaced a file of the same identity: which
    // product the library now holds under that name; empty when nothing was replaced.
    static CString DescribeReplacement(const ST_CATALOG_CHANGES& changes, CAppParamGroup* pNode);
    const ST_CATALOG_CHANGES& GetCatalogChanges() const { return m_changes; }
    static void ApplyCatalogChanges(const ST_CATALOG_CHANGES& changes);
    // Puts the file into the library folder under the name: written beside and
    // renamed in, a catalogued file it replaces kept as "<name>.bak".
    static BOOL PlaceIntoLibrary(const CString& strSource, const CString& strName, CString& strError);
    // Puts a staged copy (in the library folder, so on its disk) into the library by a rename: no
    // second copy, so no more room. A catalogued file it replaces becomes "<name>.bak" (a second name,
    // no copy). Meant inside the Finish's save (a CSaveTransaction journalled in the library folder):
    // every name it changes is put back by a roll-back, or by the next start after a kill.
    static BOOL MoveIntoLibrary(const CString& strStaged, const CString& strName, CString& strError);

    // The folder a wizard's run copies into (in the library folder), removed whole when the run ends.
    static constexpr const char* STAGING_FOLDER_NAME = ".eds-wizard-staging";
    // A Finish notes the names it places in the library folder before its save begins, and inside that
    // save marks the note finished: a save undone (at once, or by the next start after a kill) leaves the
    // note unmarked, a save kept leaves it marked until it is dropped at the end of the Finish.
    static constexpr const char* IMPORT_NOTE_NAME = ".eds-wizard-import";
    static constexpr const char* IMPORT_NOTE_FINISHED = ":finished";
    static BOOL NoteImport(const std::vector<CString>& names, BOOL bFinished = FALSE);
    static void ForgetImport();
    // At the library's load, once a save cut short in the library folder was finished or undone: removes
    // the staging folder and the partial copies ("<name>.part") a cut import left, and returns what the
    // user is told of it (empty: nothing to tell) with its level (0 error, 1 warning, 2 information):
    // the files of an import finished by the start, or the files not added by an import it undid (or
    // cut before it placed anything). Files an earlier version placed without cataloguing them are named.
    // While the library folder still holds a save's journal (its recovery failed) nothing is touched.
    static CString CleanUnfinishedImport(int* pnLevel = nullptr);

    // 0 when the import could not start (no node then); 1 otherwise, the status
    // saying what happened. A node handed back belongs to the caller.
    int ImportEdsFile(const std::vector<CAppParamGroup*>* pBatch, const CString& strPath, CAnalyzeEDS* pAnalyzer,
        CString& strError, BYTE& byStatus, CAppParamGroup*& pNode);

    BOOL GetVendorName(CString& strName, DWORD dwVendor) const;
    BOOL GetTypeName(CString& strName, DWORD dwType) const;

    // After the catalogue could not be read: catalogues again, in the library's
    // (empty) catalogue, the EDS files the library folder holds under their own
    // catalogue names, and writes the catalogue to strCatalogue at once, so that
    // what the user is told is on disk and no later start writes it unasked.
    // Files are only read. Returns how many entries were made (a failed save is
    // reported by the catalogue).
    int RebuildCatalog(const CString& strCatalogue, int32_t nChoice);

private:
    BOOL CheckDuplicate(const std::vector<CAppParamGroup*>* pBatch, CAppParamGroup* pNode);
    void RefreshCatalogEntry(CAppParamGroup* pNode);
    BOOL CheckCatalogSection(const char* pszSection, const CString& strRevision, const CString& strName,
        CAppParamGroup* pNode);
    BOOL AskInsert(CString strNewRevision, CString strOldRevision, const CString& strProductName);
    static BOOL IsOtherRevision(const CString& strName, const CString& strNewName, const CString& strProductName);
    static void AddRevisionToName(const CString& strName, const CString& strNewName, CAppParamGroup* pNode);
    static void AddRevisionToCatalogEntry(const CString& strName, const CString& strNewName, XML_ELEMENT* pEntry);
    BOOL CopyIntoLibrary(const CString& strSource, const CString& strName, CString& strError);

    CAppParamGroup* m_pVendorList;
    CAppParamGroup* m_pTypeList;
    CAppParamGroup* m_pOptions;
    BOOL m_bSilent = FALSE;
    BOOL m_bReplaced = FALSE;
    // Rebuilding: a file is taken only under the name its identity gives, never copied.
    BOOL m_bInPlaceOnly = FALSE;
    // A catalogued name whose entry the import took over (another revision accepted).
    CString m_strTakenOver;
    CString m_strStaging;
    ST_CATALOG_CHANGES m_changes;
};
