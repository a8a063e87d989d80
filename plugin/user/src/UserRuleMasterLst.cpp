// The channel part of the listing: a communication summary of every device and
// connection, then the channel's parameters and its TCP/IP and SNMP settings.
#include "user/UserRuleListing.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppResources.h"

#include <initializer_list>

namespace {

// The 29-dash rule written under each "Device:" or "Local Slave:" header.
const CString kDeviceDashes(CString('-', 29));

} // namespace

// Registers dynamic creation of the channel rule under the name "Rule Master Lst".
IMPLEMENT_DYNCREATE(CUserRuleMasterLst, CUserRuleLstTls)
CAppDynamic::ST_REGISTER_CLASS CUserRuleMasterLst::m_stRegisterClass = {RUNTIME_CLASS(CUserRuleMasterLst),
    &CUserRuleMasterLst::_ResourcesInit, "Rule Master Lst"};
void CUserRuleMasterLst::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleMasterLst"); }

CUserRuleMasterLst::~CUserRuleMasterLst() = default;

// Both pointers are checked before the expert file state is touched, so a bad call leaves that
// state unchanged.
void CUserRuleMasterLst::WriteListing(CAppParamGroup* pRoot, CBaseLstFile* pFile)
{
    if (pFile == nullptr || pRoot == nullptr)
        APP_THROW("Bad pointer");
    // The device rules add to it while the device sections are written; it is put in place at the end.
    BeginExpertConnectionFile();
    // pChannel can be null. The target, service and comm loop checks it before iterating.
    CAppParamGroup* pChannel = ChildGroup(pRoot, "CHANNEL");

    pFile->WriteTitle("Module Communication", 0);
    // The totals start at zero and are filled by WriteDevices through references. The summary is
    // written after all the device sections.
    double dPackets = 0;
    int nConnections = 0;
    DWORD dwOutput = 0;
    DWORD dwInput = 0;
    WriteDevices(pRoot, dPackets, nConnections, pFile, dwOutput, dwInput);
    pFile->WriteLine("Summary", TRUE);
    pFile->WriteLine("-------", TRUE);
    // %g prints the rate in short form, for example 200 or 33.3333.
    pFile->WriteLine(CheckedFormat("Packet/Seconds for all the Configuration        = %g", dPackets), TRUE);
    // The trailing CR-LF pairs add blank lines before the size lines.
    pFile->WriteLine(CheckedFormat("Number of Connections for all the Configuration = %d\r\n\r\n", nConnections), TRUE);
    pFile->WriteLine(CheckedFormat("Network Output Size    = %3d   Bytes", dwOutput), TRUE);
    pFile->WriteLine(CheckedFormat("Network Input Size     = %3d   Bytes\r\n", dwInput), TRUE);

    pFile->WriteTitle("Channel Information", 0);
    static CStringArray s_general = KeyList({"GEN_MODULE_NAME", "GEN_INPUT_OFFSET", "GEN_INPUT_MAX_SIZE",
        "GEN_INPUT_CURRENT_SIZE", "GEN_OUTPUT_OFFSET", "GEN_OUTPUT_MAX_SIZE", "GEN_OUTPUT_CURRENT_SIZE",
        "GEN_MAX_NUMBER_DEVICE", "GEN_CURRENT_NUMBER_DEVICE", "GEN_MAX_CONNECTIONS", "GEN_CURRENT_CONNECTIONS",
        "GEN_MAX_PACKETS", "GEN_CURRENT_PACKETS", "GEN_MINI_SCAN_TIME", "GEN_MODULE_EXC_TIME"});
    static CStringArray s_ethernet = KeyList({"ETH_BAUD_RATE", "ETH_FRM_FORMAT"});
    static CStringArray s_ethernetIp =
        KeyList({"FWOPEN_IO", "FWOPEN_EM", "EM_CONN_RPI", "EM_REQ_TIMEOUT", "STOP_BEHAVIOR", "ALLOW_EXP_MESS"});
    if (CAppParamGroup* pGroup = ChildGroup(pChannel, "GEN_GROUP_GENERAL"))
        pFile->WriteParamSection(pGroup, "General", s_general, "=");
    if (CAppParamGroup* pGroup = ChildGroup(pChannel, "GEN_GROUP_ETHERNET"))
        pFile->WriteParamSection(pGroup, "Ethernet", s_ethernet, "=");
    if (CAppParamGroup* pGroup = ChildGroup(pChannel, "GEN_GROUP_ETHERNET_IP"))
        pFile->WriteParamSection(pGroup, "Ethernet/IP", s_ethernetIp, "=");

    // Target, service and comm groups are listed only in support mode 1.
    if (GetSupportMode() == 1 && pChannel != nullptr) {
        for (POSITION pos = pChannel->GetStartPosition(); pos != nullptr;) {
            CAppParam* pChild = pChannel->GetNextPtr(pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            if (pGroup == nullptr)
                continue;
            const CString strKey = pGroup->GetKey();
            // A Find result of 0 means the key starts with the prefix; for example, "TARGET_1"
            // goes to WriteTargetGroup. A key that matches none of the three prefixes is not
            // written.
            if (strKey.Find("TARGET_") == 0)
                WriteTargetGroup(pGroup, pFile);
            else if (strKey.Find("SERVICE_") == 0)
                WriteServiceGroup(pGroup, pFile);
            else if (strKey.Find("COMM_") == 0)
                WriteCommGroup(pGroup, pFile);
        }
    }

    pFile->WriteTitle("TCP/IP Information", 0);
    static CStringArray s_tcpip = KeyList({"ADDR_MODE", "GEN_IPADDR", "GEN_IPGATEWAY", "GEN_IPMASK"});
    static CStringArray s_snmp = KeyList({"SNMP_TEXT_IP_MANAGER", "SNMP_IP_MANAGER1", "SNMP_IP_MANAGER2",
        "SNMP_TEXT_AGENT", "SNMP_MANAGE", "SNMP_LOCATION", "SNMP_CONTACT", "SNMP_TEXT_COMMUNITY", "SNMP_COMMUNITY_SET",
        "SNMP_COMMUNITY_GET", "SNMP_COMMUNITY_TRAP", "SNMP_TEXT_SECURITY", "SNMP_SECURITY_FAILURE"});
    // The TCP/IP title is written even when there is no TCPIP group.
    if (CAppParamGroup* pTcpip = ChildGroup(pRoot, "TCPIP")) {
        pFile->WriteParamSection(pTcpip, "General", s_tcpip, "=");
        pFile->WriteParamSection(pTcpip, "SNMP", s_snmp, "=");
    }
}

// Writes or removes the expert connection file at the end of the listing. The returned result is
// ignored here.
void CUserRuleMasterLst::EndListing(CBaseLstFile* /*pFile*/)
{
    PutExpertConnectionFile();
}

void CUserRuleMasterLst::WriteDevices(CAppParamGroup* pRoot, double& dPackets, int& nConnections,
    CBaseLstFile* pFile, DWORD& dwOutputSize, DWORD& dwInputSize)
{
    CPtrList devices;
    // Devices are listed in the order SortByKestraneNumber puts into the list.
    SortByKestraneNumber(devices, pRoot);
    for (POSITION pos = devices.GetHeadPosition(); pos != nullptr;) {
        auto* pDevice = static_cast<CAppParamGroup*>(devices.GetNext(pos));
        if (pDevice == nullptr)
            continue;
        // A device without a state is not listed, as in the device sections.
        DWORD dwState = 0;
        // A failed read and a state of 0 are treated the same way.
        if (!pDevice->GetValue(KEY_EQUIPMENT_STATE, dwState) || dwState == 0)
            continue;
        DWORD dwNumber = 0;
        // A missing number stays 0. %03d pads it, so 7 prints as "007".
        pDevice->GetValue("KESTRANE NUMBER", dwNumber);

        // The local slave prints only its connection id. It adds nothing to the totals.
        if (pDevice->GetAlias() == "SLAVE_EIP") {
            pFile->WriteLine(CheckedFormat("Local Slave: %03d", dwNumber), TRUE);
            pFile->WriteLine(kDeviceDashes, TRUE);
            WriteValueLine(pDevice, KEY_GEN_CONN_ID, pFile);
            pFile->WriteLine("\r\n", TRUE);
            continue;
        }

        pFile->WriteLine(CheckedFormat("Device: %03d", dwNumber), TRUE);
        pFile->WriteLine(kDeviceDashes, TRUE);
        // The adapter kind is taken once from the device and reused for every module's
        // connections.
        const int nKind = GetEdsAdapterKind(pDevice);
        double dDevicePackets = 0;
        int nDeviceConnections = 0;
        DWORD dwDeviceOutput = 0;
        DWORD dwDeviceInput = 0;
        // The device's own connections and those of its modules all add to the same per-device
        // counters.
        WriteConnections(pDevice, dDevicePackets, nDeviceConnections, pFile, nKind, dwDeviceOutput, dwDeviceInput);
        for (POSITION posRack = pDevice->GetStartPosition(); posRack != nullptr;) {
            // Only children that match PATTERN_GRP_CHASSISMODULE are walked as racks.
            CAppParam* pRackParam = pDevice->GetNextPtr(PATTERN_GRP_CHASSISMODULE, posRack);
            CAppParamGroup* pRack = pRackParam != nullptr ? pRackParam->GetGroup() : nullptr;
            if (pRack == nullptr)
                continue;
            for (POSITION posModule = pRack->GetStartPosition(); posModule != nullptr;) {
                CAppParam* pChild = pRack->GetNextPtr(posModule);
                CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
                // A module is skipped if it has no INF file name or if IsSameEdsFile returns 1.
                if (pModule == nullptr || GetParamText(pModule, KEY_INF_FILE_NAME).IsEmpty() ||
                    IsSameEdsFile(pModule, pDevice) == 1)
                    continue;
                pFile->WriteLine(CheckedFormat("**Module: %s", pModule->GetName(nullptr)), TRUE);
                WriteConnections(pModule, dDevicePackets, nDeviceConnections, pFile, nKind, dwDeviceOutput,
                    dwDeviceInput);
            }
        }
        pFile->WriteLine(CheckedFormat("Packet/Seconds for the Device         = %g", dDevicePackets), TRUE);
        pFile->WriteLine(CheckedFormat("Number of Connections for the Device  = %d", nDeviceConnections), TRUE);
        pFile->WriteLine(CheckedFormat("Network Output Size    = %3d   Bytes", dwDeviceOutput), TRUE);
        pFile->WriteLine(CheckedFormat("Network Input Size     = %3d   Bytes\r\n", dwDeviceInput), TRUE);
        // Each device's figures are added to the channel totals after its own summary is written.
        dPackets += dDevicePackets;
        nConnections += nDeviceConnections;
        dwOutputSize += dwDeviceOutput;
        dwInputSize += dwDeviceInput;
    }
}

void CUserRuleMasterLst::WriteConnections(CAppParamGroup* pNode, double& dPackets, int& nConnections,
    CBaseLstFile* pFile, int nAdapterKind, DWORD& dwOutputSize, DWORD& dwInputSize)
{
    // A node without a connection group adds nothing.
    CAppParamGroup* pConnections = ChildGroup(pNode, KEY_DISPLAYGRP_CONN);
    if (pConnections == nullptr)
        return;
    for (POSITION pos = pConnections->GetStartPosition(); pos != nullptr;) {
        CAppParam* pChild = pConnections->GetNextPtr(PATTERN_DISPLAY_CONN, pos);
        CAppParamGroup* pConnection = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pConnection == nullptr)
            continue;
        // The connection is counted before its values are checked, so one with missing modes or
        // RPI still counts, with 0 packets.
        ++nConnections;
        pFile->WriteLine(CheckedFormat("      Connection: %s", pConnection->GetName(nullptr)), TRUE);
        WriteValueLine(pConnection, KEY_GEN_CONN_ID, pFile);

        DWORD dwInputMode = 0;
        DWORD dwOutputMode = 0;
        if (!pConnection->GetValue(KEY_GEN_INPUT_MODE, dwInputMode) ||
            !pConnection->GetValue("GEN_OUTPUT_MODE", dwOutputMode)) {
            pFile->WriteLine("        Packet/seconds =   0\r\n", TRUE);
            continue;
        }
        // Mode 1 is a direction that carries no data.
        const int nPackets = (dwInputMode != 1 ? 1 : 0) + (dwOutputMode != 1 ? 1 : 0);
        DWORD dwRpi = 0;
        if (!pConnection->GetValue(KEY_GEN_RPI, dwRpi)) {
            pFile->WriteLine("        Packet/seconds      =   0\r\n", TRUE);
            continue;
        }
        // For example, an RPI of 10 with both directions active gives 1000/10*2 = 200. An RPI of 0
        // gives 0 instead of a division by zero.
        const double dRate = dwRpi == 0 ? 0.0 : (1000.0 / dwRpi) * nPackets;
        pFile->WriteLine(CheckedFormat("        Packet/seconds      = %g", dRate), TRUE);
        dPackets += dRate;

        WORD wInput = 0;
        WORD wOutput = 0;
        // Sizes are written only when GetConnectionDataSizes succeeds. On failure both are reset
        // to 0, so nothing partial reaches the totals.
        if (GetConnectionDataSizes(pConnection, nAdapterKind, wInput, wOutput)) {
            pFile->WriteLine(CheckedFormat("        Network Output Size = %3d   Bytes", wOutput), TRUE);
            pFile->WriteLine(CheckedFormat("        Network Input Size  = %3d   Bytes", wInput), TRUE);
        } else {
            wInput = 0;
            wOutput = 0;
        }
        pFile->WriteLine("\r\n", TRUE);
        dwOutputSize += wOutput;
        dwInputSize += wInput;
    }
}

void CUserRuleMasterLst::WriteValueLine(CAppParamGroup* pNode, const char* pszKey, CBaseLstFile* pFile)
{
    // A null node or an absent key writes nothing.
    CAppParam* pParam = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr)
        return;
    long lValue = 0;
    // lValue starts at 0, and the result of GetValue is not checked.
    pParam->GetValue(lValue);
    // The name comes from the listing file's resources. %3d pads to three places, so 5 prints as "
    // 5".
    pFile->WriteLine(CheckedFormat("        %s = %3d", pParam->GetName(pFile->GetResources()), lValue), TRUE);
}

void CUserRuleMasterLst::WriteTargetGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile)
{
    // These keys, in this order, are handed to WriteParamSection for the "Target" section.
    static CStringArray s_keys =
        KeyList({"TARGET_VERSION", "TARGET_FLAG", "TARGET_SIN_FAMILLY", "TARGET_SIN_PORT", "TARGET_SIN_ADDR"});
    pFile->WriteParamSection(pGroup, "Target", s_keys, "=");
}

void CUserRuleMasterLst::WriteServiceGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile)
{
    static CStringArray s_keys = KeyList({"SERVICE_VERSION", "SERVICE_FLAGS", "SERVICE_NAME"});
    pFile->WriteParamSection(pGroup, "Service", s_keys, "=");
}

void CUserRuleMasterLst::WriteCommGroup(CAppParamGroup* pGroup, CBaseLstFile* pFile)
{
    static CStringArray s_keys = KeyList({"COMM_VENDOR", "COMM_NETWORK", "COMM_INTERFACE", "COMM_TARGET",
        "COMM_HANDLE", "COMM_NODE", "COMM_NODEMAX", "COMM_FLAGS", "COMM_MTU", "COMM_NAME", "COMM_ALIAS", "COMM_PAD"});
    pFile->WriteParamSection(pGroup, "Comm", s_keys, "=");
}
