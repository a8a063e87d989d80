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

// The texts sent to the host; one not at level 0 (an error) carries its level in front.
inline std::vector<std::string> Texts(const CRecordingOutput& out)
{
    std::vector<std::string> texts;
    for (const auto& [text, level] : out.m_messages)
        texts.push_back(level == 0 ? text : "level " + std::to_string(level) + ": " + text);
    return texts;
}
