// The host program's output interface: its message view and log. The host owns
// the one object for the whole run; the library only keeps a pointer to it.
#pragma once

#include "platform/String.h"

class COutputInfoInterface
{
public:
    // One line of the message view and the log; level 0 error, 1 warning,
    // 2 information, 3 debug (above 3 counts as 2).
    virtual void WriteMessage(CString strText, int nLevel) = 0;
    // A debug line, written only when the host's state allows traces.
    virtual void WriteTrace(CString strText, int nUnused1, int nUnused2) = 0;

protected:
    // Never deleted through this interface.
    ~COutputInfoInterface() = default;
};
