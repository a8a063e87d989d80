// The plug-in module's own start: its class-register context and the folders
// read when it loads.
#pragma once

// Makes the module's class-register context the current one.
void ActivatePluginModule();
// Reads the configuration folder again (system parameter 4) into the global
// state and the debug log; an unreadable setting keeps the previous folder.
void ReadConfigPathSetting();
// Reads every folder setting again, as the module's load does; for a process
// that carries the plug-in's code itself and points its settings at an
// installation after it started.
void ReadPluginFolderSettings();
// Registers the plug-in's context menu (100), "Devices" menu (101) and channel toolbar (102).
void RegisterPluginMenus();
