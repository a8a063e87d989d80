// The plug-in's protocol-independent rules: each has a default behaviour that
// the EtherNet/IP rules override. Windows find them under fixed profile keys
// ("SYS_LOADSAVE", "SYS_SORT_EXPAND", "SYS_TAG_CONSOLE", "SYS_NODEMANAGEMENT",
// "SYS_FILTER_SAVE"); the library finds the value and parameter rules by title.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppRuleInterface.h"

#include "platform/Collections.h"
#include "platform/ui/Messages.h"

class CAppCtrlTreeViewNode;
class CAppParamGroup;
class CAppParamListKey;
class CBaseLnkConfig;

// A key list built from exactly three texts, in their order.
class CStaticKeyArray : public CStringArray
{
public:
    CStaticKeyArray(const char* pszFirst, const char* pszSecond, const char* pszThird)
    {
        Add(pszFirst);
        Add(pszSecond);
        Add(pszThird);
    }
};

// The board number as text: "None" for 65536, else at least three digits.
class CBaseRuleKestraneNumber : public CAppRuleValue
{
    DECLARE_DYNCREATE(CBaseRuleKestraneNumber)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

// A device's icon name from its state; the profile is the list of names.
class CBaseRuleValueEquipmentIcon : public CAppRuleValue
{
    DECLARE_DYNCREATE(CBaseRuleValueEquipmentIcon)
public:
    void SetProfile(CAppParam* pProfile) override;
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
protected:
    // The icon name at the index of the profile's list.
    CString GetIcon(UINT nIndex) const;
    // How many names the profile's list holds (0 before a profile is set).
    UINT GetIconCount() const;
private:
    CAppParamListKey* m_pIcons = nullptr;
};

class CBaseRuleAutoLink : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleAutoLink)
public:
    virtual BOOL Accept(CAppParam* pParam, CAppParam* pOther, UINT nValue);
    DECLARE_REGISTER_CLASS()
};

class CBaseRuleSortExpandTree : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleSortExpandTree)
public:
    virtual void SortExpand() {}
    virtual void SortItem(HTREEITEM /*hItem*/) {}
    void SetTreeNode(CAppCtrlTreeViewNode* pTreeNode) { m_pTreeNode = pTreeNode; }
    CAppCtrlTreeViewNode* GetTreeNode() const { return m_pTreeNode; }
    DECLARE_REGISTER_CLASS()
private:
    CAppCtrlTreeViewNode* m_pTreeNode = nullptr;
};

class CBaseRuleLoadSave : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleLoadSave)
public:
    virtual void Load() {}
    // The model built from a library file; the caller owns it.
    virtual CAppParamGroup* LoadFile(CString /*strFile*/, BOOL /*bFlag*/) { return nullptr; }
    virtual BOOL Save() { return TRUE; }
    virtual void Refresh() {}
    // The library node of a file, added to the window's root; null when none.
    virtual CAppParamGroup* CreateNodeFromFile(CAppParamGroup* /*pProfile*/, CString /*strFile*/) { return nullptr; }
    void SetLink(CBaseLnkConfig* pLink) { m_pLink = pLink; }
    CBaseLnkConfig* GetLink() const { return m_pLink; }
    DECLARE_REGISTER_CLASS()
private:
    CBaseLnkConfig* m_pLink = nullptr;
};

// Refuses the edit of a parameter that the device number drives (read-only flag 2).
class CBaseRuleLinkInfo : public CAppRuleParam
{
    DECLARE_DYNCREATE(CBaseRuleLinkInfo)
public:
    BOOL Run(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

// Declares a device to the program's item database.
class CBaseRuleInterfaceTagConsole : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleInterfaceTagConsole)
public:
    virtual BOOL Publish(CAppParamGroup* pReference, CBaseLnkConfig* pLink);
    virtual void PublishTopics() {}
    void SetNode(CAppParamGroup* pNode) { m_pNode = pNode; }
    CAppParamGroup* GetNode() const { return m_pNode; }
    UINT GetModuleIcon() const { return m_nModuleIcon; }
    DECLARE_REGISTER_CLASS()
protected:
    // Declares the node under the number given, with its topics, between the
    // module's begin and end; FALSE when the configuration window does not show it.
    BOOL PublishModule(UINT nNumber, CAppParamGroup* pReference, CBaseLnkConfig* pLink);
private:
    CAppParamGroup* m_pNode = nullptr;
    UINT m_nModuleIcon = 0;
};

// The save filter: flagged parameters (0x200) and the groups holding one.
class CBaseRuleSave : public CAppRuleParam
{
    DECLARE_DYNCREATE(CBaseRuleSave)
public:
    BOOL Run(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

// Hooks around a node's property sheet and refresh.
class CBaseRuleNodeManagement : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleNodeManagement)
public:
    virtual void UpdateNode(CAppParamGroup* /*pNode*/) {}
    virtual BOOL SortAfterProperties() { return TRUE; }
    virtual BOOL IsReadOnly() { return FALSE; }
    virtual void UpdateItem(HTREEITEM /*hItem*/) {}
    virtual void AfterProperties(CAppParamGroup* /*pNode*/, int /*nResult*/) {}
    virtual BOOL BeforeProperties(CAppParamGroup* /*pNode*/) { return FALSE; }
    DECLARE_REGISTER_CLASS()
};

// Parameter flags the rules read.
enum : UINT { BASE_FLAG_READ_ONLY = 0x2, BASE_FLAG_SAVE = 0x200 };
// The board number of a device without one.
constexpr UINT KESTRANE_NONE = 65536;
