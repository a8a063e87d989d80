/*
 * Checks the library and data files shipped with the program against what the analyser and its
 * readers expect. The EdsDataTest fixture reads keyword lists straight from m_pLibrary with Kind
 * and compares them with the tables of two analysers, one per mode, initialised on first use by
 * ExpectBothForms. Other tests look up the rack-optimisation, connection-limit and template groups
 * of the library, run each data file through both modes, compare a template analysed in place with
 * its copy, read data files as sets of Section/Key entries through Entries, and check the scan
 * settings in INI files.
 */
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"

#include "platform/ProfileFile.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppStreamBin.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

class EdsDataTest : public EdsTest
{
protected:
    // The kind of a list entry; -1 when absent.
    int Kind(const char* pszList, const std::string& key)
    {
        // Returns -2 when the list itself is absent, -1 for an absent key, otherwise the entry's
        // value through atoi, so a non-numeric value reads as 0.
        CAppParamGroup* pList = nullptr;
        if (!m_pLibrary->GetAt(pszList, pList) || pList == nullptr)
            return -2;
        // Keys of the tree compare without case; the analyser compares exactly.
        POSITION pos = pList->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* p = pList->GetNextPtr(pos);
            // CString == compares exactly, so a key is found only in its listed spelling, matching
            // how the analyser looks keywords up.
            if (p->GetKey() == key.c_str()) {
                CString strValue;
                p->GetValue(strValue);
                return std::atoi(strValue.GetString());
            }
        }
        return -1;
    }
    std::string Upper(std::string s)
    {
        // toupper gets the byte as unsigned char so values above 127 stay valid arguments.
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // The keyword in its published spelling, and the analyser's table holding
    // it in capitals too, both of the kind.
    void ExpectBothForms(const char* pszList, const std::string& key, int nKind)
    {
        EXPECT_EQ(Kind(pszList, key), nKind) << pszList << ": " << key;
        // Each list has its own analyser, initialised on first use with 1 for the full list and 2
        // for the fast one, so the table checked is the one Init builds from the same library.
        CAnalyzeEDS& analyzer = std::string(pszList) == KEY_EDS_LIST_FULL ? m_full : m_fast;
        if (!analyzer.IsInit())
            ASSERT_TRUE(analyzer.Init(std::string(pszList) == KEY_EDS_LIST_FULL ? 1 : 2));
        // Both the listed spelling and its capitals must be in the table with the library's kind.
        for (const std::string& form : {key, Upper(key)}) {
            const CAnalyzeEDS::ST_EDS_KEYWORD* pEntry = analyzer.GetKeyword(form.c_str());
            EXPECT_TRUE(pEntry != nullptr && pEntry->m_nKind == nKind) << pszList << ": " << form;
        }
    }
    CAnalyzeEDS m_full;
    CAnalyzeEDS m_fast;
};

TEST_F(EdsDataTest, TheFullListCarriesEveryPathTheTreeIsReadBy)
{
    // (path read by the plug-in, section key, keyword key, kind; -1: any reader kind)
    struct
    {
        const char* pszPath;
        const char* pszSection;
        const char* pszKeyword;
        int nKind;
    } paths[] = {
        {EDS_FILE_DESCTEXT, "File", "DescText", 1}, {EDS_FILE_CREATEDATE, "File", "CreateDate", 1},
        {EDS_FILE_CREATETIME, "File", "CreateTime", 1}, {EDS_FILE_MODDATE, "File", "ModDate", 1},
        {EDS_FILE_MODTIME, "File", "ModTime", 1}, {EDS_FILE_REVISION, "File", "Revision", 1},
        {EDS_DEVICE_VENDCODE, "Device", "VendCode", 2}, {EDS_DEVICE_VENDNAME, "Device", "VendName", 1},
        {EDS_DEVICE_PRODTYPE, "Device", "ProdType", 2}, {EDS_DEVICE_PRODTYPESTR, "Device", "ProdTypeStr", 1},
        {EDS_DEVICE_PRODCODE, "Device", "ProdCode", 2}, {EDS_DEVICE_MAJREV, "Device", "MajRev", 2},
        {EDS_DEVICE_MINREV, "Device", "MinRev", 2}, {EDS_DEVICE_PRODNAME, "Device", "ProdName", 1},
        {EDS_DEVICE_CATALOG, "Device", "Catalog", 1}, {"Params\\Param1", "Params", "Param", 5},
        {"CONNECTIONMANAGER\\Connection1", "ConnectionManager", "Connection", 8},
        {"Assembly\\Assem1", "Assembly", "Assem", 9},
        {EDS_CAPACITY_MAX_CIP_CONNECTIONS, "Capacity", "MaxCIPConnections", 2},
        {EDS_CAPACITY_MAX_CONSUMERS, "Capacity", "MaxConsumersPerMcast", 2},
        {EDS_CAPACITY_TSPEC1, "Capacity", "TSpec", 15}, {EDS_CAPACITY_TSPEC2, "Capacity", "TSpec", 15},
        {EDS_MODULAR_WIDTH, "Modular", "Width", 13}, {EDS_MODULAR_RACK1, "Modular", "Rack", 11},
        {EDS_MODULAR_DEFINE_SLOTS, "Modular", "DefineSlotsInRack", -1},
        {EDS_MODULAR_EXTERNALID, "Modular", "ExternalID", -1}, {EDS_MODULAR_GENERICID, "Modular", "GenericID", -1},
        {EDS_MODULAR_SLOTDISPLAYRULE, "Modular", "SlotDisplayRule", -1},
        {EDS_MODULAR_QUERY_PATH, "Modular", "Query", 14},
        {"DEVICECLASSIFICATION\\Class1", "DeviceClassification", "Class", 3},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.pszPath);
        // Each section of a path must be kind 0; keywords marked -1 need only a non-negative kind
        // in the library, and their table entries are not checked.
        ExpectBothForms(KEY_EDS_LIST_FULL, p.pszSection, 0);
        if (p.nKind >= 0) {
            ExpectBothForms(KEY_EDS_LIST_FULL, p.pszKeyword, p.nKind);
        } else {
            EXPECT_GE(Kind(KEY_EDS_LIST_FULL, p.pszKeyword), 0);
        }
    }
    // Every [Port] entry is looked up under one key; the [EnumPar] section feeds Params.
    EXPECT_EQ(Kind(KEY_EDS_LIST_FULL, EDS_PORT_KEYWORD), 4);
    ExpectBothForms(KEY_EDS_LIST_FULL, "Port", 0);
    ExpectBothForms(KEY_EDS_LIST_FULL, "EnumPar", 0);
    // The generic devices' keywords.
    for (const char* pszKey : {"243_Generic", "579_Generic", "243_AdvanceGeneric", "579_AdvanceGeneric",
             "243_GenericDisplayAll", "579_GenericDisplayAll"})
        ExpectBothForms(KEY_EDS_LIST_FULL, pszKey, 2);
}

TEST_F(EdsDataTest, TheFastListHoldsTheIdentitySections)
{
    // The fast list keeps only these four sections and their identity keywords.
    for (const char* pszSection : {"File", "Device", "DeviceClassification", "Modular"})
        ExpectBothForms(KEY_EDS_LIST_FAST, pszSection, 0);
    for (const char* pszKey : {"DescText", "CreateDate", "CreateTime", "ModDate", "ModTime", "Revision"})
        ExpectBothForms(KEY_EDS_LIST_FAST, pszKey, 1);
    for (const char* pszKey : {"VendCode", "ProdType", "ProdCode", "MajRev", "MinRev"})
        ExpectBothForms(KEY_EDS_LIST_FAST, pszKey, 2);
    for (const char* pszKey : {"VendName", "ProdTypeStr", "ProdName", "Catalog"})
        ExpectBothForms(KEY_EDS_LIST_FAST, pszKey, 1);
    ExpectBothForms(KEY_EDS_LIST_FAST, "Class", 3);
    // The catalogue lists the chassis a module fits from its racks.
    ExpectBothForms(KEY_EDS_LIST_FAST, "Rack", 11);
    // No Params entry, so a fast run ignores [Params] statements like any keyword not listed.
    EXPECT_EQ(Kind(KEY_EDS_LIST_FAST, "Params"), -1);
}

TEST_F(EdsDataTest, LibraryGroupsHoldTheKeysTheirReadersNeed)
{
    // Rack optimisation: adapters by catalogue name, modules with their sizes.
    CAppParamGroup* pAdapters = nullptr;
    ASSERT_TRUE(m_pLibrary->GetAt(KEY_RACK_OPT_ADAPTERS, pAdapters));
    EXPECT_GT(pAdapters->GetCount(), 0u);
    CAppParamGroup* pModules = nullptr;
    ASSERT_TRUE(m_pLibrary->GetAt(KEY_RACK_OPT_MODULES, pModules));
    ASSERT_GT(pModules->GetCount(), 0u);
    // Each module's name must hold two integers readable with FMT_RACK_OPT_SIZES, and its key must
    // be at least 12 characters.
    POSITION pos = pModules->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = pModules->GetNextPtr(pos);
        int nOT = -1;
        int nTO = -1;
        EXPECT_EQ(std::sscanf(p->GetName(nullptr).GetString(), FMT_RACK_OPT_SIZES, &nOT, &nTO), 2) << p->GetKey().GetString();
        EXPECT_GE(p->GetKey().GetLength(), 12);
    }

    // Connection limits: every numbered bit, the direction digits and the four field ranges.
    CAppParamGroup* pTrigger = nullptr;
    CAppParamGroup* pParams = nullptr;
    ASSERT_TRUE(m_pLibrary->GetAt(KEY_CONN_LIMIT_TRIGGER, pTrigger));
    ASSERT_TRUE(m_pLibrary->GetAt(KEY_CONN_LIMIT_PARAMETERS, pParams));
    DWORD dwValue = 0;
    // Bits 0 to 27 each need a numeric value in the trigger group; "31" holds text containing a 0
    // digit.
    for (int nBit = 0; nBit <= 27; ++nBit)
        EXPECT_TRUE(pTrigger->GetValue(CString(std::to_string(nBit)), dwValue)) << nBit;
    CString strText;
    ASSERT_TRUE(pTrigger->GetValue("31", strText));
    EXPECT_NE(strText.Find('0'), -1); // an ordinary adapter connection: direction bit 0
    // Each of the four range keys holds text with a 0 digit, as do the listed bit keys with
    // numeric values.
    for (const char* pszRange : {"4 - 5", "6 - 7", "8 - 10", "12 - 14"}) {
        ASSERT_TRUE(pParams->GetValue(pszRange, strText)) << pszRange;
        EXPECT_NE(strText.Find('0'), -1) << pszRange;
    }
    for (int nBit : {0, 1, 2, 3, 16, 20, 24, 28, 31})
        EXPECT_TRUE(pParams->GetValue(CString(std::to_string(nBit)), dwValue)) << nBit;

    // Templates of analysed nodes carry the values the analyser updates.
    for (const char* pszTemplate : {KEY_ETHERNETIP_EDS, KEY_TEMPLATE_EDS}) {
        SCOPED_TRACE(pszTemplate);
        CAppParamGroup* pTemplate = nullptr;
        ASSERT_TRUE(m_pLibrary->GetAt(pszTemplate, pTemplate));
        CAppParamNumeric* pType = nullptr;
        ASSERT_TRUE(pTemplate->GetAt(KEY_EDS_TYPE, pType));
        LONG nType = -1;
        pType->GetValue(nType);
        EXPECT_EQ(nType, EN_EDS_TYPE_ETHERNETIP);
        EXPECT_EQ(static_cast<CAppParam*>(pType)->GetVariant().vt, VT_I4);
        EXPECT_TRUE(pTemplate->GetValue(KEY_INF_FILE_NAME, strText));
        EXPECT_TRUE(pTemplate->GetValue(KEY_INF_CATALOG, strText));
    }
    CAppParamGroup* pGroup = nullptr;
    EXPECT_TRUE(m_pLibrary->GetAt(KEY_ETHERNETIP, pGroup));
    EXPECT_TRUE(m_pLibrary->GetAt(KEY_OTHER_EDS, pGroup));
}

// The statements of a data file by section, as "Section/Keyword" (with the entry's number).
std::set<std::string> Entries(const std::string& path)
{
    std::string text;
    {
        // The inner scope frees the byte buffer once copied into text.
        const std::vector<unsigned char> bytes = CTempDir::Read(path);
        text.assign(bytes.begin(), bytes.end());
    }
    std::set<std::string> entries;
    std::string section;
    for (const ST_STATEMENT& s : Statements(text)) {
        // A single argument is a section header and is stored as the section name; longer
        // statements become Section/Key, where a second argument other than = is the keyword's
        // split-off number, so Param1 = ... in [Params] gives Params/Param1. Empty statements are
        // skipped.
        if (s.args.size() == 1) {
            section = s.args[0];
            entries.insert(section);
        } else if (s.args.size() >= 2) {
            std::string key = s.args[0];
            if (s.args[1] != "=")
                key += s.args[1];
            entries.insert(section + "/" + key);
        }
    }
    return entries;
}

TEST_F(EdsDataTest, EveryDataFileAnalysesInBothModes)
{
    const char* const files[] = {"QNGeneric.eds", "QNAdvance.EDS", "QNEMOnly.eds", "QNGenericChassis.eds",
        "QNLocalSlave.eds", "template.qn", "rackopt.qn"};
    // One analyser per mode is reused across all files, so state left by one file would show in a
    // later one.
    for (int nMode : {CAnalyzeEDS::EN_MODE_FULL, CAnalyzeEDS::EN_MODE_FAST}) {
        CAnalyzeEDS analyzer;
        ASSERT_TRUE(analyzer.Init(nMode));
        for (const char* pszFile : files) {
            SCOPED_TRACE(std::string(pszFile) + " mode " + std::to_string(nMode));
            CAppParamGroup root;
            // The library reads its entry template into a library entry.
            if (std::string(pszFile) == EDS_TEMPLATE_FILE)
                root.SetKey(KEY_TEMPLATE_EDS);
            // Starting at TRUE shows Run clears the warning flag.
            BOOL bWarning = TRUE;
            EXPECT_TRUE(analyzer.Run((DataDir() + "/eds/" + pszFile).c_str(), &root, &bWarning)) << analyzer.GetErrorText();
            EXPECT_FALSE(bWarning);
        }
    }
    // No file in either mode logs a line or shows a box.
    EXPECT_TRUE(m_output.m_messages.empty());
    EXPECT_TRUE(m_boxes.empty());
}

// eds-tool analyses its last file into the library's template itself, the others
// into copies of it: the template taken out of its library must analyse to the
// same tree, with the same messages, as its copy.
TEST_F(EdsDataTest, ATemplateTakenFromItsLibraryAnalysesAsItsCopy)
{
    // The trees are saved in the scratch folder; the path is put back whatever happens.
    struct CPathBack
    {
        CString strOld = CAppToolsXML::GetPath();
        // The destructor restores the XML save path even when an ASSERT ends the test early.
        ~CPathBack() { CAppToolsXML::SetPath(strOld); }
    } pathBack;
    CAppToolsXML::SetPath(m_tmp.File("").c_str());
    const struct {
        const char* pszFile;
        const char* pszTemplate;
    } cases[] = {{"QNGenericChassis.eds", KEY_ETHERNETIP_EDS}, {"QNAdvance.EDS", KEY_ETHERNETIP_EDS},
        {"template.qn", KEY_TEMPLATE_EDS}};
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFile);
        // A fresh library per case, so the clone and the detached template start from the same
        // loaded state.
        std::unique_ptr<CAppParamGroup> pLibrary = LoadLibraryTree();
        ASSERT_NE(pLibrary, nullptr);
        CAppParam* pCopy = nullptr;
        CAppStreamBin::CloneRecord clone;
        // The clone copies the template while it is still inside its library; DetachParam then
        // takes the original out, leaving it with no parent.
        clone.GetClone(pCopy, pLibrary->_GetAt(c.pszTemplate));
        std::unique_ptr<CAppParam> pCopied(pCopy);
        std::unique_ptr<CAppParam> pTaken(pLibrary->DetachParam(c.pszTemplate));
        ASSERT_TRUE(pCopied != nullptr && pTaken != nullptr && pTaken->GetParent() == nullptr);
        std::vector<std::string> saved;
        std::vector<std::pair<std::string, int>> messages;
        // Both roots analyse the same file and are saved to the same Analysed.xml, read back after
        // each save; the messages of both runs are appended in order.
        for (CAppParam* pRoot : {pCopied.get(), pTaken.get()}) {
            m_output.m_messages.clear();
            EXPECT_TRUE(analyzer.Run((DataDir() + "/eds/" + c.pszFile).c_str(), pRoot->GetGroup(), nullptr));
            ASSERT_TRUE(CAppStreamXML::Save("Analysed", pRoot));
            saved.push_back(CTempDir::ReadText(m_tmp.File("Analysed.xml")));
            messages.insert(messages.end(), m_output.m_messages.begin(), m_output.m_messages.end());
        }
        // The first half of messages comes from the copy and the second from the detached
        // template, so equal halves mean identical messages; a saved tree over 1000 bytes keeps
        // two empty trees from comparing equal.
        EXPECT_GT(saved[0].size(), 1000u);
        EXPECT_EQ(saved[0], saved[1]);
        EXPECT_EQ(messages.size() % 2, 0u);
        EXPECT_TRUE(std::equal(messages.begin(), messages.begin() + messages.size() / 2,
            messages.begin() + messages.size() / 2));
    }
}

TEST_F(EdsDataTest, DataFilesHoldWhatTheirReadersLookFor)
{
    const std::string eds = DataDir() + "/eds/";
    // Generic devices carry their generic kind in [Device].
    const std::map<std::string, std::vector<std::string>> generic = {
        {"QNGeneric.eds", {"Device/243_Generic"}},
        {"QNAdvance.EDS", {"Device/243_Generic", "Device/243_AdvanceGeneric", "Params/Param3", "Params/Param4",
                              "Params/Param5", "Params/Param6"}},
        {"QNEMOnly.eds", {"Device/243_Generic", "Device/243_GenericDisplayAll"}},
        {"QNGenericChassis.eds", {"Device/243_Generic", "Modular/DefineSlotsInRack"}},
        {"QNLocalSlave.eds", {"File/DescText", "File/Revision", "Device/VendCode", "Device/ProdName",
                                 "Capacity/MaxCIPConnections", "Capacity/MaxConsumersPerMcast", "Capacity/TSpec1",
                                 "Capacity/TSpec2", "ConnectionManager/Connection1", "ConnectionManager/Connection2",
                                 "Assembly/Assem1", "Assembly/Assem2"}},
        {"template.qn", {"Device/VendCode", "Device/VendName", "Device/ProdType", "Device/ProdTypeStr",
                            "Device/ProdCode", "Device/MajRev", "Device/MinRev", "Device/ProdName", "Device/Catalog"}},
    };
    for (const auto& [file, keys] : generic) {
        const std::set<std::string> entries = Entries(eds + file);
        // Each listed entry must appear in the file's statements, named as Entries builds them.
        for (const std::string& key : keys)
            EXPECT_TRUE(entries.count(key)) << file << " lacks " << key;
    }
    // The adapter template names the slave's number with "#1".
    std::string localSlave;
    {
        const std::vector<unsigned char> bytes = CTempDir::Read(eds + "QNLocalSlave.eds");
        localSlave.assign(bytes.begin(), bytes.end());
    }
    // The adapter template holds the text #1 where the slave's number goes.
    EXPECT_NE(localSlave.find("#1"), std::string::npos);

    // Each listed adapter has its connection and assembly in rackopt.qn, under listed keywords.
    const std::set<std::string> rackopt = Entries(eds + "rackopt.qn");
    CAppParamGroup* pAdapters = nullptr;
    ASSERT_TRUE(m_pLibrary->GetAt(KEY_RACK_OPT_ADAPTERS, pAdapters));
    POSITION pos = pAdapters->GetStartPosition();
    // For an adapter named N, rackopt.qn must hold ConnectionManager/243_Adapter_N_Connection1 and
    // Assembly/243_N_Assem1, and the full list must hold both keywords without the 1, with kinds 8
    // and 9.
    while (pos != nullptr) {
        const std::string name = pAdapters->GetNextPtr(pos)->GetName(nullptr).str();
        const std::string connection = "243_Adapter_" + name + "_Connection";
        const std::string assembly = "243_" + name + "_Assem";
        EXPECT_TRUE(rackopt.count("ConnectionManager/" + connection + "1")) << name;
        EXPECT_TRUE(rackopt.count("Assembly/" + assembly + "1")) << name;
        EXPECT_EQ(Kind(KEY_EDS_LIST_FULL, connection), 8) << name;
        EXPECT_EQ(Kind(KEY_EDS_LIST_FULL, assembly), 9) << name;
    }
}

TEST_F(EdsDataTest, ScanSettingsForEachFamily)
{
    for (const char* pszFamily : {"Brisant", "Corvel"}) {
        SCOPED_TRACE(pszFamily);
        char szName[64];
        // FMT_SCAN_INI turns the family name into the INI file name.
        std::snprintf(szName, sizeof(szName), FMT_SCAN_INI, pszFamily);
        const std::string path = DataDir() + "/ini/" + szName;
        ASSERT_TRUE(std::filesystem::exists(path));
        // A missing Margin returns the default -1 converted to UINT, a huge value, so the check
        // below fails instead of passing on an absent key.
        const UINT nMargin = GetPrivateProfileInt("Values", "Margin", -1, path.c_str());
        EXPECT_LT(nMargin, 100u);
        unsigned long nPrevHigh = 0;
        // PPS_0 up to PPS_19 are read until the first absent key; PPS_0 must exist.
        for (int i = 0; i < 20; ++i) {
            char szKey[16];
            char szRange[50];
            std::snprintf(szKey, sizeof(szKey), "PPS_%d", i);
            GetPrivateProfileString("Values", szKey, "NotFound", szRange, sizeof(szRange), path.c_str());
            if (std::string(szRange) == "NotFound") {
                EXPECT_GT(i, 0);
                break;
            }
            unsigned long nLow = 0;
            unsigned long nHigh = 0;
            ASSERT_EQ(std::sscanf(szRange, "%lu-%lu", &nLow, &nHigh), 2) << szRange;
            EXPECT_LE(nLow, nHigh);
            // Ranges must follow one another with no gap: after 0-99 the next must start at 100.
            EXPECT_TRUE(i == 0 || nLow == nPrevHigh + 1) << "ranges follow one another";
            nPrevHigh = nHigh;
            std::snprintf(szKey, sizeof(szKey), "CPU_Free_%d", i);
            const UINT nFree = GetPrivateProfileInt("Values", szKey, -1, path.c_str());
            // Each CPU_Free value lies above the margin and at most 100; an absent one reads as
            // the UINT form of -1 and fails the upper bound.
            EXPECT_GT(nFree, nMargin);
            EXPECT_LE(nFree, 100u);
        }
    }
}

} // namespace
