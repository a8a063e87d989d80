// The EtherNet/IP rules of the channel configuration: page, check, label,
// filter, publishing, load/save, sort and node rules, found by title. Rules
// without behaviour of their own yet keep the library's and base defaults.
#pragma once

#include "common/BaseRules.h"

#include "vantor/AppRuleInterface.h"

#include "platform/Collections.h"
#include "platform/String.h"

#include <functional>

class CAppParamGroup;
class CUserParamConnection;

#define USER_RULE_CLASS(name, base)                                                                   \
    class name : public base                                                                          \
    {                                                                                                 \
        DECLARE_DYNCREATE(name)                                                                       \
    public:                                                                                           \
        DECLARE_REGISTER_CLASS()                                                                      \
    };

// --- page initialisation and checks ---
#include "user/UserPageRules.h"

// --- tree sort and node management ---
class CUserRuleSortExpandTree : public CBaseRuleSortExpandTree
{
    DECLARE_DYNCREATE(CUserRuleSortExpandTree)
public:
    void SortExpand() override;
    void SortItem(HTREEITEM hItem) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleAddSubNode : public CBaseRuleNodeManagement
{
    DECLARE_DYNCREATE(CUserRuleAddSubNode)
public:
    void UpdateNode(CAppParamGroup* pNode) override;
    void UpdateItem(HTREEITEM hItem) override;
    void AfterProperties(CAppParamGroup* pNode, int nResult) override;
    BOOL BeforeProperties(CAppParamGroup* pNode) override;
    DECLARE_REGISTER_CLASS()
    HTREEITEM m_hChassisItem = nullptr;
};

class CUserRuleNodeChassis : public CBaseRuleNodeManagement
{
    DECLARE_DYNCREATE(CUserRuleNodeChassis)
public:
    BOOL SortAfterProperties() override { return FALSE; }
    BOOL IsReadOnly() override { return TRUE; }
    void AfterProperties(CAppParamGroup* pNode, int nResult) override;
    BOOL BeforeProperties(CAppParamGroup* pNode) override;
    DECLARE_REGISTER_CLASS()
    HTREEITEM m_hChassisItem = nullptr;
};

class CUserRuleNodeModule : public CBaseRuleNodeManagement
{
    DECLARE_DYNCREATE(CUserRuleNodeModule)
public:
    BOOL SortAfterProperties() override { return FALSE; }
    void UpdateItem(HTREEITEM hItem) override;
    void AfterProperties(CAppParamGroup* pNode, int nResult) override;
    BOOL BeforeProperties(CAppParamGroup* pNode) override;
    DECLARE_REGISTER_CLASS()
};

// Rebuilds a device's chassis item and its module items in the channel tree;
// hChassis receives the chassis item (left as it is without a chassis).
void UpdateChassisModuleLabels(CAppParamGroup* pDevice, HTREEITEM& hChassis);
// Inserts the module items of a chassis item again, in slot order.
void InsertChassisModules(HTREEITEM hChassis);
// Tree-view sort callback by INDEX_SLOT: 0 when either has none, equal slots 1.
int CompareModulesBySlot(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
// Sorts the item's children of the channel tree by slot.
void SortModuleItems(HTREEITEM hItem);

// --- labels ---
class CUserRuleTreeModuleName : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleTreeModuleName)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleHostIPNameEquipment : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleHostIPNameEquipment)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleNameTCPIPNode : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleNameTCPIPNode)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleNameChannelNode : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleNameChannelNode)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleInsertNodeConfiguration : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CUserRuleInsertNodeConfiguration)
public:
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;
    DECLARE_REGISTER_CLASS()
};

// --- publishing ---
class CUserEIPSlave : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserEIPSlave)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleInterfaceTagEthernetIP : public CBaseRuleInterfaceTagConsole
{
    DECLARE_DYNCREATE(CUserRuleInterfaceTagEthernetIP)
public:
    BOOL Publish(CAppParamGroup* pReference, CBaseLnkConfig* pLink) override;
    void PublishTopics() override;
    void PublishConnections(CAppParamGroup* pOwner);
    void PublishRackItems();
    void PublishAdapterItems(int nKind);
    DECLARE_REGISTER_CLASS()
};

class CUserRuleInterfaceTagSlaveEIP : public CBaseRuleInterfaceTagConsole
{
    DECLARE_DYNCREATE(CUserRuleInterfaceTagSlaveEIP)
public:
    void PublishTopics() override;
    DECLARE_REGISTER_CLASS()
};

// --- load and save ---
class CUserRuleLoadSave : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CUserRuleLoadSave)
public:
    void Load() override;
    BOOL Save() override;
    UINT IsNewConfiguration() const { return m_nNewConfig; }
    DECLARE_REGISTER_CLASS()

private:
    BOOL ValidateChannel();
    void ReportStatus(CAppParamGroup* pRoot, DWORD dwKind);
    void ApplyHostValues(CAppParamGroup* pRoot);
    void ReadDisplaySettings();
    UINT m_nNewConfig = 0;
};

// Registers the 33 classes in their order; once is enough.
BOOL RegisterUserRuleClasses();

// --- the rack-optimised flag the program asks back while a topic is added ---
extern BOOL g_bIsROTS;
void SetRackOptimizedTopic(BOOL bRackOptimized);
BOOL IsRackOptimizedTopic();

// --- labels shared with the node rules ---
CString GetModuleNodeLabel(CAppParamGroup* pModule);
void RefreshModuleLabels();

// --- the binary image's name and the configuration's EDS folder ---
void GetBinaryConfigFileName(CString& strName);
void GetBinaryConfigFilePath(CString& strPath);
void AddUniqueName(const CString& strName, CStringArray& arrNames);
// Builds the new folder beside the old one and swaps them once complete.
void CopyConfigurationEdsFiles();
// The opening mode: "Open" outside host launch, else the host's mode.
CString GetProjectOpeningMode();
// One unsigned decimal number after trimming; FALSE otherwise.
BOOL ParseUnsignedText(const CString& strText, DWORD& dwValue);

// What other parts of the plug-in provide, installed by them or by tests.
struct ST_USER_RULE_SEAMS
{
    // Writes the module's adapter EDS.
    std::function<void()> generateLocalSlaveEds;
    // Diagnostic states back to their start values.
    std::function<void()> resetDiagStates;
    // A configured connection's items from the two bit offsets.
    std::function<void(CUserParamConnection* pConnection, CAppParamGroup* pDisplay, CAppParamGroup* pDevice,
                       CAppParamGroup* pOwner, DWORD& dwInputOffset, DWORD& dwOutputOffset)>
        generateItems;
};
// Returns the seams installed before.
ST_USER_RULE_SEAMS SetUserRuleSeams(ST_USER_RULE_SEAMS seams);
const ST_USER_RULE_SEAMS& GetUserRuleSeams();

// The node's display name: its catalogue name when the display option asks
// for it and it has one, else its own stored name (the resources are not asked).
CString GetDeviceDisplayName(CAppParamGroup* pNode, CAppResources* pResources);
// The text of entry nIndex of the device's "DISPLAY_SLOT"; empty when none.
CString GetSlotText(CAppParamGroup* pDevice, UINT nIndex);
// A display option's value (1 when the option is missing).
int GetDisplayOptionValue(const char* pszKey);
