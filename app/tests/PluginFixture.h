// A started program with a catalogue whose protocols are served by the test
// plug-ins, and the plug-ins' call log.
#pragma once

#include "AppFixture.h"

#include <string>
#include <vector>

class PluginFixture : public AppFixture
{
protected:
    // Protocols of the test catalogue.
    enum : WORD {
        PROTO_A = 156, PROTO_B = 157, PROTO_MULTI = 158, PROTO_NO_DELETE = 159, PROTO_NO_DIAG = 160,
        PROTO_DEFAULT = 161, PROTO_UP = 162, PROTO_SUB = 163, PROTO_MISSING = 164,
        PROTO_NO_CUSTOM_ADD = 165,
    };

    void SetUp() override;
    void TearDown() override;

    static CString Key(WORD wProtocol);
    // The plug-in of that protocol, through the application.
    CAccessDLL* Access(WORD wProtocol);
    // The lines the plug-ins logged, each "<plug-in> <entry> <arguments>".
    std::vector<std::string> Calls() const;
    bool Called(const std::string& strLine) const;
    int IndexOf(const std::string& strLine) const;
    void ClearCalls();
    // What the plug-ins are asked to do (see the stub's header).
    void Request(const std::string& strLines) { WriteFile(m_pathStub / "stub.txt", strLines); }

    std::filesystem::path m_pathStub;
    std::unique_ptr<CConsoleApp> m_pApp;
};
