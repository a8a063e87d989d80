// What the link-window framework uses of the plug-in's process-wide state:
// the global state itself, and the tree commands' execute-or-query flag,
// current command and rule keys.
#pragma once

#include "common/PluginGlobals.h"

#include "platform/String.h"

UINT IsExecuteMode();
void SetCurrentCommand(UINT nId);
UINT GetCurrentCommand();
CString GetCommandKey(UINT nId);
