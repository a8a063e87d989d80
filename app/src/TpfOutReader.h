// CTpfOutReader: reads the "TPF_OUT.XML" the previous run left in the host's
// project folder, once at a host start, to learn whether the host still waits
// for files ("ToBeSynchronized"). It never changes the file.
#pragma once

#include "TpfFile.h"

class CTpfOutReader : public CTpfFile
{
public:
    explicit CTpfOutReader(CConsoleApp& app) : CTpfFile(app) {}

    // TRUE when the file holds a "ProjectStatus"; sets the application's flag
    // when that status is "ToBeSynchronized". A missing or unreadable file is
    // FALSE without a message; a file without the parameter list shows 203.
    BOOL IsToBeSynchronized();
};
