// The channel's listing rules, named by the class profiles under "SYS_LISTING":
// the channel part ("Rule Master Lst"), a remote EtherNet/IP device ("Rule
// EtherNetIP Lst") and a local slave ("Rule EIP Slave Lst"). In expert mode the
// device rule also adds the connections' saved texts to
// "EIP Connection board<b> channel<c>.lst" in the configuration folder; the
// channel part writes that file whole at the listing's end (inside a save, as
// one of its files), or removes it when no device added to it.
#pragma once

#include "common/BaseLstFile.h"
#include "common/BaseRuleListing.h"

#include <initializer_list>

class CUserRuleLstTls : public CBaseRuleListing
{
    DECLARE_DYNCREATE(CUserRuleLstTls)

public:
    ~CUserRuleLstTls() override;
    // The "General" section: number, state, topic and comment.
    void WriteGeneral(CAppParamGroup* pNode, CBaseLstFile* pFile);
    // The keys of a section's lines, in their order.
    static CStringArray KeyList(std::initializer_list<const char*> keys);

    DECLARE_REGISTER_CLASS()
};

class CUserRuleMasterLst : public CUserRuleLstTls
{
    DECLARE_DYNCREATE(CUserRuleMasterLst)

public:
    ~CUserRuleMasterLst() override;
    void WriteListing(CAppParamGroup* pRoot, CBaseLstFile* pFile) override;
    // The expert connection file, as the device rules made it.
    void EndListing(CBaseLstFile* pFile) override;

    // The per-device lines and the totals over the channel.
    void WriteDevices(CAppParamGroup* pRoot, double& dPackets, int& nConnections, CBaseLstFile* pFile,
        DWORD& dwOutputSize, DWORD& dwInputSize);
    // The lines of every connection of a device or chassis module, added to the totals.
    void WriteConnections(CAppParamGroup* pNode, double& dPackets, int& nConnections, CBaseLstFile* pFile,
        int nAdapterKind, DWORD& dwOutputSize, DWORD& dwInputSize);
    // "        <name> = %3d" when the node has the key.
    void WriteValueLine(CAppParamGroup* pNode, const char* pszKey, CBaseLstFile* pFile);
    void WriteTargetGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile);
    void WriteServiceGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile);
    void WriteCommGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile);

    DECLARE_REGISTER_CLASS()
};

class CUserRuleEIPSlaveLst : public CUserRuleLstTls
{
    DECLARE_DYNCREATE(CUserRuleEIPSlaveLst)

public:
    ~CUserRuleEIPSlaveLst() override;
    void WriteListing(CAppParamGroup* pNode, CBaseLstFile* pFile) override;
    void WriteAssembly(CAppParamGroup* pAssembly, CBaseLstFile* pFile);

    DECLARE_REGISTER_CLASS()
};

class CUserRuleEtherNetIPLst : public CUserRuleLstTls
{
    DECLARE_DYNCREATE(CUserRuleEtherNetIPLst)

public:
    ~CUserRuleEtherNetIPLst() override;
    void WriteListing(CAppParamGroup* pDevice, CBaseLstFile* pFile) override;

    void WriteCatalog(CAppParamGroup* pGroup, CBaseLstFile* pFile);
    // One key line (nStyle 1: two more blanks, a name column of 33); nothing
    // for a null group or a missing key.
    void WriteKeyLine(const char* pszKey, CAppParamGroup* pGroup, CBaseLstFile* pFile, int nStyle = 0);
    void WriteConnectionSections(CAppParamGroup* pNode, BOOL bGeneric, CBaseLstFile* pFile, BOOL bDevice);
    void WriteChassis(CAppParamGroup* pDevice, CBaseLstFile* pFile);
    // Expert mode only: the node's header added to the expert file (TRUE), its connections' texts next.
    BOOL OpenConnectionFile(CAppParamGroup* pNode, BOOL bDevice);
    void AppendSavedListing(CAppParamGroup* pConnection);
    void WriteConfigurationSetting(CAppParamGroup* pConnection, CBaseLstFile* pFile);
    void WritePathLine(CAppParam* pPath, CBaseLstFile* pFile);

    DECLARE_REGISTER_CLASS()
};

// The expert-mode connection file of the current board and channel.
CString GetExpertConnectionFilePath();
// The expert file of the listing being written: begun empty by the channel part,
// added to by the device rules, put in place (or removed when none added to it)
// at the listing's end; FALSE when it could not be, the old one left as it was.
void BeginExpertConnectionFile();
void AddToExpertConnectionFile(const CString& strText);
BOOL PutExpertConnectionFile();

// Registers the listing base and the four rules; once is enough.
BOOL RegisterListingRuleClasses();
