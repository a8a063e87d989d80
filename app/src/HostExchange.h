// The records the program shares with the host exchange and the plug-in: the
// values of "TPF_IN.XML", and what the plug-in reports about its channel.
#pragma once

#include "common/PluginInterface.h"
#include "platform/String.h"
