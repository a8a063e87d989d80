// A channel for the master rule's tests: resources whose profiles name "MASTER"
// for the root, "CHANNEL" and "TCPIP", the channel's keys with plain values,
// display options and a scratch configuration folder (board 1, channel 0).
#pragma once

#include "CnfTestSupport.h"

#include "common/BaseCnfFile.h"
#include "user/MasterRuleCnf.h"

// Tests that need a second tree call MakeTree again after resetting the globals and the
// configuration path, as the version test does; m_pChannel and m_pTcpIp then point into the new
// tree.
class MasterRuleFixture : public CnfGlobalsFixture
{
protected:
    void SetUp() override
    {
        // The static local runs RegisterCnfRuleClasses once per process, on the first SetUp; later
        // fixtures only check the stored result.
        static const BOOL s_bRegistered = RegisterCnfRuleClasses();
        ASSERT_TRUE(s_bRegistered);
        // The base setup runs before the rule names and the tree are added, which use its
        // resources and configuration window.
        CnfGlobalsFixture::SetUp();
        // The rule name MASTER goes to the profiles whose names match the aliases of the groups
        // MakeTree builds (ROOT_EIP, CHANNEL_EIP, TCPIP_EIP).
        for (const char* pszProfile : {"ROOT_EIP", "CHANNEL_EIP", "TCPIP_EIP"})
            NameRule(m_res, pszProfile, "MASTER");
        MakeTree();
    }

    // A fresh tree in the configuration window and fresh display options.
    void MakeTree()
    {
        auto* pOptions = new CAppParamGroup("Display");
        pOptions->SetKey("DISPLAY_OPTIONS");
        AddNumber(pOptions, "DISPLAY_ADDRESS", 1);
        AddNumber(pOptions, "DISPLAY_KESTRANE NUMBER", 0);
        AddNumber(pOptions, "DISPLAY_CATALOG_PRODUCT", 1);
        SetDisplayOptions(pOptions);

        auto* pRoot = new CAppParamGroup("Channel");
        pRoot->SetKey("SYS_ROOT");
        pRoot->SetAlias("ROOT_EIP");
        // Build reads this root back through GetConfigRoot, so it must be set before any build.
        GetUserConfigLink()->SetConfigRoot(pRoot);

        // The channel and TCP/IP groups are kept in fields so that a test can change their values
        // before calling Build.
        m_pChannel = AddGroup(pRoot, "CHANNEL", "CHANNEL_EIP");
        AddNumber(m_pChannel, "GEN_TIME_OUT_REQ", 10);
        AddNumber(m_pChannel, "GEN_MAX_REQ", 24);
        CAppParamGroup* pGeneral = AddGroup(m_pChannel, "GEN_GROUP_GENERAL");
        AddNumber(pGeneral, "GEN_OUTPUT_CURRENT_SIZE", 0);
        AddNumber(pGeneral, "GEN_INPUT_OFFSET", 0);
        AddNumber(pGeneral, "GEN_OUTPUT_OFFSET", 0);
        AddNumber(pGeneral, "GEN_INPUT_CURRENT_SIZE", 0);
        AddNumber(pGeneral, "GEN_MAX_CONNECTIONS", 128);
        CAppParamGroup* pEip = AddGroup(m_pChannel, "GEN_GROUP_ETHERNET_IP");
        AddNumber(pEip, "EM_REQ_TIMEOUT", 10);
        AddNumber(pEip, "STOP_BEHAVIOR", 0);
        AddNumber(pEip, "ALLOW_EXP_MESS", 0);
        AddNumber(pEip, "EM_CONN_RPI", 100);
        AddNumber(pEip, "FWOPEN_IO", 4960);
        AddNumber(pEip, "FWOPEN_EM", 0);
        AddNumber(AddGroup(m_pChannel, "GEN_GROUP_ETHERNET"), "ETH_BAUD_RATE", 5);
        AddNumber(m_pChannel, "ETH_AUTO_ADDR", 1);
        // Six zero bytes as the channel's address array.
        AddArray(m_pChannel, "ETH_ADDR", Bytes(6, 0));
        AddNumber(m_pChannel, "ETH_LIFETIME", 3);

        m_pTcpIp = AddGroup(pRoot, "TCPIP", "TCPIP_EIP");
        AddArray(m_pTcpIp, "GEN_IPADDR", {192, 168, 1, 20});
        AddArray(m_pTcpIp, "GEN_IPGATEWAY", {192, 168, 1, 1});
        AddArray(m_pTcpIp, "GEN_IPMASK", {255, 255, 255, 0});
        AddNumber(m_pTcpIp, "ADDR_MODE", 0);
        AddArray(m_pTcpIp, "SNMP_IP_MANAGER1", {0, 0, 0, 0});
        AddArray(m_pTcpIp, "SNMP_IP_MANAGER2", {0, 0, 0, 0});
        AddText(m_pTcpIp, "SNMP_COMMUNITY_SET", "public");
        AddText(m_pTcpIp, "SNMP_COMMUNITY_GET", "public");
        AddText(m_pTcpIp, "SNMP_COMMUNITY_TRAP", "public");
        AddText(m_pTcpIp, "SNMP_LOCATION", "");
        AddText(m_pTcpIp, "SNMP_CONTACT", "");
        AddNumber(m_pTcpIp, "SNMP_SECURITY_FAILURE", 0);
        AddNumber(m_pTcpIp, "SNMP_MANAGE", 0);
    }

    // Returns what GetAt stores for the key; pGroup starts null, so if nothing is stored the
    // caller gets null.
    CAppParamGroup* Group(CAppParamGroup* pParent, const CString& strKey)
    {
        CAppParamGroup* pGroup = nullptr;
        pParent->GetAt(strKey, pGroup);
        return pGroup;
    }

    // Each call writes the files with a new writer from the current tree and the fixture's
    // resources, and returns the writer's result.
    BOOL Build()
    {
        CBaseCnfFile writer;
        return writer.Build(GetConfigRoot(), &m_res);
    }
    // The general record as the file holds it.
    Bytes General() const { return ReadCnfFile(File("CNFMAST.001")).Record(0, 0); }

    // Both are set again on every MakeTree, so they always point into the latest tree.
    CAppParamGroup* m_pChannel = nullptr;
    CAppParamGroup* m_pTcpIp = nullptr;
};
