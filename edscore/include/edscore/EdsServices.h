// What the EDS analyser needs of the plug-in core: the device library tree (its
// keyword lists and library groups), the host's output interface and the EDS
// library folder. The plug-in fills this once its globals exist; until then,
// and in tests and tools, the caller loads "lib_tcp.xml" itself and hands the
// root over. Nothing here is owned.
#pragma once

#include "platform/String.h"

class CAppParamGroup;
class CAppResources;
class COutputInfoInterface;

struct ST_EDS_SERVICES
{
    CAppParamGroup* pLibraryRoot = nullptr;  // root of the device library window's tree
    COutputInfoInterface* pOutput = nullptr; // null: the library log's interface (CAppLog)
    CString strEdsLibraryPath;               // the EDS library folder, ending with "/"
    CAppResources* pResources = nullptr;     // the device library's resources; null: none (no display formats)
};

// Process-wide, like the plug-in's own globals: one user-interface thread uses them.
void SetEdsServices(const ST_EDS_SERVICES& services);
const ST_EDS_SERVICES& GetEdsServices();

// One line to the host's output: level 0 error, 1 warning, 2 information.
// Nothing is written when there is no output interface.
void WriteEdsMessage(const CString& strText, int nLevel);
