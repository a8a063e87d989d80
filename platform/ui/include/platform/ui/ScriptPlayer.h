// Plays a user's session from a script: synthesised mouse and key events at
// the on-screen place of widgets found by control id, object name or shown
// text, and waits on what the windows show. Message boxes, file dialogs, the
// desktop-open and the print services answer through their scripted
// services. The player runs from a timer on the user-interface thread, so it
// goes on acting while a modal dialog or a popup menu runs its own loop.
// Started by the program when TARVIC_E2E_SCRIPT names a script (README.md
// of this folder describes the format).
#pragma once

#include "platform/String.h"

#include <functional>
#include <memory>
#include <vector>

struct ST_SCRIPT_STEP
{
    int nLine = 0;              // line number in the script, from 1
    std::vector<CString> args;  // the command, then its arguments, unquoted
};

struct ST_SCRIPT_OPTIONS
{
    CString strOutDirectory;    // step log and screenshots; empty: nothing written
    int nTickMs = 40;           // how often a waiting step looks again
    int nTimeoutMs = 10000;     // a wait's limit until the script says "timeout"
    bool bLogToStderr = true;
    // Called once when the script ends: 0 done, else failed. Default: a failure ends the process.
    std::function<void(int nResult, const CString& strMessage)> onEnd;
};

class CScriptPlayerImpl;

class TARVIC_EXPORT CScriptPlayer
{
public:
    // Splits a script into steps; FALSE with "line N: ..." in strError for an unknown command,
    // a wrong argument count or an unclosed quote.
    static BOOL Parse(const CString& strScript, std::vector<ST_SCRIPT_STEP>& steps, CString& strError);

    CScriptPlayer(std::vector<ST_SCRIPT_STEP> steps, ST_SCRIPT_OPTIONS options);
    ~CScriptPlayer();
    CScriptPlayer(const CScriptPlayer&) = delete;
    CScriptPlayer& operator=(const CScriptPlayer&) = delete;

    // Installs the scripted services and starts the timer.
    void Start();
    bool IsFinished() const;
    int Result() const;         // 0 while running or done, else the failure code
    CString Message() const;    // why it failed
    const std::vector<CString>& Log() const;

private:
    std::unique_ptr<CScriptPlayerImpl> m_p;
};

// When TARVIC_E2E_SCRIPT names a readable script, starts a player for the whole process
// (TARVIC_E2E_OUT: the folder of its log and screenshots, else the state folder's "e2e").
// FALSE when the variable is unset; a script that cannot be read or parsed ends the process with 2.
TARVIC_EXPORT BOOL StartScriptPlayerFromEnvironment();
