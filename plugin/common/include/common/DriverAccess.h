// The plug-in's one access object to the network driver. Here it only holds
// the online flag, which stays 0: starting the driver and the stack, and going
// offline from online, come with the online services.
#pragma once

#include "platform/String.h"

class CDriverAccess
{
public:
    // Non-zero while the driver runs for the plug-in; the command rules read it.
    DWORD m_dwOnline = 0;

    // Leaves online mode; TRUE, also when already offline.
    BOOL GoOffline();
};

CDriverAccess& GetDriverAccess();
