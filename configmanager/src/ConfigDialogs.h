// The operations behind the exported dialog functions, for the Configuration
// Manager dialog too, which owns the dialogs they open.
#pragma once

#include "platform/Types.h"

#include <string>

class CWnd;

// Whether dialogs can be shown: a QApplication exists on this thread.
bool CanShowDialogs();
// New Configuration: asks the name and description and makes the folder.
// error: 0, 10026, 10028, 10029 or 10059 (as NewConfig).
bool RunNewConfig(CWnd* pParentWnd, std::string& strName, INT& nError);
// Configuration Properties: true after OK (the description written).
bool RunConfigurationProperties(CWnd* pParentWnd, const std::string& strName);
