// What the link-window framework uses of the plug-in's process-wide state:
// the global state itself and the tree commands' ids and keys.
#pragma once

#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"
