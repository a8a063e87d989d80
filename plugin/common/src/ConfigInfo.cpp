/*
 * Takes the host's configuration record and copies its settings and callbacks into the plug-in's
 * globals. The globals are reset first, so a rejected or null record leaves them at their
 * defaults. A record of the wrong size or version is reported in the output and ignored without
 * throwing. Only a fully accepted record sets the XML library path and then builds the protocol
 * roots.
 */
#include "common/ConfigInfo.h"

#include "common/PluginGlobals.h"
#include "common/PluginResource.h"

#include "vantor/AppException.h"
#include "vantor/AppToolsXML.h"

void TakeConfigInfo(const ST_CONFIG_INFO* pInfo)
{
    ResetGlobals();
    if (pInfo == nullptr)
        throw CAppException("ConfigInfo", __LINE__, "Bad pointer");
    // Only the size field is read before it is known to fit our record.
    if (pInfo->dwSize != sizeof(ST_CONFIG_INFO)) {
        WriteOutput(LoadPluginString(IDS_CONFIG_INFO_SIZE), 0);
        return;
    }
    // The version is checked only after the size matched, so every field read below lies inside
    // the record.
    if (pInfo->wVersion != CONFIG_INFO_VERSION) {
        WriteOutput(LoadPluginString(IDS_CONFIG_INFO_VERSION), 0);
        return;
    }
    SetConvertedFlag(pInfo->dwConverted);
    SetCardNumber(pInfo->dwBoard);
    SetPlcFamilySelector(pInfo->dwBoardType);
    SetChannelNumber(pInfo->dwChannel);
    SetProtocol(pInfo->dwProtocol);
    SetExpertMode(pInfo->dwExpertMode);
    SetSupportMode(pInfo->dwSupportMode);
    SetHostStyleFlag(pInfo->dwHostVariant);
    SetModuleIpAddress(reinterpret_cast<const BYTE*>(pInfo->pModuleIpAddress));
    SetIpAddressCallback(reinterpret_cast<PFN_CONFIG_SET_IP_ADDRESS>(pInfo->pfnSetIpAddress));
    SetOnlineStateCallback(reinterpret_cast<PFN_CONFIG_SET_ONLINE_STATE>(pInfo->pfnSetOnlineState));
    SetChannelLimitsCallback(reinterpret_cast<PFN_CONFIG_SET_CHANNEL_LIMITS>(pInfo->pfnSetChannelLimits));
    SetIoAlignment(pInfo->byAlignment);
    SetChannelStatusCallback(reinterpret_cast<PFN_CONFIG_SET_CHANNEL_STATUS>(pInfo->pfnSetChannelStatus));
    // Pointers in the record are stored as given, so what they point to must outlive this
    // plug-in's use of them.
    g_dwLaunchMode = pInfo->dwLaunchMode;
    g_pTpfInParam = reinterpret_cast<const ST_TPF_IN_PARAM*>(pInfo->pTpfInParam);
    CAppToolsXML::SetPath(GetXmlLibraryPath());
    InitProtocolRoots();
}
