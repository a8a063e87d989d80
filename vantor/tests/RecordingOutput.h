// A recording fake of the host's output interface.
#pragma once

#include "vantor/AppLog.h"
#include "vantor/OutputInfoInterface.h"

#include <string>
#include <utility>
#include <vector>

class CRecordingOutput : public COutputInfoInterface
{
public:
    CRecordingOutput() { CAppLog::SetPtr(this); }
    ~CRecordingOutput()
    {
        CAppLog::SetPtr(nullptr);
        CAppLog::SetFileName("");
        CAppLog::SetParentName("");
    }
    void WriteMessage(CString strText, int nLevel) override { m_messages.emplace_back(strText.str(), nLevel); }
    void WriteTrace(CString, int, int) override { ++m_nTraces; }

    std::vector<std::pair<std::string, int>> m_messages;
    int m_nTraces = 0;
};
