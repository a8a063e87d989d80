// The I/O connection records of CNFEIPIO block 5: record, path, electronic key,
// configuration data and the item that carries them.
#include "user/UserRuleCnfEtherNetIP.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "user/MasterRuleCnf.h"
#include "edscore/NumberParser.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"

#include "common/BaseLnkConfig.h"
#include "common/CnfBlock.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "platform/Resource.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <cstring>
#include <new>

namespace {

// Written into each connection record's wImplKind; the revision goes into each implementation
// block.
constexpr WORD kImplKind = 111;
constexpr WORD kImplRevision = 35;
// 400 bytes is the 200 words of IDS_CNF_CONFIG_TOO_BIG for config1 plus config2. 468 bytes is the
// 234 words of IDS_CNF_PATH_TOO_BIG once the path is added.
constexpr WORD kMaxConfigBytes = 400;
constexpr WORD kMaxPathAndConfigBytes = 468;
// Bits 0-8 of the network connection parameters hold the size.
constexpr WORD kMaxNetworkSize = 0x1FF;

// The message IDs. Each one appears in both language tables below.
enum : UINT {
    IDS_CNF_MEMORY = 11064,
    IDS_CNF_UNKNOWN_PATH_PART = 11174,
    IDS_CNF_RACK_SIZE_KEY = 11196,
    IDS_CNF_CONFIG_TOO_BIG = 11204,
    IDS_CNF_PATH_TOO_BIG = 11205,
    IDS_CNF_TRANSFER_FORMAT = 11324,
    IDS_CNF_MAJOR_ABOVE_127 = 11329,
    IDS_CNF_PATH_VALUE_SIZE = 11331,
    IDS_CNF_CONFIG_SIZE = 11332,
    IDS_CNF_CONFIG_PARAM = 11333,
    IDS_CNF_ASSEMBLY_VALUES = 11335,
    // Our own reports of what the record cannot carry.
    IDS_CNF_NETWORK_SIZE = 11640,
    IDS_CNF_BAD_KEYING = 11641,
    IDS_CNF_BAD_SLOT = 11642,
    IDS_CNF_SYMBOL_TOO_LONG = 11643,
};

// Each text takes the arguments that its Report or WriteOutput call passes, in that order. Both
// tables must keep the same placeholders for each ID.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_CNF_MEMORY, "Memory error."},
    {IDS_CNF_UNKNOWN_PATH_PART, "The path of the connection of the device %s contains the unknown part %s."},
    {IDS_CNF_RACK_SIZE_KEY,
        "File %s: Constructor key 1_RackSize is discovered in <%s:%s>, this assembly will be replaced by 0x0001 0x0000."},
    {IDS_CNF_CONFIG_TOO_BIG,
        "Error: Invalid EDS, configuration of %s will generate an invalid fw_open path (Config1+Config2>200 WORDS). For "
        "security reason this parameters will not be saved in binary file (device will not start correctly)."},
    {IDS_CNF_PATH_TOO_BIG,
        "Error: Invalid EDS, configuration of %s will generate an invalid fw_open path (Connection "
        "Path+Config1+Config2>234 WORDS). For security reason this parameters will not be saved in binary file (device "
        "will not start correctly)."},
    {IDS_CNF_TRANSFER_FORMAT, "Saving %s: Real time transfer format (=%d) not valid.\n "},
    {IDS_CNF_MAJOR_ABOVE_127,
        "The major version %d is superior to 127. The keying on the major version will not be made.\n"},
    {IDS_CNF_PATH_VALUE_SIZE, "The parameter %s must be BYTE, WORD or DWORD to be inserted in the connection path.\n"},
    {IDS_CNF_CONFIG_SIZE, "Error retrieving configuration size for connection %s. \n"},
    {IDS_CNF_CONFIG_PARAM, "Parameter %s not found in the EDS to create the configuration part of the connection.\n"},
    {IDS_CNF_ASSEMBLY_VALUES, "Error to get the values of %s.\n"},
    {IDS_CNF_NETWORK_SIZE,
        "Saving %s: the connection %s carries %u bytes on the network, more than 511; it is not saved.\n"},
    {IDS_CNF_BAD_KEYING, "Saving %s: the keying %u is not valid; the connection is saved without key.\n"},
    {IDS_CNF_BAD_SLOT, "Saving %s: the slot 0 has no slot before it; the path is saved without it.\n"},
    {IDS_CNF_SYMBOL_TOO_LONG,
        "Saving %s: the symbol has %d characters, more than 255; the path is saved without it.\n"},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_CNF_MEMORY, "Erreur mémoire."},
    {IDS_CNF_UNKNOWN_PATH_PART, "Le chemin de la connexion de l'équipement %s contient la partie inconnue %s."},
    {IDS_CNF_RACK_SIZE_KEY,
        "Fichier %s : la clé constructeur 1_RackSize est trouvée dans <%s:%s>, cet assemblage sera remplacé par 0x0001 "
        "0x0000."},
    {IDS_CNF_CONFIG_TOO_BIG,
        "Erreur : EDS invalide, la configuration de %s donnerait un chemin fw_open invalide (Config1+Config2>200 MOTS). "
        "Par sécurité ces paramètres ne seront pas sauvés dans le fichier binaire (l'équipement ne démarrera pas "
        "correctement)."},
    {IDS_CNF_PATH_TOO_BIG,
        "Erreur : EDS invalide, la configuration de %s donnerait un chemin fw_open invalide (Chemin de "
        "connexion+Config1+Config2>234 MOTS). Par sécurité ces paramètres ne seront pas sauvés dans le fichier binaire "
        "(l'équipement ne démarrera pas correctement)."},
    {IDS_CNF_TRANSFER_FORMAT, "Sauvegarde de %s : format de transfert temps réel (=%d) non valide.\n "},
    {IDS_CNF_MAJOR_ABOVE_127,
        "La version majeure %d est supérieure à 127. Le détrompage sur la version majeure ne sera pas fait.\n"},
    {IDS_CNF_PATH_VALUE_SIZE,
        "Le paramètre %s doit être un BYTE, WORD ou DWORD pour être inséré dans le chemin de connexion.\n"},
    {IDS_CNF_CONFIG_SIZE, "Erreur de lecture de la taille de configuration de la connexion %s. \n"},
    {IDS_CNF_CONFIG_PARAM,
        "Paramètre %s introuvable dans l'EDS pour créer la partie configuration de la connexion.\n"},
    {IDS_CNF_ASSEMBLY_VALUES, "Erreur de lecture des valeurs de %s.\n"},
    {IDS_CNF_NETWORK_SIZE,
        "Sauvegarde de %s : la connexion %s transporte %u octets sur le réseau, plus de 511 ; elle n'est pas "
        "sauvée.\n"},
    {IDS_CNF_BAD_KEYING, "Sauvegarde de %s : le détrompage %u n'est pas valide ; la connexion est sauvée sans clé.\n"},
    {IDS_CNF_BAD_SLOT,
        "Sauvegarde de %s : l'emplacement 0 n'a pas d'emplacement avant lui ; le chemin est sauvé sans lui.\n"},
    {IDS_CNF_SYMBOL_TOO_LONG,
        "Sauvegarde de %s : le symbole a %d caractères, plus de 255 ; le chemin est sauvé sans lui.\n"},
};

CString LoadEipCnfString(UINT nId)
{
    // The bundle is built once, on the first call. An ID it cannot load gives an empty string.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.cnfeip", kEnglish, kFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText.Empty();
    return strText;
}

template <class... Args>
void Report(CAppParam* pParam, int nLevel, UINT nId, const Args&... args)
{
    // Loads the text in the bundle's language, formats it with the arguments and reports it
    // against pParam. Level 0 is used for errors and level 1 for the major-revision note.
    ReportParamError(CheckedFormat(LoadEipCnfString(nId), args...), nLevel, pParam);
}

ST_EIP_CNF_HOOKS& Hooks()
{
    // One hook set for the whole program, reached through SetHooks and EipCnfHooks. It starts
    // default-constructed, so WriteRecords calls no hook until one is set.
    static ST_EIP_CNF_HOOKS s_hooks;
    return s_hooks;
}

// The value as an unsigned 32-bit number; FALSE (and the value unchanged) when absent or not a number.
// The variant as an unsigned 32-bit number; a negative value keeps its bits.
BOOL VariantAsDword(CAppVariant v, DWORD& dwValue)
{
    if (v.IsEmpty())
        return FALSE;
    // The unsigned conversion is tried on a copy first, so the signed attempt still starts from
    // the original variant.
    CAppVariant vUnsigned = v;
    if (TryChangeType(vUnsigned, VT_UI4)) {
        dwValue = vUnsigned.ulVal;
        return TRUE;
    }
    if (TryChangeType(v, VT_I4)) {
        dwValue = static_cast<DWORD>(v.lVal);
        return TRUE;
    }
    return FALSE;
}

DWORD NumberOr(CAppParamGroup* pGroup, const char* pszKey, DWORD dwDefault)
{
    // dwValue starts at the default and is passed to NumberValue, so the default stands unless
    // NumberValue writes it.
    DWORD dwValue = dwDefault;
    NumberValue(pGroup, pszKey, dwValue);
    return dwValue;
}

int LowestBit(DWORD dwWord, int nBits)
{
    // Index of the lowest set bit among the low nBits. For 0x8 it is 3. No set bit gives 0, the
    // same as bit 0.
    for (int i = 0; i < nBits; ++i) {
        if ((dwWord >> i) & 1u)
            return i;
    }
    return 0;
}

BYTE IndexOfPowerOfTwo(DWORD dwValue)
{
    // 2, 4 and 8 map to 1, 2 and 3. Every other value, 1 included, maps to 0.
    switch (dwValue) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

// Two characters as one byte; 0 when they are not hexadecimal.
BYTE HexByte(char cHigh, char cLow)
{
    const int nHigh = HexDigit(cHigh);
    const int nLow = HexDigit(cLow);
    // For "3F" this is 3 × 16 + 15 = 63.
    return nHigh < 0 || nLow < 0 ? 0 : static_cast<BYTE>(nHigh * 16 + nLow);
}

std::vector<CString> SplitAtBlanks(const CString& strText)
{
    std::vector<CString> tokens;
    const std::string& s = strText.str();
    size_t i = 0;
    // Only spaces and tabs separate tokens. Runs of them yield no empty token, and an empty text
    // yields an empty list.
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        const size_t nStart = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > nStart)
            tokens.emplace_back(s.substr(nStart, i - nStart).c_str());
    }
    return tokens;
}

void PackBits(const CByteArray& bits, std::vector<BYTE>& data)
{
    const size_t nBits = static_cast<size_t>(bits.GetSize());
    // One bit per entry, lowest bit first within each byte. Ten entries give 2 bytes, and entries
    // 0 and 9 set give {0x01, 0x02}.
    data.assign((nBits + 7) / 8, 0);
    for (size_t i = 0; i < nBits; ++i) {
        if (bits[static_cast<INT_PTR>(i)] != 0)
            data[i / 8] = static_cast<BYTE>(data[i / 8] | (1u << (i % 8)));
    }
}

// The generic parameter (Param3 to Param6) that a field or a path token names, as the connection
// display group keeps its clone: a path names the connection's own copy "243_Param4_<owner>_<connection>".
// Empty for any other parameter.
CString ClonedGenericKey(const CString& strText)
{
    CString strKey = strText;
    strKey.MakeUpper();
    // The match ignores case. "243_Param4_A_B" loses its prefix and is cut at the next underscore
    // to "PARAM4". "Param7" gives an empty result.
    if (strKey.Left(4) == "243_" || strKey.Left(4) == "579_") {
        strKey = strKey.Mid(4);
        if (const int nEnd = strKey.Find('_'); nEnd >= 0)
            strKey = strKey.Left(nEnd);
    }
    for (const char* pszCloned : {"PARAM3", "PARAM4", "PARAM5", "PARAM6"})
        if (strKey == pszCloned)
            return strKey;
    return CString();
}

} // namespace

ST_EIP_CNF_HOOKS CUserRuleCnfEtherNetIP::SetHooks(ST_EIP_CNF_HOOKS hooks)
{
    // Returns the previous hook set so that a caller can put it back.
    ST_EIP_CNF_HOOKS old = Hooks();
    Hooks() = std::move(hooks);
    return old;
}

const ST_EIP_CNF_HOOKS& EipCnfHooks()
{
    return Hooks();
}

CString CUserRuleCnfEtherNetIP::DeviceName() const
{
    // Empty before the first WriteRecords call sets the current node.
    return m_pNode != nullptr ? m_pNode->GetName(nullptr) : CString();
}

void CUserRuleCnfEtherNetIP::AppendWord(std::vector<BYTE>& bytes, WORD wValue)
{
    // Low byte first: 0x1234 appends 0x34 then 0x12.
    bytes.push_back(static_cast<BYTE>(wValue & 0xFF));
    bytes.push_back(static_cast<BYTE>(wValue >> 8));
}

void CUserRuleCnfEtherNetIP::WriteDeviceConnections(CAppParamGroup* pDeviceOrModule, BYTE byStation,
    CNF_EIPIO_DEVICE* pDeviceList, WORD& wInputTotal, WORD& wOutputTotal)
{
    CAppParam* pList = pDeviceOrModule->_GetAt("DISPLAYGRP_CONN");
    CAppParamGroup* pConnections = pList != nullptr ? pList->GetGroup() : nullptr;
    // A device or module without DISPLAYGRP_CONN adds no connection.
    if (pConnections == nullptr)
        return;
    CCnfBlock* pBlock5 = GetMaster()->GetEipIoBlock5();
    if (pBlock5 == nullptr)
        APP_THROW("Bad pointer");
    POSITION pos = pConnections->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pConnections->GetNextPtr(pos);
        CAppParamGroup* pDisplay = pChild != nullptr ? pChild->GetGroup() : nullptr;
        CUserParamConnection* pConnection = pDisplay != nullptr ? FindConfiguredConnection(pDisplay) : nullptr;
        // The first child without a configured connection ends the walk; later children are not
        // written.
        if (pConnection == nullptr)
            return;
        // Sizes are checked, then the parameter listing is written, then the record, for each
        // connection in the group's order.
        pConnection->CheckDataSizes(pDisplay);
        WriteConnectionParamsListing(pDisplay, pConnection, m_pNode);
        WriteConnectionRecord(pDisplay, pConnection, byStation, wInputTotal, wOutputTotal);
        // Only the device's first counted connection sets the first index, from block 5's last
        // record. Module calls continue the same count. The count rises once for each connection
        // written here, whether or not the record reached block 5.
        if (pDeviceList->wConnectionCount == 0)
            pDeviceList->wFirstConnection =
                static_cast<WORD>(pBlock5->GetRecordCount() == 0 ? 0 : pBlock5->GetLastIndex());
        pDeviceList->wConnectionCount = static_cast<WORD>(pDeviceList->wConnectionCount + 1);
    }
}

void CUserRuleCnfEtherNetIP::WriteRack(CAppParamGroup* pNode, BYTE byStation, CNF_EIPIO_DEVICE* pDeviceList,
    WORD& wInputTotal, WORD& wOutputTotal)
{
    POSITION pos = pNode->GetStartPosition();
    // Only the first GRP_CHASSISMODULE* child is used as the rack.
    CAppParam* pRackParam = pNode->GetNextPtr("GRP_CHASSISMODULE*", pos);
    CAppParamGroup* pRack = pRackParam != nullptr ? pRackParam->GetGroup() : nullptr;
    if (pRack == nullptr)
        return;
    CPtrArray modules;
    GetModulesBySlot(pRack, modules);
    // Modules are taken in the order GetModulesBySlot gives. Their connections join the device's
    // device-list entry and totals.
    for (INT_PTR i = 0; i < modules.GetSize(); ++i) {
        auto* pModule = static_cast<CAppParamGroup*>(modules[i]);
        if (pModule != nullptr)
            WriteDeviceConnections(pModule, byStation, pDeviceList, wInputTotal, wOutputTotal);
    }
}

BYTE CUserRuleCnfEtherNetIP::GetModeIndex(CAppParamGroup* pDisplayGroup, const char* pszKey)
{
    // An absent key counts as 4, so the index is 2. The priority index below maps the same way.
    return IndexOfPowerOfTwo(NumberOr(pDisplayGroup, pszKey, 4));
}

BYTE CUserRuleCnfEtherNetIP::GetPriorityIndex(CAppParamGroup* pDisplayGroup, const char* pszKey)
{
    return IndexOfPowerOfTwo(NumberOr(pDisplayGroup, pszKey, 4));
}

BYTE CUserRuleCnfEtherNetIP::BuildTransportTrigger(DWORD dwTriggerAndTransport, CAppParamGroup* pDisplayGroup)
{
    // The transport class is the lowest set bit of the low 16 bits, but bit 1 forces class 1.
    int nClass = LowestBit(dwTriggerAndTransport, 16);
    if (dwTriggerAndTransport & 0x2u)
        nClass = 1;
    // The trigger is the lowest set bit of GEN_INPUT_TRIGGER's low 9 bits, and an absent key gives
    // 0.
    const int nTrigger = LowestBit(NumberOr(pDisplayGroup, "GEN_INPUT_TRIGGER", 1), 9);
    const int nDirection = (dwTriggerAndTransport >> 31) & 1u;
    // The class takes bits 0-3, the trigger bits 4-6 and bit 31 of the mask bit 7. A mask
    // 0x80000004 with trigger 2 gives 2 + 16 + 128 = 146.
    return static_cast<BYTE>(nClass + (nTrigger << 4) + (nDirection << 7));
}

WORD CUserRuleCnfEtherNetIP::GetRealTimeFormat(CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup,
    BOOL bOutput)
{
    BYTE byFormat = TRANSFER_FORMAT_NONE;
    // If the transfer cannot be read, it is reported with 255 and code 0 is used.
    if (!GetConnectionTransfer(pConnection, pDisplayGroup, bOutput ? 1 : 0, byFormat, nullptr)) {
        Report(pDisplayGroup, 0, IDS_CNF_TRANSFER_FORMAT, DeviceName(), 255);
        return 0;
    }
    // Transfer 0 becomes 2, 1 stays 1, 3 stays 3 and 4 becomes 0. Any other value is reported and
    // returns 0xFFFF, which makes WriteConnectionRecord skip the connection.
    switch (byFormat) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 3:
        return 3;
    case 4:
        return 0;
    default:
        Report(pDisplayGroup, 0, IDS_CNF_TRANSFER_FORMAT, DeviceName(), static_cast<int>(byFormat));
        return 0xFFFF;
    }
}

std::vector<BYTE> CUserRuleCnfEtherNetIP::EncodeConnectionName(const CString& strName)
{
    const std::string& s = strName.str();
    std::vector<WORD> units;
    size_t i = 0;
    UINT nCharacters = 0;
    // Reads the name as UTF-8, up to MAX_NAME_CHARACTERS characters, and writes UTF-16 units low
    // byte first. For "é" (0xC3 0xA9): 0x03 shifted by 6 bits, OR 0x29, gives 0xE9, so the result
    // is {0xE9, 0x00, 0x00, 0x00}.
    while (i < s.size() && nCharacters < MAX_NAME_CHARACTERS) {
        const auto c = static_cast<unsigned char>(s[i]);
        DWORD dwCode = 0xFFFD;
        size_t nLength = 1;
        size_t nNeed = 0;
        DWORD dwMin = 0;
        if (c < 0x80) {
            dwCode = c;
        } else if ((c & 0xE0) == 0xC0) {
            nNeed = 1;
            dwCode = c & 0x1F;
            dwMin = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            nNeed = 2;
            dwCode = c & 0x0F;
            dwMin = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            nNeed = 3;
            dwCode = c & 0x07;
            dwMin = 0x10000;
        } else {
            dwCode = 0xFFFD;
        }
        if (nNeed != 0) {
            size_t k = 1;
            // Stops at a byte that is not a continuation byte or at the end of the text. k is then
            // the number of bytes read.
            for (; k <= nNeed && i + k < s.size(); ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80)
                    break;
                dwCode = (dwCode << 6) | (cc & 0x3F);
            }
            if (k <= nNeed || dwCode < dwMin || dwCode > 0x10FFFF || (dwCode >= 0xD800 && dwCode <= 0xDFFF)) {
                // A bad sequence: one replacement character for the bytes read so far.
                dwCode = 0xFFFD;
                // A cut sequence uses up the bytes read. An overlong, out-of-range or surrogate
                // value uses up the whole sequence.
                nLength = std::max<size_t>(1, k);
            } else {
                nLength = nNeed + 1;
            }
        }
        // A character whose bytes would pass MAX_NAME_BYTES ends the name before it.
        if (i + nLength > MAX_NAME_BYTES)
            break;
        if (dwCode >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair. U+1F600 gives 0xD83D, 0xDE00.
            dwCode -= 0x10000;
            units.push_back(static_cast<WORD>(0xD800 + (dwCode >> 10)));
            units.push_back(static_cast<WORD>(0xDC00 + (dwCode & 0x3FF)));
        } else {
            units.push_back(static_cast<WORD>(dwCode));
        }
        i += nLength;
        ++nCharacters;
    }
    // Two bytes per byte of the name kept: room for every unit, zeros after them.
    std::vector<BYTE> bytes(2 * i, 0);
    for (size_t u = 0; u < units.size(); ++u) {
        bytes[2 * u] = static_cast<BYTE>(units[u] & 0xFF);
        bytes[2 * u + 1] = static_cast<BYTE>(units[u] >> 8);
    }
    return bytes;
}

void CUserRuleCnfEtherNetIP::WriteConnectionRecord(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection,
    BYTE byStation, WORD& wInputTotal, WORD& wOutputTotal)
{
    if (pDisplayGroup == nullptr || pConnection == nullptr)
        APP_THROW("Bad pointer");
    // Any earlier expert property group is dropped, so a save outside expert mode leaves none
    // behind.
    pDisplayGroup->RemoveParam("EXP_CONN_PROPERTIES");
    auto* pRecord = new (std::nothrow) CNF_EIPIO_CONNECTION;
    if (pRecord == nullptr)
        APP_THROW("Bad pointer");
    // Zeroed, so proxy, status and reserved fields are written as zeros. The CS data index is all
    // ones, which the listing shows as -1.
    std::memset(static_cast<void*>(pRecord), 0, sizeof *pRecord);
    pRecord->wImplKind = kImplKind;
    pRecord->dwCsDataIndex = 0xFFFFFFFFu;
    // The record is kept in m_arrConnections even when an early return below stops it from
    // reaching block 5.
    m_arrConnections.AddIfNotNull(pRecord);
    const int nAdapterKind = GetEdsAdapterKind(m_pNode);
    const int nKind = pConnection->GetRackOptimization();
    const BOOL bCarried = nKind == CUserParamConnection::RACK_OPT_MODULE;

    const DWORD dwParams = pConnection->GetConnectionParameters();
    const WORD wOtCode = GetRealTimeFormat(pConnection, pDisplayGroup, TRUE);
    // A transfer format that cannot be coded skips the whole connection before any block, item or
    // connection number is touched.
    if (wOtCode == 0xFFFF)
        return;
    const WORD wToCode = GetRealTimeFormat(pConnection, pDisplayGroup, FALSE);
    if (wToCode == 0xFFFF)
        return;
    // O->T takes bits 1-3 and T->O bits 4-6. Codes 2 and 1 give 4 + 16 = 20.
    pRecord->wConnectionFlags = static_cast<WORD>((wOtCode << 1) | (wToCode << 4));

    // The identity comes from the device two levels above the display group. Each absent key
    // counts as 0.
    CAppParamGroup* pDevice = Grandparent(pDisplayGroup);
    if (pDevice == nullptr)
        return;
    pRecord->wVendorId = static_cast<WORD>(NumberOr(pDevice, "DEVICE\\VENDCODE", 0));
    pRecord->wProductType = static_cast<WORD>(NumberOr(pDevice, "DEVICE\\PRODTYPE", 0));
    pRecord->wProductCode = static_cast<WORD>(NumberOr(pDevice, "DEVICE\\PRODCODE", 0));
    pRecord->byMajorRevision = static_cast<BYTE>(NumberOr(pDevice, "DEVICE\\MAJREV", 0));
    pRecord->byMinorRevision = static_cast<BYTE>(NumberOr(pDevice, "DEVICE\\MINREV", 0));
    pRecord->byTimeoutMultiplier = static_cast<BYTE>(NumberOr(pDisplayGroup, "GEN_TIMEOUT_MULT", 0));

    const DWORD dwTransport = pConnection->GetTriggerAndTransportMask();
    pRecord->byTransportClassTrigger = BuildTransportTrigger(dwTransport, pDisplayGroup);

    // A module-carried connection on adapter kind 1 sends no traffic of its own, so its RPIs and
    // network parameters are 0.
    const BOOL bNoTraffic = bCarried && nAdapterKind == 1;
    const DWORD dwRpi = bNoTraffic ? 0 : NumberOr(pDisplayGroup, "GEN_RPI", 0) * 1000;
    pRecord->dwOtRpi = dwRpi;
    pRecord->dwToRpi = dwRpi;

    WORD wNetIn = 0;
    WORD wNetOut = 0;
    if (!GetConnectionDataSizes(pDisplayGroup, nAdapterKind, wNetIn, wNetOut))
        return;
    // A larger size does not fit bits 0-8 and would be sent cut.
    if (wNetIn > kMaxNetworkSize || wNetOut > kMaxNetworkSize) {
        Report(pDisplayGroup, 0, IDS_CNF_NETWORK_SIZE, DeviceName(), pDisplayGroup->GetName(nullptr),
            static_cast<unsigned>(std::max(wNetIn, wNetOut)));
        return;
    }
    // Bit 27 of the transport mask becomes the owner bit 15 of both directions.
    const DWORD dwOwner = (dwTransport >> 27) & 1u;
    auto netParams = [&](BOOL bOutput, WORD wSize) -> WORD {
        // The fixed bit is set when the connection parameters lack the direction's bit (0x1 for
        // output, 0x4 for input).
        const DWORD dwFixed = (dwParams & (bOutput ? 0x1u : 0x4u)) != 0 ? 0 : 1;
        const DWORD dwPriority = GetPriorityIndex(pDisplayGroup, bOutput ? "GEN_OUTPUT_PRIORITY" : "GEN_INPUT_PRIORITY");
        DWORD dwType = GetModeIndex(pDisplayGroup, bOutput ? "GEN_OUTPUT_MODE" : "GEN_INPUT_MODE");
        if (bCarried && nAdapterKind == 0)
            dwType = 0;
        // Size 32, fixed, and the default priority and mode (index 2 each) give 32 + 0x200 + 0x800
        // + 0x4000 = 0x4A20. A module-carried connection on adapter kind 0 has type 0.
        return static_cast<WORD>((wSize & kMaxNetworkSize) + (dwFixed << 9) + (dwPriority << 10) + (dwType << 13) +
                                 (dwOwner << 15));
    };
    pRecord->wOtNetParams = bNoTraffic ? 0 : netParams(TRUE, wNetOut);
    pRecord->wToNetParams = bNoTraffic ? 0 : netParams(FALSE, wNetIn);

    std::vector<BYTE> path;
    // Runs after the identity fields are set, because the electronic key in the path copies them
    // from the record.
    BuildConnectionPath(path, pDisplayGroup, pConnection, *pRecord, nAdapterKind, nKind);

    std::vector<BYTE> config1;
    std::vector<BYTE> config2;
    CString strSize;
    CString strFormat;
    BYTE bySizeOrigin = 0;
    BYTE byFormatOrigin = 0;
    pConnection->GetConfig1Size(strSize, bySizeOrigin);
    pConnection->GetConfig1Format(strFormat, byFormatOrigin);
    BOOL bConfigFits = BuildConfigData(strSize, bySizeOrigin, strFormat, byFormatOrigin, config1, pConnection, pDevice,
        pDisplayGroup, 1);
    pConnection->GetConfig2Size(strSize, bySizeOrigin);
    pConnection->GetConfig2Format(strFormat, byFormatOrigin);
    // The call comes before the &&, so config2 is built even when config1 did not fit.
    bConfigFits = BuildConfigData(strSize, bySizeOrigin, strFormat, byFormatOrigin, config2, pConnection, pDevice,
                      pDisplayGroup, 2) &&
                  bConfigFits;

    // Either part not fitting, or both together over 400 bytes, drops both parts.
    if (!bConfigFits || config1.size() + config2.size() > kMaxConfigBytes) {
        Report(pConnection, 0, IDS_CNF_CONFIG_TOO_BIG, DeviceName());
        config1.clear();
        config2.clear();
    }
    // Over 468 bytes with the path, all three parts are dropped, so the record carries no path.
    if (config1.size() + config2.size() + path.size() > kMaxPathAndConfigBytes) {
        Report(pConnection, 0, IDS_CNF_PATH_TOO_BIG, DeviceName());
        config1.clear();
        config2.clear();
        path.clear();
    }
    // The path is always even, padded by BuildConnectionPath, so this is its exact size in words.
    pRecord->byPathSizeWords = static_cast<BYTE>(path.size() / 2);
    pRecord->wConfig1Size = static_cast<WORD>(config1.size());
    pRecord->wConfig2Size = static_cast<WORD>(config2.size());
    pRecord->wImplSize = sizeof(CNF_EIPIO_IMPL_BLOCK);
    CCnfBlock* pBlock5 = GetMaster()->GetEipIoBlock5();
    if (pBlock5 == nullptr)
        APP_THROW("Bad pointer");
    pBlock5->AddRecord(pRecord);

    // Module-carried connections take no image space. The implementation block records the offsets
    // from before this connection's sizes are added.
    const WORD wInSize = bCarried ? 0 : static_cast<WORD>(NumberOr(pDisplayGroup, "GEN_INPUT_SIZE", 0));
    const WORD wOutSize = bCarried ? 0 : static_cast<WORD>(NumberOr(pDisplayGroup, "GEN_OUTPUT_SIZE", 0));
    CNF_EIPIO_IMPL_BLOCK impl = {};
    impl.wRevision = kImplRevision;
    impl.wEquipmentNumber = byStation;
    impl.wConnectionNumber = static_cast<WORD>(m_dwConnectionNumber);
    impl.wDataInSize = wInSize;
    impl.wDataInOffset = m_wInputOffset;
    impl.wDataOutSize = wOutSize;
    impl.wDataOutOffset = m_wOutputOffset;
    wInputTotal = AddAligned(wInputTotal, wInSize);
    m_wInputOffset = AddAligned(m_wInputOffset, wInSize);
    wOutputTotal = AddAligned(wOutputTotal, wOutSize);
    m_wOutputOffset = AddAligned(m_wOutputOffset, wOutSize);

    const std::vector<BYTE> name = EncodeConnectionName(pConnection->GetName(nullptr));
    // The item lives on the heap and is kept in m_arrConnectionItems, because the block is given
    // item.data() rather than a copy.
    auto* pItem = new (std::nothrow) std::vector<BYTE>;
    if (pItem == nullptr) {
        WriteOutput(LoadEipCnfString(IDS_CNF_MEMORY), 0);
        return;
    }
    m_arrConnectionItems.AddIfNotNull(pItem);
    std::vector<BYTE>& item = *pItem;
    item.reserve(sizeof(CNF_EIPIO_CONNECTION_ITEM_HEADER) + path.size() + config1.size() + name.size() +
                 config2.size() + sizeof impl);
    // Five little-endian words (path, config1, name, config2 and implementation sizes) come first,
    // followed by the parts in the same order.
    AppendWord(item, static_cast<WORD>(path.size()));
    AppendWord(item, static_cast<WORD>(config1.size()));
    AppendWord(item, static_cast<WORD>(name.size()));
    AppendWord(item, static_cast<WORD>(config2.size()));
    AppendWord(item, sizeof impl);
    const std::vector<BYTE>* apParts[] = {&path, &config1, &name, &config2};
    for (const std::vector<BYTE>* pPart : apParts)
        item.insert(item.end(), pPart->begin(), pPart->end());
    const auto* pImpl = reinterpret_cast<const BYTE*>(&impl);
    item.insert(item.end(), pImpl, pImpl + sizeof impl);
    pBlock5->SetItem(item.data());
    pBlock5->SetItemSize(static_cast<UINT>(item.size()));

    // The path as sent, with the configuration as a simple data segment, for display.
    std::vector<BYTE> displayPath = path;
    if (!config1.empty() || !config2.empty()) {
        // An odd configuration total gets a zero byte on config2, so the listing below shows
        // config2 with that pad.
        if ((config1.size() + config2.size()) % 2 != 0)
            config2.push_back(0);
        // The configuration is added as segment 0x80 with its length in words. Three bytes are
        // padded to 4, giving 0x80, 0x02.
        displayPath.push_back(0x80);
        displayPath.push_back(static_cast<BYTE>((config1.size() + config2.size()) / 2));
        displayPath.insert(displayPath.end(), config1.begin(), config1.end());
        displayPath.insert(displayPath.end(), config2.begin(), config2.end());
    }
    if (IsExpertMode())
        BuildExpertProperties(*pRecord, pDisplayGroup, displayPath);
    // Always called, so that SAVE_LST is cleared outside expert mode.
    BuildConnectionListing(*pRecord, pDisplayGroup, path, config1, config2, impl);
    // The listing's path line shows the path this record carries.
    if (auto* pPath = dynamic_cast<CAppParamArray*>(pDisplayGroup->_GetAt(KEY_DISPLAY_PATH)); pPath != nullptr)
        pPath->SetData(path.data(), static_cast<int>(path.size()));

    // The connection gets the current number, GEN_CONN_ID shows it minus one, and the counter then
    // moves on. Local slaves share this same counter.
    pConnection->SetConnectionID(m_dwConnectionNumber);
    if (CAppParam* pConnId = pDisplayGroup->_GetAt("GEN_CONN_ID"); pConnId != nullptr) {
        pConnId->SetValue(static_cast<unsigned long>(m_dwConnectionNumber == 0 ? 0 : m_dwConnectionNumber - 1));
        pConnId->ModifyFlags(FLAG_UNKNOWN_VALUE, 0);
    }
    m_dwConnectionNumber += 1;
}

void CUserRuleCnfEtherNetIP::BuildConnectionPath(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup,
    CUserParamConnection* pConnection, const CNF_EIPIO_CONNECTION& record, int nAdapterKind, int nConnectionKind)
{
    CAppParamGroup* pModule = Grandparent(pConnection);
    // The slot is the INDEX_SLOT of the module two levels above the connection. It is 0 when the
    // module or the key is absent.
    const BYTE bySlot = static_cast<BYTE>(NumberOr(pModule, "INDEX_SLOT", 0));
    const BOOL bCarried = nConnectionKind == CUserParamConnection::RACK_OPT_MODULE;
    if (nAdapterKind == 0 && bCarried) {
        CAppResources* pResources = GetEdsServices().pResources;
        CAppParam* pConst = pResources != nullptr ? pResources->_GetAt("SYS_CONST") : nullptr;
        if (pConst == nullptr || pConst->GetGroup() == nullptr)
            throw CAppException("userrulecnfethernetip", __LINE__, "Bad pointer");
        const CString strPrefix = GetParamText(pConst->GetGroup(), "POINT_MODULE_ADD_PATH");
        const std::string& s = strPrefix.str();
        size_t i = 0;
        // The prefix is read as hex pairs with spaces skipped, so "20 04" gives 0x20, 0x04.
        while (i < s.size()) {
            if (s[i] == ' ') {
                ++i;
                continue;
            }
            // A last group of one character is read alone, never past the text.
            path.push_back(i + 1 < s.size() ? HexByte(s[i], s[i + 1]) : HexByte('0', s[i]));
            i += 2;
        }
    }
    // Adapter kind 0 adds a port 1 segment with the slot to every connection except the adapter's
    // own.
    if (nAdapterKind == 0 && nConnectionKind != CUserParamConnection::RACK_OPT_ADAPTER) {
        path.push_back(0x01);
        path.push_back(bySlot);
    }
    // On adapter kind 1, a module-carried connection addresses slot minus one. A module in slot 0
    // is reported and gets no segment. No module at all gives 0.
    if (nAdapterKind == 1 && bCarried) {
        if (pModule != nullptr && bySlot == 0) {
            Report(pDisplayGroup, 0, IDS_CNF_BAD_SLOT, DeviceName());
        } else {
            path.push_back(0x01);
            path.push_back(pModule != nullptr ? static_cast<BYTE>(bySlot - 1) : 0);
        }
    }

    // An absent KEYING counts as 1. Values above 4 are reported and 4 itself adds no key. Any
    // other value adds the 0x34 0x04 header and 8 key bytes.
    const DWORD dwKeying = NumberOr(pDisplayGroup, "KEYING", 1);
    if (dwKeying > 4) {
        Report(pDisplayGroup, 0, IDS_CNF_BAD_KEYING, DeviceName(), static_cast<unsigned>(dwKeying));
    } else if (dwKeying != 4) {
        path.push_back(0x34);
        path.push_back(0x04);
        auto identity = [&](BYTE byMajor) {
            AppendWord(path, record.wVendorId);
            AppendWord(path, record.wProductType);
            AppendWord(path, record.wProductCode);
            path.push_back(byMajor);
            path.push_back(record.byMinorRevision);
        };
        const BYTE byMajor = record.byMajorRevision;
        switch (dwKeying) {
        case 0:
        case 2:
            // Keying 0 sends the major revision as it is. Keying 2 sets bit 7, so major 5 becomes
            // 0x85. A major above 127 is reported at level 1 and sent as 0.
            if (byMajor > 127) {
                Report(pDisplayGroup, 1, IDS_CNF_MAJOR_ABOVE_127, static_cast<int>(byMajor));
                identity(0);
            } else {
                identity(static_cast<BYTE>(dwKeying == 2 ? byMajor + 0x80 : byMajor));
            }
            break;
        case 1:
            // Keying 1 sends eight zero bytes after the header.
            path.insert(path.end(), 8, 0);
            break;
        default:
            AppendCustomKey(path, pDisplayGroup, record);
            break;
        }
    }
    AppendEdsPathTokens(path, pDisplayGroup, pConnection, pModule);
    // The path is padded to a whole number of words.
    if (path.size() % 2 != 0)
        path.push_back(0);
}

void CUserRuleCnfEtherNetIP::AppendCustomKey(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup,
    const CNF_EIPIO_CONNECTION& record)
{
    // An absent flag counts as 1, which sends 0 in place of the field.
    auto flag = [&](const char* pszKey) { return static_cast<BYTE>(NumberOr(pDisplayGroup, pszKey, 1)); };
    AppendWord(path, flag("KEYING_VENDOR") == 1 ? 0 : WORD{record.wVendorId});
    AppendWord(path, flag("KEYING_PRODUCT_TYPE") == 1 ? 0 : WORD{record.wProductType});
    AppendWord(path, flag("KEYING_PRODUCT_CODE") == 1 ? 0 : WORD{record.wProductCode});
    // Bit 7 is the compatibility bit; the revision keeps its low seven bits.
    const BYTE byCustom = static_cast<BYTE>(NumberOr(pDisplayGroup, "KEYING_CUSTOM", 0));
    // KEYING_CUSTOM 1 with major revision 3 and KEYING_MAJOR_VERSION 0 gives 0x83. If the major
    // flag is not 0, only bit 7 can be set.
    BYTE byMajor = static_cast<BYTE>(byCustom != 0 ? 0x80 : 0);
    if (flag("KEYING_MAJOR_VERSION") == 0)
        byMajor = static_cast<BYTE>(byMajor | (record.byMajorRevision & 0x7F));
    path.push_back(byMajor);
    path.push_back(flag("KEYING_MINOR_VERSION") == 1 ? 0 : record.byMinorRevision);
}

int CUserRuleCnfEtherNetIP::GetPathValueSize(WORD wVariantType, CAppParam* pParam)
{
    // An enumeration's own data size, when nonzero, decides before the variant type does.
    if (auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(pParam); pEnum != nullptr && pEnum->GetDataSize() != 0)
        return pEnum->GetDataSize();
    // Flag bits above 0x0FFF are ignored. One-byte types give 1, two-byte types 2 and the 32-bit
    // types 4.
    switch (wVariantType & 0x0FFF) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return 4;
    default:
        // Besides the two raw types listed, which give 4, every other type gives -1, and the
        // caller reports it.
        return (wVariantType == 2049 || wVariantType == 2052) ? 4 : -1;
    }
}

void CUserRuleCnfEtherNetIP::AppendEdsPathTokens(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup,
    CUserParamConnection* pConnection, CAppParamGroup* pDeviceGroup)
{
    CString strPath;
    BYTE byOrigin = 0;
    pConnection->GetPath(strPath, byOrigin);
    strPath.MakeUpper();
    CString strUnknown;
    for (const CString& strToken : SplitAtBlanks(strPath)) {
        const std::string& t = strToken.str();
        // Any two-character token is one hex byte; a non-hex pair gives 0.
        if (t.size() == 2) {
            path.push_back(HexByte(t[0], t[1]));
        } else if (t == "SLOT" || t == "SLOT_MINUS_ONE") {
            BYTE bySlot = static_cast<BYTE>(NumberOr(pDeviceGroup, "INDEX_SLOT", 0));
            // SLOT_MINUS_ONE leaves slot 0 at 0.
            if (t == "SLOT_MINUS_ONE" && bySlot != 0)
                bySlot -= 1;
            path.push_back(bySlot);
        } else if (t == "SYMBOL_ANSI") {
            const CString strSymbol = GetParamText(pDisplayGroup, "GEN_SYMBOL");
            const int nLength = strSymbol.GetLength();
            // A symbol over 255 characters is reported and left out. A shorter one is 0x91, its
            // length and its characters, padded to even: "ABC" gives 0x91 0x03 'A' 'B' 'C' 0x00.
            if (nLength > 255) {
                Report(pDisplayGroup, 0, IDS_CNF_SYMBOL_TOO_LONG, DeviceName(), nLength);
                continue;
            }
            path.push_back(0x91);
            path.push_back(static_cast<BYTE>(nLength));
            path.insert(path.end(), strSymbol.str().begin(), strSymbol.str().end());
            if (nLength % 2 != 0)
                path.push_back(0);
        } else if (t.find("PARAM") != std::string::npos) {
            CAppParam* pParam = FindConfigParam(byOrigin, strToken, pDeviceGroup, pConnection, pDisplayGroup);
            if (pParam == nullptr)
                continue;
            const CString strClass = pParam->GetClassName();
            // Arrays add their raw bytes. Strings add a little-endian length word and their
            // characters, with no padding.
            if (strClass == "CUserParamPath" || strClass == "CAppParamArray") {
                auto* pArray = dynamic_cast<CAppParamArray*>(pParam);
                if (pArray != nullptr && pArray->GetSize() > 0)
                    path.insert(path.end(), pArray->GetData(), pArray->GetData() + pArray->GetSize());
            } else if (strClass == "CUserParamString") {
                CString strText;
                pParam->GetValue(strText);
                AppendWord(path, static_cast<WORD>(strText.GetLength()));
                path.insert(path.end(), strText.str().begin(), strText.str().end());
            } else {
                CAppVariant v = pParam->GetVariant();
                const int nSize = GetPathValueSize(v.vt, pParam);
                if (nSize == -1) {
                    Report(pConnection, 0, IDS_CNF_PATH_VALUE_SIZE, strToken);
                    continue;
                }
                if (nSize != 1 && nSize != 2 && nSize != 4)
                    continue;
                // Numbers add their 1, 2 or 4 low bytes, low byte first. A value that will not
                // convert to unsigned 32 bits adds nothing.
                CAppVariant vNumber = v;
                if (!TryChangeType(vNumber, VT_UI4))
                    continue;
                for (int i = 0; i < nSize; ++i)
                    path.push_back(static_cast<BYTE>((vNumber.ulVal >> (8 * i)) & 0xFF));
            }
        } else {
            // Only the last unrecognised token is kept, and it is reported once after the loop.
            strUnknown = strToken;
        }
    }
    if (!strUnknown.IsEmpty())
        Report(pConnection, 0, IDS_CNF_UNKNOWN_PATH_PART, DeviceName(), strUnknown);
}

CAppParam* CUserRuleCnfEtherNetIP::FindConfigParam(BYTE byOrigin, const CString& strText, CAppParamGroup* pDeviceGroup,
    CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup)
{
    CAppParam* pParam = nullptr;
    // An advanced generic device takes its generic parameters from the values the user typed on the
    // connection (the clones); any other parameter it names is looked up as for every device.
    const CString strCloned = IsAdvanceGenericDevice(pDeviceGroup) ? ClonedGenericKey(strText) : CString();
    if (!strCloned.IsEmpty())
        pParam = pDisplayGroup->_GetAt(CString(KEY_PARAMS_CLONED) + "\\" + strCloned);
    else
        pParam = pConnection->GetFieldParam(byOrigin, "Params", strText, m_pNode, pDeviceGroup);
    // A parameter that is not found is reported against the display group, and the caller gets
    // null.
    if (pParam == nullptr)
        Report(pDisplayGroup, 0, IDS_CNF_CONFIG_PARAM, strText);
    return pParam;
}

BOOL CUserRuleCnfEtherNetIP::BuildConfigData(const CString& strSize, BYTE bySizeOrigin, const CString& strFormat,
    BYTE byFormatOrigin, std::vector<BYTE>& data, CUserParamConnection* pConnection, CAppParamGroup* pDeviceGroup,
    CAppParamGroup* pDisplayGroup, BYTE byPart)
{
    data.clear();
    // A size field may give any 32-bit value, 0xFFFFFFFF included: "no size" is a flag of its own.
    BOOL bSized = FALSE;
    DWORD dwSize = 0;
    // Size origin 1 parses the text; a parse error is reported but the size is still used. Origin
    // 2 reads a parameter's value. Every other origin leaves the data unsized.
    switch (bySizeOrigin & 0x7F) {
    case 1: {
        UINT nError = 0;
        dwSize = ParseNumber(strSize, &nError, FALSE);
        bSized = TRUE;
        if (nError != 0)
            Report(pConnection, 0, IDS_CNF_CONFIG_SIZE, pConnection->GetName(nullptr));
        break;
    }
    case 2: {
        CAppParam* pParam = pConnection->GetFieldParam(bySizeOrigin, "Params", strSize, m_pNode, pDeviceGroup);
        if (pParam == nullptr || !VariantAsDword(pParam->GetVariant(), dwSize))
            Report(pConnection, 0, IDS_CNF_CONFIG_PARAM, strSize);
        else
            bSized = TRUE;
        break;
    }
    default:
        break;
    }
    // No bit array is built for a size the record cannot carry.
    if (bSized && dwSize > kMaxConfigBytes)
        return FALSE;

    CByteArray bits;
    switch (byFormatOrigin & 0x7F) {
    case 2: {
        // Format origin 2 takes the bits that a single parameter provides.
        CAppParam* pParam = FindConfigParam(byFormatOrigin, strFormat, pDeviceGroup, pConnection, pDisplayGroup);
        if (pParam != nullptr)
            AppendParamConfigData(pParam, bits);
        break;
    }
    case 3: {
        CAppParam* pFound = pConnection->GetFieldParam(byFormatOrigin, "Assembly", strFormat, m_pNode, pDeviceGroup);
        if (pFound == nullptr) {
            Report(pConnection, 0, IDS_CNF_CONFIG_PARAM, strFormat);
            // A missing or non-assembly format part returns TRUE with empty data, before any size
            // is applied.
            return TRUE;
        }
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(pFound);
        if (pAssembly == nullptr)
            return TRUE;
        // For config1, an Assem125 that references 1_RackSize is replaced by the four bytes 0x01
        // 0x00 0x00 0x00, whatever the size says.
        if (byPart == 1 && strFormat == "Assem125") {
            const CStringArray& refs = pAssembly->GetMemberReferences();
            BOOL bRackSize = FALSE;
            for (INT_PTR i = 0; i < refs.GetSize(); ++i)
                bRackSize = bRackSize || refs.GetAt(i) == "1_RackSize";
            if (bRackSize) {
                data = {0x01, 0x00, 0x00, 0x00};
                WriteOutput(CheckedFormat(LoadEipCnfString(IDS_CNF_RACK_SIZE_KEY), GetParamText(pDeviceGroup, "INF_FILE_NAME"),
                                pAssembly->GetKey(), pAssembly->GetName(nullptr)),
                    1);
                return TRUE;
            }
        }
        DWORD dwBits = 0;
        // The flex-list flag applies only to the first configuration part.
        if (!pAssembly->BuildData(bits, 1, &dwBits, pDeviceGroup, m_pNode, pDisplayGroup, 0,
                byPart == 1 && m_bFlexListDevice, nullptr))
            Report(pDisplayGroup, 0, IDS_CNF_ASSEMBLY_VALUES, pAssembly->GetName(nullptr));
        break;
    }
    default:
        break;
    }
    // A size pads or cuts the bits to size × 8 before packing: size 2 with 3 bits gives 2 bytes.
    // Unsized data rounds the bit count up to whole bytes.
    if (bSized)
        bits.SetSize(static_cast<INT_PTR>(dwSize) * 8);
    PackBits(bits, data);
    return TRUE;
}

CString CUserRuleCnfEtherNetIP::FormatBits(WORD wValue, BYTE byBitCount)
{
    // 255 means 16 bits. The text runs from the highest bit down, so 5 with 4 bits is "0101".
    const UINT nBits = byBitCount == 255 ? 16 : std::min<UINT>(byBitCount, 16);
    std::string strBits;
    for (UINT i = nBits; i > 0; --i)
        strBits += ((wValue >> (i - 1)) & 1u) != 0 ? '1' : '0';
    return CString(strBits.c_str());
}

CString CUserRuleCnfEtherNetIP::FormatBitField(WORD wValue, DWORD* pdwField, BYTE byStart, BYTE byCount, BYTE byBitCount)
{
    if (pdwField != nullptr)
        *pdwField = 0;
    // A start or count above 16 gives empty text and a field of 0.
    if (byStart > 16 || byCount > 16)
        return CString();
    const UINT nBits = byBitCount == 255 ? 16 : std::min<UINT>(byBitCount, 16);
    std::string strBits = FormatBits(wValue, byBitCount).str();
    for (UINT i = 0; i < nBits; ++i) {
        const UINT nBit = nBits - 1 - i;
        // Bits outside the field become dots. 0x0014 with start 4, count 3 and 16 bits gives
        // ".........001...." and a field value of 1.
        if (nBit < byStart || nBit >= UINT{byStart} + byCount)
            strBits[i] = '.';
    }
    if (pdwField != nullptr)
        *pdwField = (DWORD{wValue} >> byStart) & ((1u << byCount) - 1u);
    return CString(strBits.c_str());
}

CString CUserRuleCnfEtherNetIP::FormatTimeoutMultiplier(BYTE byCode)
{
    static const char* const kNames[] = {"x4", "x8", "x16", "x32", "x64", "x128", "x256", "x512"};
    // Code n is x(4 × 2^n) for 0 to 7; other codes show only the number. Code 2 gives "x16
    // (2)".
    const char* pszName = byCode < 8 ? kNames[byCode] : "";
    return CheckedFormat("%s    (%d)", pszName, static_cast<int>(byCode));
}

namespace {

void SetText(CAppParamGroup* pGroup, const char* pszKey, const CString& strText)
{
    // A new member holds the text as its value, as a later save's SetValue writes it: the constructor's
    // argument is a name.
    CAppParam* pParam = pGroup->_GetAt(pszKey);
    if (pParam == nullptr)
        pParam = pGroup->SetAt(pszKey, new CAppParamValue());
    if (pParam != nullptr)
        pParam->SetValue(strText);
}

CString HexBytes(const std::vector<BYTE>& bytes)
{
    CString strText;
    for (BYTE by : bytes)
        strText += CheckedFormat("0x%X ", static_cast<unsigned>(by));
    return strText;
}

} // namespace

void CUserRuleCnfEtherNetIP::BuildConnectionListing(const CNF_EIPIO_CONNECTION& r, CAppParamGroup* pDisplayGroup,
    const std::vector<BYTE>& path, const std::vector<BYTE>& config1, const std::vector<BYTE>& config2,
    const CNF_EIPIO_IMPL_BLOCK& impl)
{
    // Cleared first, so outside expert mode the listing stays empty.
    SetText(pDisplayGroup, "SAVE_LST", CString());
    if (!IsExpertMode())
        return;
    // Values are shown as signed ints, so the all-ones CS data index prints as -1.
    auto n = [](DWORD dw) { return static_cast<int>(dw); };
    CString t = "\r\n  ==================\r\n";
    t += CheckedFormat("  Connection Name %s\r\n", pDisplayGroup->GetName(nullptr));
    t += "  Connection Status\r\n";
    t += CheckedFormat("    General Status %d\r\n", n(r.byGeneralStatus));
    t += CheckedFormat("    Extended Status %d\r\n", n(r.wExtendedStatus));
    t += CheckedFormat("  Connection Flags %d\r\n", n(r.wConnectionFlags));
    t += "  Target Device ID\r\n";
    t += CheckedFormat("    Vendor ID %d\r\n", n(r.wVendorId));
    t += CheckedFormat("    Product Type %d\r\n", n(r.wProductType));
    t += CheckedFormat("    Product Code %d\r\n", n(r.wProductCode));
    t += CheckedFormat("    Major revision %d\r\n", n(r.byMajorRevision));
    t += CheckedFormat("    Minor revision %d\r\n", n(r.byMinorRevision));
    t += CheckedFormat("  CS Data Index Number %d\r\n", n(r.dwCsDataIndex));
    t += "  Net Connection Parameters\r\n";
    t += CheckedFormat("    Connection Timeout Multiplier %d\r\n", n(r.byTimeoutMultiplier));
    t += CheckedFormat("    Transport Class and Trigger %d\r\n", n(r.byTransportClassTrigger));
    t += CheckedFormat("    RPI OT %d\r\n", n(r.dwOtRpi));
    t += CheckedFormat("    NET OT %d 0x%x\r\n", n(r.wOtNetParams), static_cast<unsigned>(r.wOtNetParams));
    t += CheckedFormat("    RPI TO %d\r\n", n(r.dwToRpi));
    t += CheckedFormat("    NET TO %d 0x%x\r\n", n(r.wToNetParams), static_cast<unsigned>(r.wToNetParams));
    t += "  Connection Path \r\n";
    t += CheckedFormat("    Path Size %d\r\n", n(r.byPathSizeWords));
    t += CheckedFormat("    reserved %d\r\n", n(r.byReserved33));
    t += CheckedFormat("    Path %s\r\n", HexBytes(path));
    t += "  Config1 \r\n";
    t += CheckedFormat("    Size %d\r\n", n(r.wConfig1Size));
    t += CheckedFormat("    Data %s\r\n", HexBytes(config1));
    t += "  Config2 \r\n";
    t += CheckedFormat("    Size %d\r\n", n(r.wConfig2Size));
    t += CheckedFormat("    Data %s\r\n", HexBytes(config2));
    t += "  Proxy Device ID \r\n";
    t += CheckedFormat("    vendor_id %d\r\n", n(r.wProxyVendorId));
    t += CheckedFormat("    product_type %d\r\n", n(r.wProxyProductType));
    t += CheckedFormat("    product_code %d\r\n", n(r.wProxyProductCode));
    t += CheckedFormat("    major_rev %d\r\n", n(r.byProxyMajorRevision));
    t += CheckedFormat("    minor_rev %d\r\n", n(r.byProxyMinorRevision));
    t += " Implementation defined\r\n";
    t += CheckedFormat("    wRevision %d\r\n", n(impl.wRevision));
    t += CheckedFormat("    wEquipmentNumber %d\r\n", n(impl.wEquipmentNumber));
    t += CheckedFormat("    wDataInSize %d\r\n", n(impl.wDataInSize));
    t += CheckedFormat("    wDataInOffset %d\r\n", n(impl.wDataInOffset));
    t += CheckedFormat("    wDataOutSize %d\r\n", n(impl.wDataOutSize));
    t += CheckedFormat("    wDataOutOffset %d\r\n", n(impl.wDataOutOffset));
    SetText(pDisplayGroup, "SAVE_LST", t);
}

void CUserRuleCnfEtherNetIP::BuildExpertProperties(const CNF_EIPIO_CONNECTION& r, CAppParamGroup* pDisplayGroup,
    const std::vector<BYTE>& displayPath)
{
    CAppResources* pResources = GetResources();
    // Falls back to the user configuration link's resources when the rule itself has none.
    if (pResources == nullptr && GetUserConfigLink() != nullptr)
        pResources = GetUserConfigLink()->GetResources();
    CAppParam* pTemplate = pResources != nullptr ? pResources->_GetAt("SYS_CONST\\EXP_CONN_PROPERTIES") : nullptr;
    if (pTemplate == nullptr || pTemplate->GetGroup() == nullptr)
        return;
    CAppParam* pCopy = CopyParamTree(pTemplate);
    CAppParamGroup* pProps = pCopy != nullptr ? pCopy->GetGroup() : nullptr;
    // A copy that is not a group is deleted and nothing is attached.
    if (pProps == nullptr) {
        delete pCopy;
        return;
    }
    pProps->SetKey("EXP_CONN_PROPERTIES");
    // Attached under the key WriteConnectionRecord removed at its start, so each save holds only
    // the current properties.
    pDisplayGroup->SetAt("EXP_CONN_PROPERTIES", pProps);

    // Members missing from the template are skipped without error.
    auto set = [&](const char* pszKey, const CString& strText) {
        if (CAppParam* pParam = pProps->_GetAt(pszKey); pParam != nullptr)
            pParam->SetValue(strText);
    };
    auto setNumber = [&](const char* pszKey, DWORD dwValue) {
        if (CAppParam* pParam = pProps->_GetAt(pszKey); pParam != nullptr)
            pParam->SetValue(static_cast<unsigned long>(dwValue));
    };
    auto whole = [](WORD wValue, BYTE byBits) {
        return CheckedFormat("%s   %d   0x%x", FormatBits(wValue, byBits), static_cast<int>(wValue),
            static_cast<unsigned>(wValue));
    };
    auto field = [](WORD wValue, BYTE byStart, BYTE byCount, BYTE byBits, const char* pszFormat) {
        DWORD dwField = 0;
        const CString strBits = FormatBitField(wValue, &dwField, byStart, byCount, byBits);
        return CheckedFormat(pszFormat, strBits, static_cast<int>(dwField), static_cast<unsigned>(dwField));
    };
    // The flag fields match the packing in WriteConnectionRecord: bit 0, O->T format in bits 1-3,
    // T->O format in bits 4-6, and the rest reserved.
    const WORD wFlags = r.wConnectionFlags;
    set("EXP_CONN_FLAGS", whole(wFlags, 16));
    set("EXP_CONN_FLAGS_CONN", field(wFlags, 0, 1, 16, "%s   %2d   0x%02x"));
    set("EXP_CONN_FLAGS_TO_REAL_TIME_FORMAT", field(wFlags, 4, 3, 16, "%s   %2d   0x%02x"));
    set("EXP_CONN_FLAGS_OT_REAL_TIME_FORMAT", field(wFlags, 1, 3, 16, "%s   %2d   0x%02x"));
    set("EXP_CONN_FLAGS_RESERVED", field(wFlags, 7, 9, 16, "%s   %2d   0x%02x"));
    set("EXP_CONN_MULTIPLIER", FormatTimeoutMultiplier(r.byTimeoutMultiplier));
    const struct
    {
        const char* pszPrefix;
        DWORD dwRpi;
        WORD wNet;
    } directions[] = {{"EXP_CONN_OT", r.dwOtRpi, r.wOtNetParams}, {"EXP_CONN_TO", r.dwToRpi, r.wToNetParams}};
    for (const auto& d : directions) {
        const std::string strPrefix = d.pszPrefix;
        setNumber((strPrefix + "RPI").c_str(), d.dwRpi);
        set((strPrefix + "NET").c_str(), whole(d.wNet, 16));
        const struct
        {
            const char* pszSuffix;
            BYTE byStart, byCount;
        } fields[] = {{"OWNER", 15, 1}, {"CONNTYPE", 13, 2}, {"RESERVED", 12, 1}, {"PRIORITY", 10, 2},
            {"FIXVARIABLE", 9, 1}, {"SIZE", 0, 9}};
        // Owner, type, priority, fixed and size follow the layout that netParams packs, with bit
        // 12 shown as reserved.
        for (const auto& f : fields)
            set((strPrefix + f.pszSuffix).c_str(), field(d.wNet, f.byStart, f.byCount, 16, "%s   %5d   0x%04x"));
    }
    // Direction is bit 7, trigger bits 4-6 and class bits 0-3, as BuildTransportTrigger packs
    // them.
    const BYTE byTransport = r.byTransportClassTrigger;
    set("EXP_CONN_TRANSPORT", whole(byTransport, 8));
    set("EXP_CONN_DIRECTION", field(byTransport, 7, 1, 8, "%s   %3d   0x%02x"));
    set("EXP_CONN_TRIGGER", field(byTransport, 4, 3, 8, "%s   %3d   0x%02x"));
    set("EXP_CONN_CLASS", field(byTransport, 0, 4, 8, "%s   %3d   0x%02x"));
    // The properties show the display path, which carries the configuration segment the record
    // path lacks.
    if (auto* pPath = dynamic_cast<CAppParamArray*>(pProps->_GetAt("EXP_CONN_PATH")); pPath != nullptr)
        pPath->SetData(displayPath.data(), static_cast<int>(displayPath.size()));
}
