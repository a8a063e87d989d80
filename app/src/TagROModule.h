// CTagROModule: one module of a rack-optimised connection, as the plug-in reports it.
#pragma once

#include "common/PluginInterface.h"
