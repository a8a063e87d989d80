// The channel's totals, their check against the module's limits and the scan
// times. The totals are derived data: every check recomputes them from the
// tree, never from an earlier result.
#include "user/ToolEIPChannel.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPResource.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"
#include "common/PluginResource.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include <memory>

namespace {

// The trailing backslash lets a bare key be appended to form a full path, for example
// "CHANNEL\\GEN_GROUP_GENERAL\\GEN_MAX_PACKETS".
const CString kGeneral = "CHANNEL\\GEN_GROUP_GENERAL\\";
// AddScanTimeParams adds these three keys together, and ShowScanTimeParams flags them together.
// ComputeScanTimes writes only the last two.
const char* const kScanTimeKeys[] = {"GEN_PLC_SCAN_TIME", "GEN_MINI_SCAN_TIME", "GEN_MODULE_EXC_TIME"};
// The flag bit that ShowScanTimeParams passes to ModifyFlags.
constexpr DWORD kHidden = 0x01;
// Ranges "PPS_0" to "PPS_19" are read; later numbers never are.
constexpr int kMaxRanges = 20;
// The settings are read into a buffer of this size, so a text keeps 49 characters.
constexpr DWORD kValueBuffer = 50;

// Accumulator for one ComputeChannelTotals pass, filled by the Add*Totals helpers.
struct ST_TOTALS
{
    // Image sizes in bytes, kept in 32 bits so that an oversized channel cannot wrap back under its limits.
    DWORD dwInput = 0;
    DWORD dwOutput = 0;
    // Summed as a double so that fractional rates such as 1000/3 add up before the single
    // truncation to a DWORD.
    double dPackets = 0.0;
    // One for each display connection of a device or rack module, plus a fixed 2 for each local
    // slave.
    DWORD dwConnections = 0;
    // Counts every root node whose equipment state can be read, including nodes with state 0 that
    // add nothing else.
    DWORD dwDevices = 0;
};

// Returns the ReadUnsigned result for the key under the channel's general group.
BOOL ReadGeneral(CAppParamGroup* pRoot, const char* pszKey, DWORD& dwValue)
{
    return ReadUnsigned(pRoot, kGeneral + pszKey, dwValue);
}

// Only where the group already holds the value; nothing is added.
void WriteGeneral(CAppParamGroup* pRoot, const char* pszKey, DWORD dwValue)
{
    // A missing key is left missing, so the general group's layout comes only from
    // AddScanTimeParams and the templates.
    if (CAppParam* pParam = pRoot->_GetAt(kGeneral + pszKey))
        pParam->SetValue(static_cast<ULONG>(dwValue));
}

// Starts from dwDefault and returns it whenever the read fails, so a failed read never yields a
// partly written value.
DWORD ReadOr(CAppParamGroup* pGroup, const char* pszKey, DWORD dwDefault)
{
    DWORD dwValue = dwDefault;
    return ReadUnsigned(pGroup, pszKey, dwValue) ? dwValue : dwDefault;
}

// Walks the children that match PATTERN_DISPLAY_CONN. Each one counts as a connection even when it
// has no group or is of type 63, and then its sizes are 0. Sizes are masked to 16 bits: 0x12345
// becomes 0x2345.
void AddConnectionTotals(CAppParamGroup* pNode, ST_TOTALS& totals)
{
    CAppParam* pDisplay = pNode->_GetAt(KEY_DISPLAYGRP_CONN);
    CAppParamGroup* pConnections = pDisplay != nullptr ? pDisplay->GetGroup() : nullptr;
    if (pConnections == nullptr)
        return;
    POSITION pos = pConnections->GetStartPosition();
    while (pos != nullptr) {
        // The walk ends at the first null the pattern search returns.
        CAppParam* pChild = pConnections->GetNextPtr(PATTERN_DISPLAY_CONN, pos);
        if (pChild == nullptr)
            break;
        CAppParamGroup* pConnection = pChild->GetGroup();
        ++totals.dwConnections;
        DWORD dwInput = 0;
        DWORD dwOutput = 0;
        // A rack-optimised module's data travel in its rack's connection.
        if (pConnection != nullptr && GetConnectionType(pConnection) != 63) {
            dwInput = ReadOr(pConnection, KEY_GEN_INPUT_SIZE, 0) & 0xFFFF;
            dwOutput = ReadOr(pConnection, KEY_GEN_OUTPUT_SIZE, 0) & 0xFFFF;
        }
        // A zero size still pads the running total to the PLC alignment.
        AddAlignedSize(totals.dwInput, dwInput);
        AddAlignedSize(totals.dwOutput, dwOutput);
        GetConnectionPacketRate(totals.dPackets, pConnection);
    }
}

// Adds the device's own connections, then those of each rack module. A module is skipped when it
// has no group, has an empty file name, or uses the same EDS file as the device.
void AddDeviceTotals(CAppParamGroup* pDevice, ST_TOTALS& totals)
{
    AddConnectionTotals(pDevice, totals);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    if (pRack == nullptr)
        return;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pModule == nullptr || GetParamText(pModule, KEY_INF_FILE_NAME).IsEmpty() ||
            IsSameEdsFile(pModule, pDevice))
            continue;
        AddConnectionTotals(pModule, totals);
    }
}

// A local slave always adds 2 connections. Each ASSY* assembly of type 1 or 2 grows the input
// image, and type 3 grows the output image. Other types, and assemblies whose type or size cannot
// be read, add nothing. A child that is not a group throws CAppException.
void AddLocalSlaveTotals(CAppParamGroup* pSlave, ST_TOTALS& totals)
{
    totals.dwConnections += 2;
    POSITION pos = pSlave->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pSlave->GetNextPtr("ASSY*", pos);
        if (pChild == nullptr)
            break;
        CAppParamGroup* pAssembly = pChild->GetGroup();
        if (pAssembly == nullptr)
            throw CAppException("userconfig", __LINE__, "Error Group Connection");
        DWORD dwType = 0;
        DWORD dwSize = 0;
        if (!ReadUnsigned(pAssembly, "LINK_IO_ASSY_TYPE", dwType) || !ReadUnsigned(pAssembly, "LINK_IO_ASSY_SIZE", dwSize))
            continue;
        if (dwType == 1 || dwType == 2)
            AddAlignedSize(totals.dwInput, dwSize);
        else if (dwType == 3)
            AddAlignedSize(totals.dwOutput, dwSize);
    }
}

// The first "%lu-%lu" pair of the text: digits only, each within 32 bits.
BOOL ParseRange(const char* psz, DWORD& dwLow, DWORD& dwHigh)
{
    // Skips leading blanks, requires a digit, and accumulates in 64 bits. It fails as soon as the
    // value passes 0xFFFFFFFF, so "4294967296" fails on its last digit. No blank may sit before
    // the '-' ("10 -20" fails), and text after the second number is ignored ("10-20x" gives 10 and
    // 20).
    auto number = [&psz](DWORD& dwValue) {
        while (*psz == ' ' || *psz == '\t')
            ++psz;
        if (*psz < '0' || *psz > '9')
            return FALSE;
        unsigned long long ull = 0;
        while (*psz >= '0' && *psz <= '9') {
            ull = ull * 10 + static_cast<unsigned>(*psz++ - '0');
            if (ull > 0xFFFFFFFFull)
                return FALSE;
        }
        dwValue = static_cast<DWORD>(ull);
        return TRUE;
    };
    if (!number(dwLow) || *psz != '-')
        return FALSE;
    ++psz;
    return number(dwHigh);
}

// A value of the section as a profile number; FALSE when the key is absent.
BOOL ReadProfileNumber(const CString& strFile, const CString& strKey, int& nValue)
{
    // When the key is absent, GetPrivateProfileString copies the default, so reading back kMissing
    // means the key is missing. Only then is the same key read again as an integer.
    char szText[kValueBuffer] = {};
    static const char kMissing[] = "\x01missing";
    GetPrivateProfileString("Values", strKey, kMissing, szText, kValueBuffer, strFile);
    if (CString(szText) == kMissing)
        return FALSE;
    nValue = static_cast<int>(GetPrivateProfileInt("Values", strKey, 0, strFile));
    return TRUE;
}

// The margin and the free CPU share of the range holding the packets.
BOOL LookUpScanSettings(DWORD dwPackets, int& nMargin, int& nCpuFree)
{
    // The INI file is chosen by PLC family. Margin must exist. Ranges PPS_0, PPS_1 and onward are
    // tried in order, and the first missing or malformed range ends the search with FALSE. For
    // example, with PPS_0 "0-100" and PPS_1 "101-500", 250 packets match i = 1 and CPU_Free_1 is
    // read. A missing CPU_Free value becomes -1, which fails unless the margin is below -1.
    CString strFamily;
    GetPlcFamilyName(strFamily);
    const CString strFile = GetIniPath() + "/" + CheckedFormat(FMT_SCAN_INI, strFamily);
    if (!ReadProfileNumber(strFile, "Margin", nMargin))
        return FALSE;
    for (int i = 0; i < kMaxRanges; ++i) {
        char szRange[kValueBuffer] = {};
        GetPrivateProfileString("Values", CheckedFormat("PPS_%d", i), "NotFound", szRange, kValueBuffer, strFile);
        if (CString(szRange) == "NotFound")
            return FALSE;
        DWORD dwLow = 0;
        DWORD dwHigh = 0;
        if (!ParseRange(szRange, dwLow, dwHigh))
            return FALSE;
        if (dwLow <= dwPackets && dwPackets <= dwHigh) {
            if (!ReadProfileNumber(strFile, CheckedFormat("CPU_Free_%d", i), nCpuFree))
                nCpuFree = -1;
            // No share left above the margin gives no meaningful scan time.
            return nCpuFree > nMargin;
        }
    }
    return FALSE;
}

// The text is kept in the global g_strMessage, written to the output, and then shown in a modal
// message box.
void ReportCapacity(const CString& strText)
{
    g_strMessage = strText;
    WriteOutput(g_strMessage, 0);
    AfxMessageBox(g_strMessage, MB_OK);
}

} // namespace

// Adds dwAdd, then rounds up to a multiple of 4 when the PLC alignment is 4, or to a multiple of 2
// otherwise. For example, with alignment 4, 6 + 3 = 9 becomes 12. With dwAdd 0 it only pads.
void AddAlignedSize(DWORD& dwSize, DWORD dwAdd)
{
    const DWORD dwAlign = GetPlcAlignment() == 4 ? 4 : 2;
    dwSize += dwAdd;
    if (dwSize % dwAlign != 0)
        dwSize += dwAlign - dwSize % dwAlign;
}

// Fails, leaving dPackets unchanged, when any of the two modes or the RPI cannot be read.
// Otherwise each active direction adds 1000/RPI: an RPI of 10 with both directions active adds 2 ×
// 100 = 200.
BOOL GetConnectionPacketRate(double& dPackets, CAppParamGroup* pDisplayGroup)
{
    DWORD dwInputMode = 0;
    DWORD dwOutputMode = 0;
    DWORD dwRpi = 0;
    if (!ReadUnsigned(pDisplayGroup, KEY_GEN_INPUT_MODE, dwInputMode) ||
        !ReadUnsigned(pDisplayGroup, KEY_GEN_OUTPUT_MODE, dwOutputMode) ||
        !ReadUnsigned(pDisplayGroup, KEY_GEN_RPI, dwRpi))
        return FALSE;
    // A null direction (mode 1) sends nothing; an RPI of 0 gives no rate.
    const int nDirections = (dwInputMode != 1 ? 1 : 0) + (dwOutputMode != 1 ? 1 : 0);
    if (dwRpi != 0)
        dPackets += nDirections * (1000.0 / dwRpi);
    return TRUE;
}

// The input image starts at GEN_MAX_CONNECTIONS / 8 bytes, for example 16 bytes for 128
// connections. Nodes whose state cannot be read are skipped entirely. Only the two EtherNet/IP
// aliases add sizes and connections. Both image totals are aligned and halved before they are
// written.
void ComputeChannelTotals()
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    ST_TOTALS totals;
    // The input image begins with one bit per possible connection.
    DWORD dwMaxConnections = 0;
    ReadGeneral(pRoot, "GEN_MAX_CONNECTIONS", dwMaxConnections);
    totals.dwInput = dwMaxConnections >> 3;
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pNode = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pNode == nullptr)
            continue;
        DWORD dwState = 0;
        if (!ReadUnsigned(pNode, KEY_EQUIPMENT_STATE, dwState))
            continue;
        ++totals.dwDevices;
        if (dwState == 0)
            continue;
        const CString strAlias = pNode->GetAlias();
        if (strAlias == ALIAS_EQUIPMENT_PROFILE_EIP)
            AddDeviceTotals(pNode, totals);
        else if (strAlias == ALIAS_SLAVE_EIP)
            AddLocalSlaveTotals(pNode, totals);
    }
    // Clamps the rate to the largest DWORD instead of relying on an out-of-range conversion.
    const DWORD dwPackets = totals.dPackets >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(totals.dPackets);
    WriteGeneral(pRoot, "GEN_CURRENT_PACKETS", dwPackets);
    WriteGeneral(pRoot, "GEN_CURRENT_CONNECTIONS", totals.dwConnections);
    WriteGeneral(pRoot, "GEN_CURRENT_NUMBER_DEVICE", totals.dwDevices);
    // Pads the total with no added size, so the halved value written next is a whole number.
    AddAlignedSize(totals.dwOutput, 0);
    WriteGeneral(pRoot, "GEN_OUTPUT_CURRENT_SIZE", totals.dwOutput / 2);
    AddAlignedSize(totals.dwInput, 0);
    WriteGeneral(pRoot, "GEN_INPUT_CURRENT_SIZE", totals.dwInput / 2);
    // The scan time works on the aligned byte totals, not on the halved values stored above.
    ComputeScanTimes(totals.dwOutput + totals.dwInput, dwPackets);
}

// When the settings lookup fails, the scan-time parameters are hidden and nothing is written.
// Otherwise GEN_MODULE_EXC_TIME counts started 1000-byte blocks: 0 bytes gives 1, 1500 bytes gives
// 2, and more than 51000 bytes gives 0.
void ComputeScanTimes(DWORD dwTotalBytes, DWORD dwPackets)
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    int nMargin = 0;
    int nCpuFree = 0;
    if (!LookUpScanSettings(dwPackets, nMargin, nCpuFree)) {
        ShowScanTimeParams(pRoot, 0);
        return;
    }
    // Started blocks of 1000 bytes; none beyond 51 blocks.
    DWORD dwExchange = 0;
    if (dwTotalBytes == 0)
        dwExchange = 1;
    else if (dwTotalBytes <= 51000)
        dwExchange = (dwTotalBytes + 999) / 1000;
    WriteGeneral(pRoot, "GEN_MODULE_EXC_TIME", dwExchange);
    // Single precision, as the module's figures were made: exactly one half rounds down.
    const DWORD dwFree = static_cast<DWORD>(nCpuFree) - static_cast<DWORD>(nMargin);
    const float fFree = static_cast<float>(dwFree) / 100.0f;
    const float fQuotient = static_cast<float>(dwExchange) / fFree;
    DWORD dwScan = static_cast<DWORD>(fQuotient);
    if (fQuotient - static_cast<float>(dwScan) > 0.5f)
        ++dwScan;
    WriteGeneral(pRoot, "GEN_MINI_SCAN_TIME", dwScan);
}

// Recomputes the totals, then checks packets, connections and devices in that order. The first one
// over its maximum is reported and ends the check with FALSE. Any pair that cannot be read is not
// checked. The image sizes are compared in the halved units that ComputeChannelTotals stored.
BOOL CheckChannelTotals(int nMode)
{
    ComputeChannelTotals();
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return FALSE;
    // Only mode 1 prefixes each message with the cannot-save text.
    const CString strPrefix = nMode == 1 ? LoadPluginString(IDS_CANNOT_SAVE) : CString();
    static const struct
    {
        const char* pszCurrent;
        const char* pszMaximum;
        unsigned nText;
    } kLimits[] = {{"GEN_CURRENT_PACKETS", "GEN_MAX_PACKETS", IDS_TOOL_TOO_MANY_PACKETS},
                   {"GEN_CURRENT_CONNECTIONS", "GEN_MAX_CONNECTIONS", IDS_TOOL_TOO_MANY_CONNECTIONS},
                   {"GEN_CURRENT_NUMBER_DEVICE", "GEN_MAX_NUMBER_DEVICE", IDS_TOOL_TOO_MANY_DEVICES}};
    for (const auto& limit : kLimits) {
        DWORD dwCurrent = 0;
        DWORD dwMaximum = 0;
        if (ReadGeneral(pRoot, limit.pszCurrent, dwCurrent) && ReadGeneral(pRoot, limit.pszMaximum, dwMaximum) &&
            dwCurrent > dwMaximum) {
            // The format receives the current value first, then the maximum.
            ReportCapacity(strPrefix + CheckedFormat(LoadToolString(limit.nText), dwCurrent, dwMaximum));
            return FALSE;
        }
    }
    // Runs only after the three limits pass, and its FALSE ends the check before the image sizes
    // are compared.
    if (!CountLocalSlaves(nMode == 1))
        return FALSE;
    DWORD dwOutput = 0;
    DWORD dwInput = 0;
    DWORD dwInputMax = 0;
    DWORD dwOutputMax = 0;
    if (ReadGeneral(pRoot, "GEN_OUTPUT_CURRENT_SIZE", dwOutput) && ReadGeneral(pRoot, "GEN_INPUT_CURRENT_SIZE", dwInput) &&
        ReadGeneral(pRoot, "GEN_INPUT_MAX_SIZE", dwInputMax) && ReadGeneral(pRoot, "GEN_OUTPUT_MAX_SIZE", dwOutputMax) &&
        (dwOutput > dwOutputMax || dwInput > dwInputMax)) {
        // The argument order is input, output, input maximum, output maximum, and the tool
        // string's specifiers must follow it.
        ReportCapacity(strPrefix + CheckedFormat(LoadToolString(IDS_TOOL_IMAGE_TOO_LARGE), dwInput, dwOutput,
                                                 dwInputMax, dwOutputMax));
        return FALSE;
    }
    return TRUE;
}

// Copies each missing scan-time key from its SYS_CONST template in the configuration resources.
// Keys already present, and keys without a template, are left as they are.
void AddScanTimeParams(CAppParamGroup* pRoot)
{
    CAppParam* pFound = pRoot != nullptr ? pRoot->_GetAt("CHANNEL\\GEN_GROUP_GENERAL") : nullptr;
    CAppParamGroup* pGeneral = pFound != nullptr ? pFound->GetGroup() : nullptr;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CAppResources* pResources = pLink != nullptr ? pLink->GetResources() : nullptr;
    if (pGeneral == nullptr || pResources == nullptr)
        return;
    for (const char* pszKey : kScanTimeKeys) {
        if (pGeneral->_GetAt(pszKey) != nullptr)
            continue;
        CAppParam* pTemplate = pResources->_GetAt(CString("SYS_CONST\\") + pszKey);
        std::unique_ptr<CAppParam> pCopy(pTemplate != nullptr ? CopyParamTree(pTemplate) : nullptr);
        if (pCopy == nullptr)
            continue;
        // A key the template cannot be added under (taken) leaves the copy to be freed here.
        if (pGeneral->SetAt(pTemplate->GetKey(), pCopy.get()) != nullptr)
            pCopy.release();
    }
}

// Only bShow == 1 passes kHidden as the first ModifyFlags argument. Any other value, including
// other nonzero BOOLs, swaps the two arguments.
void ShowScanTimeParams(CAppParamGroup* pRoot, BOOL bShow)
{
    if (pRoot == nullptr)
        return;
    for (const char* pszKey : kScanTimeKeys)
        if (CAppParam* pParam = pRoot->_GetAt(kGeneral + pszKey))
            pParam->ModifyFlags(bShow == 1 ? kHidden : 0, bShow == 1 ? 0 : kHidden);
}
