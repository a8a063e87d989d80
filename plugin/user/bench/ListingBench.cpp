// The channel listing of a large channel: 128 devices with 460 connections
// between them (each with its configured connection, so that its sizes are
// computed) and a local slave, written through the master, device and
// local-slave rules into a file.
#include "edscore/UserParamConnection.h"
#include "user/UserRuleListing.h"

#include "common/PluginGlobals.h"

#include "platform/File.h"
#include "tarvic/TempDir.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDevices = 128;
constexpr int kConnections = 460;

// Creates a group under pParent with the given key and name, and gives it an alias only when one
// is passed.
CAppParamGroup* Group(CAppParamGroup* pParent, const CString& strKey, const char* pszAlias = nullptr)
{
    auto* pGroup = pParent->SetAt(strKey, new CAppParamGroup(strKey));
    if (pszAlias != nullptr)
        pGroup->SetAlias(pszAlias);
    return pGroup;
}

// Removes any value already under the key first, so a repeated call replaces the value rather than
// adding beside it.
void Number(CAppParamGroup* pGroup, const char* pszKey, LONG nValue)
{
    pGroup->RemoveParam(pszKey);
    auto* p = pGroup->SetAt(pszKey, new CAppParamNumeric(pszKey));
    p->SetValue(nValue);
}

// Unlike Number, Text does not remove an existing key first.
void Text(CAppParamGroup* pGroup, const char* pszKey, const CString& strText)
{
    auto* p = pGroup->SetAt(pszKey, new CAppParamValue(pszKey));
    p->SetValue(strText);
}

void BuildChannel(CAppParamGroup* pRoot)
{
    int nConnection = 0;
    for (int d = 0; d < kDevices; ++d) {
        // The EIP_DEVICE alias is what links the device to the "EtherNetIP Lst" rule through the
        // profile set up in BM_ChannelListing.
        CAppParamGroup* pDevice = Group(pRoot, CheckedFormat("DEVICE_%d", d), "EIP_DEVICE");
        pDevice->SetName(CheckedFormat("Device %d", d));
        Number(pDevice, "KESTRANE NUMBER", d + 1);
        Number(pDevice, "EQUIPMENT STATE", 1);
        Text(pDevice, "INF_FILE_NAME", "0001000C00AA0101.eds");
        Text(pDevice, "NET_IPADDR", CheckedFormat("192.168.1.%d", d + 2));
        CAppParamGroup* pConfigured = Group(pDevice, "CONFIGURED_CONN");
        CAppParamGroup* pDisplay = Group(pDevice, "DISPLAYGRP_CONN");
        // 460 connections: the first 76 devices have four, the others three.
        const int nCount = d < 76 ? 4 : 3;
        // nConnection counts across all devices, so GEN_CONN_ID runs from 1 to 460 over the
        // channel, and the slave takes 461.
        for (int c = 0; c < nCount; ++c, ++nConnection) {
            auto* pConnection = new CUserParamConnection(CheckedFormat("Connection %d", c));
            pConnection->SetTriggerAndTransportMask("0x04010002", 1);
            pConnection->SetConnectionParameters("0x44640405", 1);
            // The key "C%d" is the same text that the display group stores under KEY_CONN, which
            // ties each display group to its configured connection.
            pConfigured->SetAt(CheckedFormat("C%d", c), pConnection);
            CAppParamGroup* pGroup = Group(pDisplay, CheckedFormat("DISPLAY_CONN%d", c));
            pGroup->SetName(CheckedFormat("Connection %d", c));
            Text(pGroup, "KEY_CONN", CheckedFormat("C%d", c));
            // The same eight generated values of 10 are set on every display group.
            for (const char* psz : {"GEN_RPI", "GEN_TIMEOUT_MULT", "GEN_INPUT_SIZE", "GEN_OUTPUT_SIZE",
                     "GEN_INPUT_MODE", "GEN_OUTPUT_MODE", "GEN_INPUT_PRIORITY", "GEN_OUTPUT_PRIORITY"})
                Number(pGroup, psz, 10);
            Number(pGroup, "GEN_CONN_ID", nConnection + 1);
            Text(pGroup, "LST_PARAM", "       Parameter                         = 1\r\n");
        }
    }
    // The SLAVE_EIP alias selects the "EIP Slave Lst" rule.
    CAppParamGroup* pSlave = Group(pRoot, "SLAVE_EIP1", "SLAVE_EIP");
    Number(pSlave, "KESTRANE NUMBER", kDevices + 1);
    Number(pSlave, "EQUIPMENT STATE", 1);
    Number(pSlave, "GEN_CONN_ID", kConnections + 1);
    for (const char* psz : {"ASSY_0", "ASSY_1", "ASSY_2"})
        Number(Group(pSlave, psz), "LINK_IO_ASSY_INSTANCE", 100);
    CAppParamGroup* pChannel = Group(pRoot, "CHANNEL");
    Number(Group(pChannel, "GEN_GROUP_GENERAL"), "GEN_MAX_CONNECTIONS", 128);
    Text(Group(pRoot, "TCPIP"), "GEN_IPADDR", "192.168.1.1");
}

void BM_ChannelListing(benchmark::State& state)
{
    // The rule classes must be registered before the profiles name them through SYS_LISTING.
    RegisterListingRuleClasses();
    CTempDir dir;
    SetCardNumber(1);
    SetChannelNumber(0);
    // The configuration path points at the temporary folder with a trailing slash, and it is reset
    // to empty after the loop.
    SetConfigPath(CString((dir.Path().string() + "/").c_str()));
    CAppResources res;
    res.Init();
    // Each alias gets a profile whose SYS_LISTING value names the rule that writes groups with
    // that alias.
    for (auto [pszProfile, pszRule] :
        {std::pair{"CONF_ROOT", "Master Lst"}, {"EIP_DEVICE", "EtherNetIP Lst"}, {"SLAVE_EIP", "EIP Slave Lst"}})
        res.CreateProfile(pszProfile)->SetAt("SYS_LISTING", new CAppParamValue(pszRule));
    CAppParamGroup root("SYS_ROOT");
    // The CONF_ROOT alias makes the master rule write the root.
    root.SetAlias("CONF_ROOT");
    BuildChannel(&root);
    const std::string strPath = dir.File("channel.lst");
    ULONGLONG nBytes = 0;
    for (auto _ : state) {
        CFile file;
        // modeCreate truncates the file on each iteration, so it holds exactly one listing.
        file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite);
        CBaseLstFile lst(&file, &res, 65, 51);
        lst.Write(&root);
        // The length is read before Close; the counter reports the size from the last iteration.
        nBytes = file.GetLength();
        file.Close();
    }
    state.counters["bytes"] = static_cast<double>(nBytes);
    SetConfigPath(CString());
}
BENCHMARK(BM_ChannelListing)->Unit(benchmark::kMillisecond);

} // namespace
