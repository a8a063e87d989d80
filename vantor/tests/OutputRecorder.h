// Records what the library sends to the host's output while it lives.
#pragma once

#include "vantor/AppLog.h"
#include "vantor/OutputInfoInterface.h"

#include <string>
#include <vector>

class OutputRecorder : public COutputInfoInterface
{
public:
    // Saves whichever output CAppLog held and installs this recorder, so everything logged during
    // its life lands here; the destructor puts the saved one back, so nested recorders must end in
    // reverse order of creation.
    OutputRecorder()
    {
        m_pPrevious = CAppLog::GetPtr();
        CAppLog::SetPtr(this);
    }
    ~OutputRecorder() { CAppLog::SetPtr(m_pPrevious); }
    OutputRecorder(const OutputRecorder&) = delete;
    OutputRecorder& operator=(const OutputRecorder&) = delete;

    // Text and level go into parallel vectors, so entry i of Messages and Levels describes the
    // same call.
    void WriteMessage(CString strText, int nLevel) override
    {
        m_messages.push_back(static_cast<const char*>(strText));
        m_levels.push_back(nLevel);
    }
    void WriteTrace(CString, int, int) override {}

    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<int>& Levels() const { return m_levels; }
    void Clear()
    {
        m_messages.clear();
        m_levels.clear();
    }

private:
    COutputInfoInterface* m_pPrevious = nullptr;
    std::vector<std::string> m_messages;
    std::vector<int> m_levels;
};
