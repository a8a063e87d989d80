// The tree command tests' fixture: channel, network and library windows over
// scripted sheets and boxes, a library load rule that builds server device
// models, and helpers for devices, racks and detected devices.
#pragma once

#include "LinkTestSupport.h"

#include "user/EdsLibrary.h"
#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/UserRuleCommands.h"
#include "user/UserRules.h"

#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"

#include "platform/ProfileFile.h"

#include <cstring>
#include <memory>
#include <tuple>
#include <typeinfo>

namespace {

// Creates a byte-array parameter under the key and fills it from the listed bytes; the list is
// copied into a vector because SetData takes a pointer and an int count. It returns the array that
// SetAt hands back, so callers can chain on it.
inline CAppParamArray* AddAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    auto* pAddress = pGroup->SetAt(pszKey, new CAppParamArray());
    std::vector<BYTE> v(bytes);
    pAddress->SetData(v.data(), static_cast<int>(v.size()));
    return pAddress;
}

// Reads a byte-array parameter back as ints, for example {192, 168, 1, 50}. When the key is
// absent, GetData is never called and the result is empty. The key defaults to the device address.
std::vector<int> Address(CAppParamGroup* pGroup, const char* pszKey = "NET_IPADDR")
{
    CByteArray arr;
    if (CAppParam* p = pGroup->_GetAt(pszKey))
        p->GetData(arr);
    std::vector<int> v;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        v.push_back(arr[i]);
    return v;
}

// Resolves the alias with the "Rule " prefix to a registered class and constructs it through the
// dynamic registry. When the alias finds no class, p stays null and the returned pointer is empty.
// The caller owns whatever is built.
template <class T = CAppRule>
std::unique_ptr<T> Create(const char* pszTitle)
{
    T* p = nullptr;
    const CString strClass = CAppDynamic::GetClassByAlias(pszTitle, "Rule ");
    if (!strClass.IsEmpty())
        CAppDynamic::GetRegisterClass(p, strClass);
    return std::unique_ptr<T>(p);
}

} // namespace

// The library's load rule: a server device model per EDS name; names starting
// with "bad" build nothing.
inline std::vector<std::string> g_loaded;
// The highest board number of a model.
inline UINT g_nModelMaxNumber = 8;

// The library window's load rule, bound through the SYS_LOADSAVE entry that SetUp gives the
// SYS_CONFIG profile. Each load returns a new model that the caller owns, or null for a "bad"
// name.
class CTestEdsLoad : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CTestEdsLoad)
public:
    CAppParamGroup* LoadFile(CString strFile, BOOL) override
    {
        // The name is recorded before the "bad" check, so g_loaded lists failed loads as well as
        // successful ones.
        g_loaded.emplace_back(strFile.GetString());
        if (strFile.Left(3) == "bad")
            return nullptr;
        // The board limit comes from g_nModelMaxNumber, which TearDown puts back to 8, so a test
        // that raises it does not affect the next test.
        CAppParamGroup* pModel = MakeDevice("MODEL", "EQUIPMENT_PROFILE_EIP", 1, "EQUIP_SERVER", 1, g_nModelMaxNumber);
        pModel->SetName(strFile);
        pModel->SetValue("AUTOLINK", static_cast<long>(5));
        // Address and MAC are all-zero arrays, and host and catalog are empty strings. Only the
        // file names tested below add keys beyond these.
        AddAddress(pModel, "NET_IPADDR", {0, 0, 0, 0});
        AddAddress(pModel, "NET_MAC_ADDRESS", {0, 0, 0, 0, 0, 0});
        pModel->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString(""));
        pModel->SetAt("INF_CATALOG", new CAppParamValue("Catalog"))->SetValue(CString(""));
        // Only "dhcp.eds" gets the DHCP identity keys and an EQUIPMENT STATE of 1.
        if (strFile == "dhcp.eds") {
            // A model with the DHCP identity and the active-configuration state.
            pModel->SetAt("NET_ENABLE_DHCP", new CAppParamNumeric("DHCP"))->SetValue(static_cast<ULONG>(0));
            pModel->SetAt("NET_DHCP_TYPE", new CAppParamNumeric("By name"))->SetValue(static_cast<ULONG>(0));
            pModel->SetAt("EQUIPMENT STATE", new CAppParamNumeric("State"))->SetValue(static_cast<ULONG>(1));
        }
        if (strFile == "params.eds") {
            // A model with an EDS parameter, as the analysis leaves it loaded.
            auto* pParams = pModel->SetAt("Params", new CAppParamGroup("Parameters"));
            pParams->SetAt("Param1", new CAppParamNumeric("Gain"))->SetValue(static_cast<ULONG>(100));
        }
        // Only "rack.eds" gets a chassis group, and it holds a single module.
        if (strFile == "rack.eds") {
            auto* pRack = pModel->SetAt("GRP_CHASSISMODULE", new CAppParamGroup("Rack"));
            pRack->SetAt("GRP_MODULE_0", new CAppParamGroup("Module"));
        }
        return pModel;
    }
    DECLARE_REGISTER_CLASS()
};
// Defined once per program, in the file that includes this header with TREE_COMMANDS_MAIN.
#ifdef TREE_COMMANDS_MAIN
IMPLEMENT_DYNCREATE(CTestEdsLoad, CBaseRuleLoadSave)
IMPLEMENT_REGISTER_CLASS(CTestEdsLoad, "Rule TestEdsLoad")
void CTestEdsLoad::_ResourcesInit(CAppResources*) {}
#endif

// Fills a new device from a detected one, as an insertion does.
class CProbeInsertNet : public CUserRuleCommandInsertNet
{
public:
    // The command's target members are set first because CanInsert receives only the new device.
    // The target is the network window and the target group is the detected device. Returns
    // CanInsert's result.
    BOOL Fill(CAppParamGroup* pDetected, CAppParamGroup* pNew)
    {
        m_pTarget = GetNetConfigLink();
        m_pTargetGroup = pDetected;
        return CanInsert(pNew);
    }
};

class TreeCommandsTest : public CLinkTest
{
protected:
    // Rule classes are registered before the resource filler is installed and any window opens. A
    // fatal ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        CLinkTest::SetUp();
        ASSERT_TRUE(RegisterUserRuleClasses());
        ASSERT_TRUE(RegisterCommandRuleClasses());
        // The host counter and remembered auto-link are reset here and again in TearDown, so each
        // test starts from 1 and 0.
        SetNextHostNumber(1);
        SetRememberedAutoLink(0);
        // Binds command keys to rule aliases per profile. For example, a detected device
        // (NETEQUIP) copies through the InsertNet rule, and SYS_CONFIG's load-save entry names the
        // TestEdsLoad rule above.
        SetResourcesFiller([](CAppResources* p) {
            CAppParamGroup* pDevice = ProfileOf(p, "EQUIPMENT_PROFILE_EIP");
            AddEntry(pDevice, "SYS_CMD_DELETE", "Rule Command Delete");
            AddEntry(pDevice, "SYS_CMD_COPY", "Rule Command Copy");
            AddEntry(pDevice, "SYS_NODEMANAGEMENT", "Rule Add Sub Node");
            AddEntry(ProfileOf(p, "BARE"), "SYS_CMD_COPY", "Rule Command Copy");
            CAppParamGroup* pSlave = ProfileOf(p, "SLAVE_EIP");
            AddEntry(pSlave, "SYS_CMD_COPY", "Rule Command Copy Slave");
            AddEntry(ProfileOf(p, "SLOT"), "SYS_CMD_ADD_MODULE", "Rule Command Add Module");
            AddEntry(ProfileOf(p, "ROOT"), "SYS_CMD_OPTION", "Rule Command Option");
            AddEntry(ProfileOf(p, "SYS_CONFIG"), "SYS_LOADSAVE", "TestEdsLoad");
            AddEntry(ProfileOf(p, "NET_ROOT"), "SYS_CMD_IMPORT", "Rule Command Network Import");
            AddEntry(ProfileOf(p, "NETEQUIP"), "SYS_CMD_COPY", "Rule Command InsertNet");
        });
        // Records each node sheet as "<name> mode <n>", for example "DEV mode 2", and answers with
        // m_nSheetResult so a test can choose the sheet's outcome.
        m_sheetHandlers.showNodeSheet = [this](CNodeProperties&, CAppParamGroup** ppNode, CAppResources*, int nMode,
                                               HTREEITEM*, HTREEITEM*) -> UINT {
            m_sheets.push_back(std::string((*ppNode)->GetName(nullptr).GetString()) + " mode " + std::to_string(nMode));
            return m_nSheetResult;
        };
        // Chassis sheets are recorded as "chassis <name>", also answered by m_nSheetResult.
        m_sheetHandlers.showChassisSheet = [this](CNodeProperties&, CAppParamGroup* pDevice, CAppResources*) -> UINT {
            m_sheets.push_back(std::string("chassis ") + pDevice->GetName(nullptr).GetString());
            return m_nSheetResult;
        };
        CNodeProperties::SetHandlers(m_sheetHandlers);
        // Every message box is logged with its text and type, in the same order in m_boxes and
        // m_types, and answered with m_nBoxAnswer, which is IDYES unless a test changes it.
        SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_boxes.emplace_back(strText.GetString());
            m_types.push_back(nType);
            return m_nBoxAnswer;
        });
        // Both groups carry the TCPIP_NODE alias, so the server groups are described the same way
        // as the module node.
        WriteDescription("Conf", "<Group Key=\"TCPIP\" Name=\"Module\" Alias=\"TCPIP_NODE\"/>"
                                 "<Group Key=\"EQUIP_SERVER_ISO\" Name=\"ISO servers\" Alias=\"TCPIP_NODE\"/>");
        Open(GetUserConfigLink(), m_config, TRUE, "Conf");
        // Cleared after the channel window opens and before the network and library windows open,
        // so it holds only loads from this point on.
        g_loaded.clear();
        WriteDescription("Net", "", "NET_ROOT");
        Open(GetNetConfigLink(), m_network, TRUE, "Net");
        WriteDescription("Lib", "");
        Open(GetEquipListLink(), m_library, FALSE, "Lib");
        CAppResources* pLibrary = GetEquipListLink()->GetResources();
        CAppParamGroup* pModelProfile = ProfileOf(pLibrary, "EQUIPMENT_PROFILE_EIP");
        // The library's model profile loses its copy entry before it is re-added, so library
        // models copy through "Rule Command Copy EDS" instead of the channel window's copy rule.
        pModelProfile->RemoveParam("SYS_CMD_COPY");
        AddEntry(pModelProfile, "SYS_CMD_COPY", "Rule Command Copy EDS");
        // The extended values' templates, as the channel window's installed constants hold them.
        CAppParamGroup* pConst = ShippedConstants("conf_tcp");
        ASSERT_NE(pConst, nullptr);
        // Any existing SYS_CONST is removed first; the ASSERT checks that the shipped group itself
        // was stored under the key.
        GetUserConfigLink()->GetResources()->RemoveParam("SYS_CONST");
        ASSERT_EQ(GetUserConfigLink()->GetResources()->SetAt("SYS_CONST", pConst), pConst);
        CAppParamGroup* pTcpip = Root()->_GetAt("TCPIP")->GetGroup();
        AddAddress(pTcpip, "GEN_IPADDR", {192, 168, 1, 10});
        AddAddress(pTcpip, "GEN_IPMASK", {255, 255, 255, 0});
    }
    void TearDown() override
    {
        // Restores the modes and globals that tests change, before the base class tears the
        // windows down.
        SetDiagnosticMode(FALSE);
        SetExecuteMode(1);
        SetNextHostNumber(1);
        SetRememberedAutoLink(0);
        g_nModelMaxNumber = 8;
        CLinkTest::TearDown();
    }

    CAppParamGroup* Root() { return GetUserConfigLink()->GetConfigRoot(); }
    // A server device under the module's node, at an address.
    CAppParamGroup* AddDevice(const char* pszKey, UINT nNumber, std::initializer_list<BYTE> address = {192, 168, 1, 50},
                              const char* pszAlias = "EQUIPMENT_PROFILE_EIP")
    {
        // Builds a server device with the key as its name, refers it to the TCPIP node, and
        // inserts it under the channel root. The returned pointer is the one SetAt gives back.
        CAppParamGroup* pDevice = MakeDevice(pszKey, pszAlias, nNumber, "EQUIP_SERVER");
        pDevice->SetName(pszKey);
        pDevice->SetRef("TCPIP");
        AddAddress(pDevice, "NET_IPADDR", address);
        return Root()->SetAt(pszKey, pDevice);
    }
    // A rack of four slots with modules at the slots given.
    CAppParamGroup* AddRack(CAppParamGroup* pDevice, std::initializer_list<int> anSlots, DWORD dwSlots = 4)
    {
        // Slot entries run from 0 to dwSlots-1 and are labelled with their numbers. Slots listed
        // in anSlots are not checked against dwSlots.
        auto* pSlots = new CAppParamEnumSingle();
        for (DWORD i = 0; i < dwSlots; ++i)
            pSlots->AddEntry(i, CString(std::to_string(i).c_str()));
        pDevice->SetAt("DISPLAY_SLOT", pSlots);
        auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE", new CAppParamGroup("Rack"));
        pRack->SetAlias("CHASSIS");
        for (int nSlot : anSlots) {
            const std::string strKey = "GRP_MODULE_S" + std::to_string(nSlot);
            // Modules are keyed GRP_MODULE_S<n>. For example, {1, 3} gives S1 with file "m.eds"
            // and S3 with an empty file name, since slot 3 always gets an empty one.
            auto* pModule = pRack->SetAt(strKey.c_str(), new CAppParamGroup(("Module" + std::to_string(nSlot)).c_str()));
            pModule->SetAlias("SLOT");
            pModule->SetAt("INDEX_SLOT", new CAppParamNumeric())->SetValue(static_cast<ULONG>(nSlot));
            pModule->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(nSlot == 3 ? "" : "m.eds"));
        }
        return pRack;
    }
    void Select(const char* pszKey)
    {
        // The channel window is made active before its tree item is selected, so the command that
        // follows applies to this window.
        GetUserConfigLink()->OnUserActive();
        m_config.Tree().SelectItem(GetUserConfigLink()->GetTreeNode()->FindItem(CString(pszKey)));
    }
    BOOL Query(UINT nId)
    {
        // Runs the command with execute mode 0, then always puts mode 1 back, so later calls are
        // not left in query mode.
        SetExecuteMode(0);
        const BOOL b = GetUserConfigLink()->OnUserChange(nId);
        SetExecuteMode(1);
        return b;
    }
    BOOL Run(UINT nId)
    {
        SetExecuteMode(1);
        return GetUserConfigLink()->OnUserChange(nId);
    }
    CAppParamGroup* LastChild()
    {
        // Walks the root's map to its last entry in iteration order. Returns null when the root is
        // empty or the last entry holds no group.
        CAppParam* pLast = nullptr;
        POSITION pos = Root()->GetStartPosition();
        while (pos != nullptr)
            pLast = Root()->GetNextPtr(pos);
        return pLast != nullptr ? pLast->GetGroup() : nullptr;
    }
    CAppParamGroup* Child(const char* pszKey)
    {
        CAppParam* p = Root()->_GetAt(pszKey);
        return p != nullptr ? p->GetGroup() : nullptr;
    }

    // A detected device in the network window.
    CAppParamGroup* AddDetected(const char* pszKey, const char* pszName, const char* pszEds,
                                std::initializer_list<BYTE> address)
    {
        auto* pDetected = new CAppParamGroup(pszName);
        // The NETEQUIP alias makes the filler's InsertNet copy entry apply to this node. Its MAC
        // is fixed at 00-01-02-03-04-05 and its host is "station".
        pDetected->SetAlias("NETEQUIP");
        AddAddress(pDetected, "NET_IPADDR", address);
        AddAddress(pDetected, "NET_MAC_ADDRESS", {0, 1, 2, 3, 4, 5});
        pDetected->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("station"));
        pDetected->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(pszEds));
        return GetNetConfigLink()->GetConfigRoot()->SetAt(pszKey, pDetected);
    }
    BOOL RunNet(UINT nId, const char* pszSelect)
    {
        // With pszSelect null, the network tree keeps its current selection.
        GetNetConfigLink()->OnUserActive();
        if (pszSelect != nullptr)
            m_network.Tree().SelectItem(GetNetConfigLink()->GetTreeNode()->FindItem(CString(pszSelect)));
        return GetNetConfigLink()->OnUserChange(nId);
    }
    // The rack a modular library device gets before any chassis is chosen: the channel's installed template.
    CAppParamGroup* AddShippedRack(CAppParamGroup* pDevice)
    {
        // Copies the chassis template from the SYS_CONST group installed in SetUp. A missing
        // template is a non-fatal failure and yields null.
        CAppParam* pTemplate = GetUserConfigLink()->GetResources()->_GetAt(KEY_SYS_CONST_GRP_CHASSISMODULE);
        CAppParam* pCopy = pTemplate != nullptr ? CopyParamTree(pTemplate) : nullptr;
        EXPECT_NE(pCopy, nullptr);
        return pCopy != nullptr ? pDevice->SetAt("GRP_CHASSISMODULE", pCopy->GetGroup()) : nullptr;
    }
    std::unique_ptr<CAppParamGroup> Model()
    {
        // Loads "model.eds" through the library's load-save rule; the load is appended to g_loaded
        // and the returned model is owned here.
        return std::unique_ptr<CAppParamGroup>(GetEquipListLink()->GetLoadSaveRule()->LoadFile("model.eds", FALSE));
    }

    CTreeHost m_config;
    CTreeHost m_network;
    CTreeHost m_library;
    CNodeProperties::ST_HANDLERS m_sheetHandlers;
    // Sheets shown, in order, as the handlers above format them.
    std::vector<std::string> m_sheets;
    std::vector<UINT> m_types;
    UINT m_nSheetResult = 1;
    int m_nBoxAnswer = IDYES;
};

