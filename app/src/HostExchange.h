// The records the program shares with the host exchange and the plug-in: the
// values of "TPF_IN.XML", and what the plug-in reports about its channel.
#pragma once

#include "platform/String.h"

// The values of "TPF_IN.XML", as texts. The plug-in reads the fields by
// position, so their order is fixed.
struct ST_TPF_IN_PARAM
{
    CString ProjectUniqueID;
    CString ProjectExistanceSemaphoreName;
    CString NbMaxPacketPerSecond;
    CString OutputDataWordStartIndex;
    CString OutputDataWordRootString;
    CString OutputDataMaxSizeinByte;
    CString InputDataWordStartIndex;
    CString InputDataWordRootString;
    CString InputDataMaxSizeinByte;
    CString PLC_Alignment;
    CString DeviceName;
    CString ProjectFilesRelatedSaveDir; // ProjectRelatedPath and the host's save folder below it
    CString ProjectRelatedPath;
    CString PLC_PlateformFamily;
    CString ProjectOpeningMode; // "New", "Open" or "Recovery"
    CString ProjectTimeStamp;
};

// The channel status the plug-in reports: four texts and a kind word.
struct CHostChannelStatus
{
    CString strIpAddress;
    CString strAddressMode;
    CString strInputSize;
    CString strOutputSize;
    DWORD dwKind = 0;
};

// The channel limits the plug-in reports (the record it passes).
struct ST_CHANNEL_LIMITS
{
    DWORD dwOutputOffset;
    DWORD dwInputOffset;
    DWORD dwMaxConnections;
    const char* pszModuleName;
};
