// The base command rules: copy, paste, insert from the library and the
// network detection (sheets scripted).
#include "LinkTestSupport.h"

#include "common/BaseCommandRules.h"
#include "common/BaseRuleCommandUpload.h"
#include "common/BaseRules.h"
#include "common/LinkSeams.h"

#include "vantor/AppParamEnumSingle.h"

#include <memory>

namespace {
// Number of CTrackedModel objects alive; SetUp zeroes it, and the library test expects it back at
// 0 after a copy, which shows the model from LoadFile was deleted.
int g_nModelsAlive = 0;
// Ordered log shared by the tracked model and the copy and insert rules; SetUp clears it, and
// tests compare the whole sequence, so the order of deletion, paste and insert is checked.
std::vector<std::string> g_events;
} // namespace

// A model built from a library file; counts itself.
class CTrackedModel : public CAppParamGroup
{
public:
    // The constructor and destructor keep g_nModelsAlive balanced, and the destructor also logs
    // "model deleted" so its position relative to "paste" can be asserted.
    CTrackedModel() { ++g_nModelsAlive; }
    ~CTrackedModel() override
    {
        --g_nModelsAlive;
        g_events.emplace_back("model deleted");
    }
};

// Registered as the TestLibraryLoadSave rule; SetUp names it under SYS_LOADSAVE in the SYS_CONFIG
// profile.
class CTestLibraryLoadSave : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CTestLibraryLoadSave)
public:
    // Each call returns a new heap model keyed MODEL with the EQUIPMENT_PROFILE_EIP alias and
    // named after the file. The library test therefore sees a sheet titled "Pump.eds" and expects
    // the model to be deleted before the paste.
    CAppParamGroup* LoadFile(CString strFile, BOOL) override
    {
        auto* pModel = new CTrackedModel;
        pModel->SetKey("MODEL");
        pModel->SetAlias("EQUIPMENT_PROFILE_EIP");
        pModel->SetName(strFile);
        AddDeviceValues(pModel, 1, "EQUIP_CLIENT");
        return pModel;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestLibraryLoadSave, CBaseRuleLoadSave)
IMPLEMENT_REGISTER_CLASS(CTestLibraryLoadSave, "Rule TestLibraryLoadSave")
void CTestLibraryLoadSave::_ResourcesInit(CAppResources*) {}

class CTestCopy : public CBaseRuleCommandCopy
{
    DECLARE_DYNCREATE(CTestCopy)
public:
    // Logs before delegating, so "paste" appears in g_events ahead of anything the base paste
    // triggers, such as OnInserted.
    BOOL Paste(CAppParamGroup* pNew) override
    {
        g_events.emplace_back("paste");
        return CBaseRuleCommandCopy::Paste(pNew);
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestCopy, CBaseRuleCommandCopy)
IMPLEMENT_REGISTER_CLASS(CTestCopy, "Rule TestCopy")
void CTestCopy::_ResourcesInit(CAppResources*) {}

class CTestInsert : public CBaseRuleCommandInsert
{
    DECLARE_DYNCREATE(CTestInsert)
public:
    // Logs the key of the node that was actually inserted; the insert test expects "inserted
    // ONLY_0", the pasted copy's key, not the library entry's key ONLY.
    void OnInserted(CAppParamGroup* pNew) override { g_events.emplace_back("inserted " + std::string(pNew->GetKey())); }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestInsert, CBaseRuleCommandInsert)
IMPLEMENT_REGISTER_CLASS(CTestInsert, "Rule TestInsert")
void CTestInsert::_ResourcesInit(CAppResources*) {}

// Detects one more station each time.
class CTestUpload : public CBaseRuleCommandUpload
{
    DECLARE_DYNCREATE(CTestUpload)
public:
    // Each call adds one STATION under the network root, using an automatic index. The detection
    // test runs three uploads and still expects only KNOWN plus one station.
    void Upload() override
    {
        CAppParamGroup* pNet = GetNetConfigLink()->GetConfigRoot();
        pNet->SetAt("STATION", new CAppParamGroup("Station"), CAppParamGroup::EN_ADD_AUTO_INDEX);
        // Closes the progress dialog the base rule provides once the single station has been
        // added.
        GetProgressDialog()->DestroyWindow();
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestUpload, CBaseRuleCommandUpload)
IMPLEMENT_REGISTER_CLASS(CTestUpload, "Rule TestUpload")
void CTestUpload::_ResourcesInit(CAppResources*) {}

class CommandRulesTest : public CLinkTest
{
protected:
    // SetUp clears both globals, registers the four rules on their profiles, scripts the sheets,
    // then opens the configuration (third argument TRUE) and the library (FALSE) from empty
    // descriptions.
    void SetUp() override
    {
        CLinkTest::SetUp();
        g_events.clear();
        g_nModelsAlive = 0;
        // The filler is set before the Open calls below, as the upload-mode test also does before
        // its own Open, so the links opened afterwards carry these rule entries.
        SetResourcesFiller([](CAppResources* p) {
            CAppParamGroup* pDevice = ProfileOf(p, "EQUIPMENT_PROFILE_EIP");
            AddEntry(pDevice, "SYS_CMD_COPY", "TestCopy");
            AddEntry(pDevice, "SYS_CMD_INSERT", "TestInsert");
            AddEntry(ProfileOf(p, "SYS_CONFIG"), "SYS_LOADSAVE", "TestLibraryLoadSave");
            AddEntry(ProfileOf(p, "ROOT"), "SYS_CMD_UPLOAD", "TestUpload");
        });
        CAppResources::ST_SHEET_HANDLERS handlers;
        // Records each sheet's parameter name. For a single-choice enum it also selects index
        // m_nChoice; with ONLY and SECOND in the library and m_nChoice 1, the choice list picks
        // SECOND. It returns m_nSheetResult: 1 by default, and the cancel test sets 2.
        handlers.onProperties = [this](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
            m_sheets.emplace_back(pParam->GetName(nullptr).GetString());
            if (auto* pChoice = dynamic_cast<CAppParamEnumSingle*>(pParam))
                pChoice->SetValue(static_cast<DWORD>(m_nChoice));
            return m_nSheetResult;
        };
        CAppResources::SetSheetHandlers(handlers);
        WriteDescription("Conf", "");
        Open(GetUserConfigLink(), m_config, TRUE, "Conf");
        WriteDescription("Lib", "");
        Open(GetEquipListLink(), m_library, FALSE, "Lib");
    }
    // Builds an EIP client device with the given number, names it after its key so tree items and
    // sheets show that key, and returns the group as stored by SetAt.
    CAppParamGroup* AddDevice(CBaseLnkConfig* pLink, const char* pszKey, UINT nNumber)
    {
        CAppParamGroup* pDevice = MakeDevice(pszKey, "EQUIPMENT_PROFILE_EIP", nNumber, "EQUIP_CLIENT");
        pDevice->SetName(pszKey);
        return pLink->GetConfigRoot()->SetAt(pszKey, pDevice);
    }
    // Activates the link first so its tree node is built, then selects the item found by key in
    // the host's tree control.
    void Select(CBaseLnkConfig* pLink, CTreeHost& host, const char* pszKey)
    {
        pLink->OnUserActive();
        host.Tree().SelectItem(pLink->GetTreeNode()->FindItem(CString(pszKey)));
    }
    // Number of top-level nodes in the configuration; tests use it to see whether a copy or paste
    // added a node.
    UINT Count() const { return GetUserConfigLink()->GetConfigRoot()->GetCount(); }

    CTreeHost m_config;
    CTreeHost m_library;
    std::vector<std::string> m_sheets;
    // Value every scripted sheet returns; 1 accepts, and 2 makes the paste test's sheet cancel.
    UINT m_nSheetResult = 1;
    int m_nChoice = 0;
};

// While diagnostic mode is on, asking (execute mode 0) reports copy as unavailable, yet executing
// (mode 1) still performs it.
TEST_F(CommandRulesTest, CopyIsUnavailableInDiagnosticModeButStillCarriedOut)
{
    AddDevice(GetUserConfigLink(), "DEV", 1);
    Select(GetUserConfigLink(), m_config, "DEV");
    SetDiagnosticMode(TRUE);
    SetExecuteMode(0);
    EXPECT_FALSE(GetUserConfigLink()->OnUserChange(ID_CMD_COPY));
    EXPECT_EQ(Count(), 1u);
    SetExecuteMode(1);
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_COPY));
    EXPECT_EQ(Count(), 2u);
    EXPECT_TRUE(IsModified());
    // The copy got the next free number and its own key.
    CAppParam* pCopy = nullptr;
    // The copy of DEV is stored as DEV_0, and with number 1 taken it gets number 2, the next free
    // one.
    ASSERT_TRUE(GetUserConfigLink()->GetConfigRoot()->GetAt("DEV_0", pCopy));
    UINT nNumber = 0;
    pCopy->GetGroup()->GetValue("KESTRANE NUMBER", nNumber);
    EXPECT_EQ(nNumber, 2u);
    EXPECT_NE(GetUserConfigLink()->GetTreeNode()->FindItem(pCopy), nullptr);
}

// With the sheet returning 2, the copy must add no node and no tree item, leave the modified flag
// clear and send nothing to the tag database.
TEST_F(CommandRulesTest, ACancelledPasteLeavesTheConfigurationAsItWas)
{
    AddDevice(GetUserConfigLink(), "DEV", 1);
    Select(GetUserConfigLink(), m_config, "DEV");
    m_nSheetResult = 2;
    const UINT nItems = m_config.Tree().GetCount();
    EXPECT_FALSE(GetUserConfigLink()->OnUserChange(ID_CMD_COPY));
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(m_config.Tree().GetCount(), nItems);
    EXPECT_FALSE(IsModified());
    EXPECT_TRUE(m_tags.m_begins.empty()) << "the item database heard nothing";
}

// The library entry names the file Pump.eds. The copy loads a model through CTestLibraryLoadSave,
// shows its sheet, deletes it before pasting, and adds exactly one node to the configuration.
TEST_F(CommandRulesTest, ALibraryModelIsDeletedRightAfterTheCopy)
{
    CAppParamGroup* pEntry = AddDevice(GetEquipListLink(), "LIBDEV", 1);
    pEntry->SetAt("INF_FILE_NAME", new CAppParamValue("x"))->SetValue(CString("Pump.eds"));
    Select(GetEquipListLink(), m_library, "LIBDEV");
    EXPECT_TRUE(GetEquipListLink()->OnUserChange(ID_CMD_COPY));
    EXPECT_EQ(g_events, (std::vector<std::string>{"model deleted", "paste"}));
    EXPECT_EQ(g_nModelsAlive, 0);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"Pump.eds"}));
}

// With a single library candidate, insert shows only the new node's sheet; with two, it first
// shows the "Choose a Device" list and then the chosen device's sheet.
TEST_F(CommandRulesTest, InsertShowsAChoiceOnlyForSeveralCandidates)
{
    AddDevice(GetUserConfigLink(), "TARGET", 1);
    Select(GetUserConfigLink(), m_config, "TARGET");
    AddDevice(GetEquipListLink(), "ONLY", 1);
    SetExecuteMode(0);
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_INSERT));
    SetExecuteMode(1);
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_INSERT));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"ONLY"})) << "the new node's sheet, no choice list";
    EXPECT_EQ(g_events, (std::vector<std::string>{"paste", "inserted ONLY_0"}));

    AddDevice(GetEquipListLink(), "SECOND", 1);
    m_sheets.clear();
    m_nChoice = 1;
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_INSERT));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"Choose a Device", "SECOND"}));

    // No candidate: unavailable in both modes.
    GetEquipListLink()->GetConfigRoot()->RemoveAll();
    // Once the library is emptied, insert is refused both when asking and when executing.
    for (UINT nMode : {0u, 1u}) {
        SetExecuteMode(nMode);
        EXPECT_FALSE(GetUserConfigLink()->OnUserChange(ID_CMD_INSERT)) << nMode;
    }
}

// The network starts with KNOWN. Three uploads each add a station, yet the end count is 2, so each
// detection starts again from the first tree.
TEST_F(CommandRulesTest, EveryDetectionStartsFromTheFirstSnapshot)
{
    CTreeHost network;
    WriteDescription("Net", "<Group Key=\"KNOWN\" Name=\"Known\"/>");
    Open(GetNetConfigLink(), network, FALSE, "Net");
    GetNetConfigLink()->OnUserActive();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GetNetConfigLink()->OnUserChange(ID_CMD_UPLOAD));
    CAppParamGroup* pNet = GetNetConfigLink()->GetConfigRoot();
    EXPECT_EQ(pNet->GetCount(), 2u) << "the first tree and one station";
    CAppParam* pKnown = nullptr;
    EXPECT_TRUE(pNet->GetAt("KNOWN", pKnown));
}

TEST_F(CommandRulesTest, UploadNeedsTheModesTheRootAsksFor)
{
    // This filler replaces SetUp's and also sets flag 0x8 on the ROOT profile.
    SetResourcesFiller([](CAppResources* p) {
        AddEntry(ProfileOf(p, "ROOT"), "SYS_CMD_UPLOAD", "TestUpload");
        ProfileOf(p, "ROOT")->ModifyFlags(0, 0x8);
    });
    CTreeHost network;
    WriteDescription("Net", "");
    Open(GetNetConfigLink(), network, FALSE, "Net");
    // With that flag set and expert mode off, upload is refused in both modes and no snapshot is
    // taken.
    for (UINT nMode : {0u, 1u}) {
        SetExecuteMode(nMode);
        EXPECT_FALSE(GetNetConfigLink()->OnUserChange(ID_CMD_UPLOAD)) << nMode;
    }
    EXPECT_FALSE(CBaseRuleCommandUpload::HasSnapshot());
    // After expert mode is turned on and the link is initialised again, asking for upload
    // succeeds.
    SetExpertMode(TRUE);
    GetNetConfigLink()->OnUserInit();
    SetExecuteMode(0);
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(ID_CMD_UPLOAD));
}
