// Records what the library sends to the host's output while it lives.
#pragma once

#include "vantor/AppDebug.h"

#include <string>
#include <vector>

class OutputRecorder
{
public:
    OutputRecorder() { CAppLog::Messages().clear(); }
    ~OutputRecorder() { CAppLog::Messages().clear(); }
    std::vector<std::string> Messages() const { return CAppLog::Messages(); }
    void Clear() { CAppLog::Messages().clear(); }
};
