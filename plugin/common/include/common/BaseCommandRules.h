// The command rules of the tree commands: the abstract command and its copy,
// insert and add kinds. A rule reads the execute-or-query flag: in query mode
// it answers whether the command is available, in execute mode it acts.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppToolsLnk.h"

#include "platform/Collections.h"

#include <cstddef>

class CAppParamGroup;
class CBaseLnkConfig;

class CBaseRuleCommand : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleCommand)
public:
    // Every command a profile names overrides it; the base throws.
    virtual BOOL Execute(CBaseLnkConfig* pLink);
    DECLARE_REGISTER_CLASS()
};

class CBaseRuleCommandCopy : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CBaseRuleCommandCopy)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    virtual BOOL Paste(CAppParamGroup* pNew);
    virtual BOOL CanPaste(CAppParamGroup* /*pNew*/) { return TRUE; }
    virtual void SaveNodeExtended(CAppParamGroup* pNew);
    // A deep copy with a new board number; null when refused. The caller owns it.
    CAppParamGroup* Duplicate(CAppParamGroup* pSource);
    DECLARE_REGISTER_CLASS()
protected:
    CAppParamGroup* m_pSource = nullptr;
};

class CBaseRuleCommandInsert : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CBaseRuleCommandInsert)
public:
    CBaseRuleCommandInsert();
    ~CBaseRuleCommandInsert() override;
    BOOL Execute(CBaseLnkConfig* pLink) override;
    virtual BOOL CanInsert(CAppParamGroup* /*pNew*/) { return TRUE; }
    virtual void OnInserted(CAppParamGroup* /*pNew*/) {}
    virtual BOOL IsInsertable(CAppParamGroup* /*pCandidate*/) { return TRUE; }
    // The next child of the root from pos that can be inserted; pos moves past it.
    CAppParamGroup* GetNextInsertable(CAppParamGroup* pRoot, POSITION& pos);
    DECLARE_REGISTER_CLASS()
protected:
    CAppAutoPtr<CBaseRuleCommandCopy> m_pCopyRule;
    CBaseLnkConfig* m_pTarget = nullptr;
    CBaseLnkConfig* m_pConfigLink = nullptr;
    CBaseLnkConfig* m_pLibraryLink = nullptr;
    CBaseLnkConfig* m_pNetworkLink = nullptr;
    CAppParamGroup* m_pTargetGroup = nullptr;
};

class CBaseRuleCommandAdd : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CBaseRuleCommandAdd)
public:
    // Writes the file-dialog filter, never more than nSize bytes with its zero.
    virtual char* GetFileFilter(char* pszBuffer, size_t /*nSize*/) { return pszBuffer; }
    virtual void OnAdded(void* /*pAdded*/) {}
    DECLARE_REGISTER_CLASS()
};
