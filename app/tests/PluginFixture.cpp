/*
 * Builds a started program whose catalogue serves each test protocol from a stub plug-in library,
 * and reads back the lines those plug-ins log. SetUp writes the catalogue and points the plug-in
 * loader at the stub plug-in folder. It exports the stub folder as TARVIC_STUB_DIR and then starts
 * the program. TearDown destroys the program before clearing what SetUp and the tests set. The
 * call-log helpers reread calls.log on every query, so ClearCalls between steps makes later
 * indexes count only new calls.
 */
#include "PluginFixture.h"

#include "AccessDLL.h"
#include "DocChan.h"

#include <algorithm>
#include <fstream>

void PluginFixture::SetUp()
{
    AppFixture::SetUp();
    m_pathStub = m_pathRoot / "stub";
    std::filesystem::create_directories(m_pathStub);
    ::setenv("TARVIC_STUB_DIR", m_pathStub.c_str(), 1);
    CDllModule::SetFolder(TARVIC_STUB_PLUGIN_DIR);
    std::string strProtocols;
    // Besides the .so stubs, this covers a bare DLL name, a path one folder up, a path into a
    // subfolder and a library that does not exist. Only PROTO_MULTI is marked multi-config.
    const std::pair<int, const char*> dlls[] = {
        {PROTO_A, "libTarvicStubA.so"}, {PROTO_B, "libTarvicStubB.so"}, {PROTO_MULTI, "libTarvicStubMulti.so"},
        {PROTO_NO_DELETE, "libTarvicStubNoDelete.so"}, {PROTO_NO_DIAG, "libTarvicStubNoDiag.so"},
        {PROTO_DEFAULT, "Pellory.dll"}, {PROTO_UP, "../stubplugins/Pellory.dll"},
        {PROTO_SUB, "stubplugins/Pellory.dll"}, {PROTO_MISSING, "libTarvicMissing.so"},
        {PROTO_NO_CUSTOM_ADD, "libTarvicStubNoCustomAdd.so"}};
    for (const auto& [nProtocol, pszDll] : dlls)
        strProtocols += "<PROTOCOL_DESCRIPTION identifier=\"" + std::to_string(nProtocol) +
                        "\" configuration=\"By_DLL\" manufacturer=\"T\" name=\"P\" name_fr=\"P\" dll_name=\"" + pszDll + "\" dll_name_fr=\"" + pszDll +
                        "\" is_multi_config=\"" + (nProtocol == PROTO_MULTI ? "yes" : "NO") + "\"/>";
    // The single Ethernet channel on each board defaults to protocol 156, which is PROTO_A.
    WriteCatalogue(R"(<CONSOLE_INFO title="Tarvic Test">
  <CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type="0" type_string="Ethernet" type_string_fr="Ethernet">
    <PROTOCOL identifier="156" is_default_protocol="YES"/></CHANNEL_TYPE></CHANNEL_TYPE_DEFINITION>
  <BOARD_DEFINITION max_number_of_configured_boards="2" board_configuration_name="Boards">
    <BOARD identifier="1" name="Brisant" identification_gb="B" identification_fr="B" number_of_channel="1">
      <CHANNEL number="0" type="0" default_protocol_identifier="156"/></BOARD>
    <BOARD identifier="2" name="Corvel" identification_gb="C" identification_fr="C" number_of_channel="1">
      <CHANNEL number="0" type="0" default_protocol_identifier="156"/></BOARD>
  </BOARD_DEFINITION>)" + strProtocols + "</CONSOLE_INFO>");
    m_pApp = NewApp();
    ASSERT_TRUE(m_pApp->InitInstance()) << "the program did not start";
    m_pApp->GetSettings().SetModuleType(2);
    m_pApp->GetSettings().SetIpAddress({10, 1, 2, 3});
    // Any message box raised during start fails the test and shows the first one.
    ASSERT_TRUE(m_boxes.empty()) << "the start showed: " << m_boxes.front().strText;
}

void PluginFixture::TearDown()
{
    m_pApp.reset();
    // Clears the hooks a test may install, so they cannot reach the next test.
    CDocTag::SetSaveConfTagFunction(nullptr);
    CDocChan::SetOpenChannelFunction(nullptr);
    CDllModule::SetFolder("");
    ::unsetenv("TARVIC_STUB_DIR");
    AppFixture::TearDown();
}

CString PluginFixture::Key(WORD wProtocol)
{
    CString str;
    // Protocol 156, for example, gives "PROTOCOL_156".
    str.Format("PROTOCOL_%d", static_cast<int>(wProtocol));
    return str;
}

CAccessDLL* PluginFixture::Access(WORD wProtocol)
{
    // The protocol and its key are both set before the plug-in is asked for.
    m_pApp->SetCurrentProtocol(wProtocol);
    m_pApp->SetCurrentProtocolKey(Key(wProtocol));
    return m_pApp->GetAccessDLL();
}

std::vector<std::string> PluginFixture::Calls() const
{
    std::vector<std::string> lines;
    // A missing log opens as a failed stream, so the result is an empty list.
    std::ifstream in(m_pathStub / "calls.log");
    for (std::string strLine; std::getline(in, strLine);)
        lines.push_back(strLine);
    return lines;
}

bool PluginFixture::Called(const std::string& strLine) const
{
    return IndexOf(strLine) >= 0;
}

int PluginFixture::IndexOf(const std::string& strLine) const
{
    std::vector<std::string> lines = Calls();
    auto it = std::find(lines.begin(), lines.end(), strLine);
    // Gives the 0-based index of the first equal line, or -1 when there is none.
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

void PluginFixture::ClearCalls()
{
    // Does nothing when no call has been logged yet.
    std::filesystem::remove(m_pathStub / "calls.log");
}
