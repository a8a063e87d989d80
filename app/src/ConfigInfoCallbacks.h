// The four functions whose addresses travel in ST_CONFIG_INFO: the plug-in
// reports back through them. Nothing thrown inside leaves them.
#pragma once

#include "common/PluginInterface.h"

extern "C" {
void ConfigInfoSetIpAddress(const BYTE* pbyAddress);
void ConfigInfoSetOnlineState(DWORD dwCommMode, DWORD dwModuleState, DWORD dwDiagFlag);
void ConfigInfoSetChannelLimits(const ST_CHANNEL_LIMITS* pLimits);
void ConfigInfoSetChannelStatus(const CHostChannelStatus* pStatus);
}
