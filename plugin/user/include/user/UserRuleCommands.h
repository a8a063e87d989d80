// The tree command rules of the three windows (channel configuration, device
// library, detected network) and the icon rules of their nodes. Each command
// reads the execute-or-query flag: in query mode it answers availability and
// changes nothing, in execute mode it acts. A missing window or node that the
// configuration must have throws "Bad pointer".
#pragma once

#include "common/BaseCommandRules.h"
#include "common/BaseRules.h"

#include "platform/String.h"

#include <cstddef>

class CAppParamGroup;

#define USER_COMMAND_RULE(name, base)                                                                 \
    class name : public base                                                                          \
    {                                                                                                 \
        DECLARE_DYNCREATE(name)                                                                       \
    public:                                                                                           \
        BOOL Execute(CBaseLnkConfig* pLink) override;                                                 \
        DECLARE_REGISTER_CLASS()                                                                      \
    };

USER_COMMAND_RULE(CUserRuleCommandDelete, CBaseRuleCommand)
USER_COMMAND_RULE(CUserRuleCommandOption, CBaseRuleCommand)
USER_COMMAND_RULE(CUserRuleCommandDeleteAllEdsFile, CBaseRuleCommand)
USER_COMMAND_RULE(CUserRuleCommandDeleteEquipmentFile, CBaseRuleCommand)
USER_COMMAND_RULE(CUserRuleEDSManagement, CBaseRuleCommand)
USER_COMMAND_RULE(CUserRuleAddModule, CBaseRuleCommandAdd)

class CUserRuleCommandAdd : public CBaseRuleCommandAdd
{
    DECLARE_DYNCREATE(CUserRuleCommandAdd)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    char* GetFileFilter(char* pszBuffer, size_t nSize) override;
    DECLARE_REGISTER_CLASS()
};

// Copy and duplicate of a channel device: the copy's profile reference and,
// on a TCP network, an address in the module's network.
class CUserRuleCommandCopy : public CBaseRuleCommandCopy
{
    DECLARE_DYNCREATE(CUserRuleCommandCopy)
public:
    BOOL Paste(CAppParamGroup* pNew) override;
    BOOL CanPaste(CAppParamGroup* pNew) override;
    void SaveNodeExtended(CAppParamGroup* pNew) override;
    void SetKeepAddress() { m_bKeepAddress = TRUE; }
    DECLARE_REGISTER_CLASS()
protected:
    // The next host number moves past the copy's address.
    void AdvanceHostNumber(CAppParamGroup* pNew);
    BOOL m_bKeepAddress = FALSE;
};

// A library device inserted into the channel.
class CUserRuleCommandCopyEDS : public CUserRuleCommandCopy
{
    DECLARE_DYNCREATE(CUserRuleCommandCopyEDS)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    BOOL Paste(CAppParamGroup* pNew) override;
    void SaveNodeExtended(CAppParamGroup* pNew) override;
    void SetNoSheet() { m_bNoSheet = TRUE; }
    DECLARE_REGISTER_CLASS()
private:
    BOOL m_bNoSheet = FALSE;
};

// A local slave's copy becomes a remote server device.
class CUserRuleCommandCopySlave : public CBaseRuleCommandCopy
{
    DECLARE_DYNCREATE(CUserRuleCommandCopySlave)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    BOOL Paste(CAppParamGroup* pNew) override;
    BOOL CanPaste(CAppParamGroup* pNew) override;
    DECLARE_REGISTER_CLASS()
};

// A detected device of the network window built from its library EDS (or the
// generic one) and pasted into the channel.
class CUserRuleCommandInsertNet : public CBaseRuleCommandInsert
{
    DECLARE_DYNCREATE(CUserRuleCommandInsertNet)
public:
    ~CUserRuleCommandInsertNet() override { DropReplaced(); }
    BOOL Execute(CBaseLnkConfig* pLink) override;
    BOOL CanInsert(CAppParamGroup* pNew) override;
    BOOL IsInsertable(CAppParamGroup* pCandidate) override;
    DECLARE_REGISTER_CLASS()
protected:
    // A device replaced by the insertion, detached until the paste is done.
    struct ST_REPLACED
    {
        CAppParamGroup* pNode = nullptr;
        CString strKey;
    };
    BOOL RestoreReplaced();
    void DropReplaced();
    ST_REPLACED m_replaced;
};

class CUserRuleCommandImportNetwork : public CUserRuleCommandInsertNet
{
    DECLARE_DYNCREATE(CUserRuleCommandImportNetwork)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    // Removes every device that has a delete rule, keeping local slaves.
    void ClearConfigurationDevices();
    DECLARE_REGISTER_CLASS()
};

#define USER_ICON_RULE(name)                                                                          \
    class name : public CBaseRuleValueEquipmentIcon                                                   \
    {                                                                                                 \
        DECLARE_DYNCREATE(name)                                                                       \
    public:                                                                                           \
        CString GetValue(CAppParam* pParam) override;                                                 \
        DECLARE_REGISTER_CLASS()                                                                      \
    };

USER_ICON_RULE(CUserRuleValueEquipmentIcon)
USER_ICON_RULE(CUserRuleDeviceIconDiag)
USER_ICON_RULE(CUserRuleModuleIcon)

// The last byte of the address the next copied TCP device gets (1 at load).
BYTE GetNextHostNumber();
void SetNextHostNumber(BYTE nHost);
// The auto-link value every library device pasted into the channel gets
// (0 at load); the device's general page writes the user's last choice.
int GetRememberedAutoLink();
void SetRememberedAutoLink(int nAutoLink);

// The profile reference of a device on the network kind ("ISO" or TCP).
CString GetDeviceProfileName(const CString& strNetwork, int nEquipType);

// Registers the fifteen command and icon rules (once; TRUE when all were).
BOOL RegisterCommandRuleClasses();
