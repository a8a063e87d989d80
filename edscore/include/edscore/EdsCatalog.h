#pragma once
// The device library's catalogue "edslist.xml": one small XML tree, entries per EDS file.

#include "edscore/XmlTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ST_CATALOG_RACK {
    std::string strEdsName; // catalogue name of the chassis
    std::vector<int> vecLegalSlots;
};

// What one EDS contributes to its catalogue entry; texts as read from the EDS (unescaped).
struct ST_CATALOG_ENTRY {
    std::string strFileName;
    std::string strVendCode;
    std::string strVendName;
    std::string strCatalog;
    std::string strProdType;
    std::string strProdTypeStr;
    std::string strProdCode;
    std::string strMajRev;
    std::string strMinRev;
    std::string strRevision;
    std::string strProdName;
    std::string strExternalID;
    int32_t nEdsType = 2;
    bool bModular = false;
    std::string strWidth;
    bool bHasConnectionSlot = false;
    std::string strConnectionSlot;
    std::vector<ST_CATALOG_RACK> vecRacks;
};

class CEdsCatalog {
public:
    // Level 0 error, 1 warning, 2 information.
    using MessageSink = std::function<void(int nLevel, const std::string& strText)>;

    explicit CEdsCatalog(MessageSink sink = {});
    ~CEdsCatalog();
    CEdsCatalog(const CEdsCatalog&) = delete;
    CEdsCatalog& operator=(const CEdsCatalog&) = delete;

    // A fresh document: List_EDS with its two sections.
    void Create(int32_t nChoice = 3);
    // Reads the file. A missing file gives FALSE and no document. A file that cannot be read
    // or is cut off is renamed "<file>.bad", reported at level 0, and an empty catalogue starts
    // (FALSE with a document): the caller makes it again from the library's EDS files.
    bool Load(const std::string& strPath);
    // Writes the whole document; a failed save keeps the previous file.
    bool Save(const std::string& strPath, int32_t nChoice);
    void Clear();
    // For changes that may not be written: KeepCopy keeps the document as it is now (false without
    // memory), RestoreCopy puts that copy back in place of the changed one (nothing without one), DropCopy
    // forgets it.
    bool KeepCopy();
    void RestoreCopy();
    void DropCopy();

    XML_ELEMENT* GetDocument() const { return m_pDocument; }
    int32_t GetChoice() const;

    bool AddEntry(const ST_CATALOG_ENTRY& entry);
    // Removes the first entry of that name (case-blind), Chassis section first.
    bool RemoveFileFromCatalog(const std::string& strFileName);

    XML_ELEMENT* FindCatalogEntry(const std::string& strFileName, int nChassis) const;
    static void GetRackSlotAndWidth(XML_ELEMENT* pEntry, int32_t& nConnectionSlot, int32_t& nWidth);
    static void GetCatalogEntryLabel(std::string& strLabel, XML_ELEMENT* pEntry, int nUseCatalog);
    static std::string GetAttribute(XML_ELEMENT* pEntry, const char* pszName, size_t nMax = 512);

    // A name from a catalogue or a configuration is used only as a bare file name.
    static bool IsBareFileName(const std::string& strName);

private:
    void Report(int nLevel, const std::string& strText) const;

    MessageSink m_sink;
    XML_ELEMENT* m_pDocument = nullptr;
    XML_ELEMENT* m_pKept = nullptr;
};

// The catalogue name "%04X%04X%04X%02X%02X.eds" and its reading back.
std::string MakeCatalogFileName(uint16_t wVendor, uint16_t wType, uint16_t wCode, uint8_t byMajor, uint8_t byMinor);
bool ParseCatalogFileName(const std::string& strName, uint16_t& wVendor, uint16_t& wType, uint16_t& wCode,
    uint8_t& byMajor, uint8_t& byMinor);
