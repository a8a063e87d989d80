// The module's adapter EDS: built from the installed template for the enabled
// local slaves, read back by the analyser, its creation date kept across saves,
// and every fault (damaged template, earlier file or slave) reported once with
// the earlier file left as it was.
#include "CnfTestSupport.h"
#include "EdsTestSupport.h"

#include "user/LocalSlaveEds.h"

#include "vantor/AppParamEnumSingle.h"

#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

class LocalSlaveEdsTest : public CnfGlobalsFixture
{
protected:
    // The base SetUp runs first, so the globals it prepares exist before the config and library
    // paths are set. Both paths get a trailing slash, and the folder name config01 is what the
    // output path and the header line below expect.
    void SetUp() override
    {
        CnfGlobalsFixture::SetUp();
        m_pLibrary = LoadLibraryTree();
        ASSERT_NE(m_pLibrary, nullptr);
        m_library = m_dir.Path() / "library";
        std::filesystem::create_directories(m_library);
        std::filesystem::create_directories(m_dir.Path() / "config01");
        SetConfigPath(CString((m_dir.Path() / "config01").string().c_str()) + "/");
        SetEdsLibraryPath(CString(m_library.string().c_str()) + "/");
        // The services hold raw pointers to m_pLibrary and m_output, which are fixture members;
        // TearDown clears the services before the base tear-down so no pointer outlives them.
        ST_EDS_SERVICES services;
        services.pLibraryRoot = m_pLibrary.get();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        // The unchanged template text is kept so fault cases can write damaged copies of it and
        // restore it between cases.
        m_strTemplate = CTempDir::ReadText(DataDir() + "/eds/QNLocalSlave.eds");
        WriteTemplate(m_strTemplate);

        // Address mode 1 (DHCP) is the default here. A test sets 0 to get the static-address
        // scanner block, which is built from GEN_IPADDR.
        auto* pTcpip = AddGroup(&m_root, "TCPIP");
        m_pMode = pTcpip->SetAt("ADDR_MODE", new CAppParamEnumSingle("Address Mode"));
        m_pMode->AddEntry(0, "Static");
        m_pMode->AddEntry(1, "DHCP");
        m_pMode->SetValue(DWORD{1});
        AddText(pTcpip, "GEN_IPADDR", "192.168.1.10");
    }
    void TearDown() override
    {
        SetEdsServices(ST_EDS_SERVICES());
        SetEdsLibraryPath(CString());
        CnfGlobalsFixture::TearDown();
    }
    void WriteTemplate(const std::string& strText) const
    {
        CTempDir::WriteText((m_library / "QNLocalSlave.eds").string(), strText);
    }
    // Adds a slave group whose ASSY_0, ASSY_1 and ASSY_2 subgroups hold instance and size pairs:
    // size 4 for ASSY_0, dwConsumed for ASSY_1 and dwProduced for ASSY_2. A state of 0 leaves the
    // slave out of the file, as the first test shows. With the defaults, the slave's owning
    // connection sends through an assembly of instance 101 and size 6 and receives through one of
    // size 8.
    CAppParamGroup* Slave(const char* pszKey, const char* pszNumber, LONG nState, DWORD dwInstance0 = 100,
        DWORD dwInstance1 = 101, DWORD dwInstance2 = 102, DWORD dwConsumed = 6, DWORD dwProduced = 8)
    {
        CAppParamGroup* pSlave = AddGroup(&m_root, pszKey, "SLAVE_EIP");
        AddNumber(pSlave, "EQUIPMENT STATE", nState);
        AddText(pSlave, "KESTRANE NUMBER", pszNumber);
        const DWORD adwValues[3][2] = {{dwInstance0, 4}, {dwInstance1, dwConsumed}, {dwInstance2, dwProduced}};
        for (int i = 0; i < 3; ++i) {
            CAppParamGroup* pAssy = AddGroup(pSlave, CheckedFormat("ASSY_%d", i));
            AddNumber(pAssy, "LINK_IO_ASSY_INSTANCE", static_cast<LONG>(adwValues[i][0]));
            AddNumber(pAssy, "LINK_IO_ASSY_SIZE", static_cast<LONG>(adwValues[i][1]));
        }
        return pSlave;
    }
    std::string Generate()
    {
        m_output.lines.clear();
        CLocalSlaveEds eds(&m_root);
        eds.Generate();
        return std::filesystem::exists(OutputPath()) ? CTempDir::ReadText(OutputPath()) : std::string("<none>");
    }
    std::string OutputPath() const { return (m_dir.Path() / "config01" / "Slave1_0.eds").string(); }
    // Gives today's date in the file's month-day-year form, such as 02-03-2020. Sixteen bytes
    // leave room for the ten characters and the terminator.
    static std::string Today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm tmNow{};
        localtime_r(&now, &tmNow);
        char sz[16];
        std::strftime(sz, sizeof sz, "%m-%d-%Y", &tmNow);
        return sz;
    }
    // The entry of the key, up to the empty line that ends it.
    static std::string Entry(const std::string& strText, const std::string& strKey)
    {
        // An entry starts at a line made of eight spaces, the key, " =" and CRLF. The returned
        // text runs through the first CRLF of the blank line that ends the entry, so it closes
        // with the entry's own line break.
        const size_t nFrom = strText.find("        " + strKey + " =\r\n");
        if (nFrom == std::string::npos)
            return "<" + strKey + " missing>";
        // If no blank line follows, npos + 2 wraps to 1 and the unsigned length wraps to a large
        // count, so substr returns the rest of the text.
        return strText.substr(nFrom, strText.find("\r\n\r\n", nFrom) + 2 - nFrom);
    }

    std::unique_ptr<CAppParamGroup> m_pLibrary;
    std::filesystem::path m_library;
    std::string m_strTemplate;
    CAppParamGroup m_root{"SYS_ROOT"};
    CAppParamEnumSingle* m_pMode = nullptr;
};

TEST_F(LocalSlaveEdsTest, EnabledSlavesGetTwoConnectionsAndTwoAssembliesEach)
{
    // Slave 001 uses instances 10, 11 and 12 and sizes 2 and 2, so its path can be told apart from
    // the default slaves. Slave 002 is disabled, so only 001 and 003 give entries: two connections
    // and two assemblies each, numbered 1 to 4.
    Slave("SLAVE_EIP1", "001", 1, 10, 11, 12, 2, 2);
    Slave("SLAVE_EIP2", "002", 0);
    Slave("SLAVE_EIP3", "003", 1);
    const std::string strText = Generate();
    // The streamed first line is only evaluated when the expectation fails, so an empty vector is
    // never indexed.
    EXPECT_TRUE(m_output.lines.empty()) << m_output.lines[0].first;

    for (const char* psz : {"Connection1", "Connection2", "Connection3", "Connection4", "Assem1", "Assem2", "Assem3",
             "Assem4"})
        EXPECT_EQ(Entry(strText, psz).find("missing"), std::string::npos) << psz;
    // Two enabled slaves give exactly four connections.
    EXPECT_EQ(Entry(strText, "Connection5"), "<Connection5 missing>");
    // The second enabled slave: its listen-only connection, then its owning one.
    const std::string strListen = Entry(strText, "Connection3");
    const std::string strOwner = Entry(strText, "Connection4");
    // The path bytes 64, 65 and 66 are the hex forms of slave 003's default instances 100, 101 and
    // 102. Connection2 shows 0A 0B 0C for slave 001's 10, 11 and 12. The listen-only path differs
    // only in its second instance byte.
    EXPECT_NE(strOwner.find("                \"20 04 24 64 2C 65 2C 66\";    $ Path\r\n"), std::string::npos);
    EXPECT_NE(strListen.find("                \"20 04 24 64 2C C7 2C 66\";    $ Path\r\n"), std::string::npos);
    EXPECT_NE(Entry(strText, "Connection2").find("\"20 04 24 0A 2C 0B 2C 0C\""), std::string::npos);
    // The owning connection sends through Assem3 with size 6, the consumed size, and receives
    // through Assem4 with size 8. The listen-only connection sends nothing, shown as size 0 with
    // no assembly, and shares Assem4.
    EXPECT_NE(strOwner.find("                ,6,Assem3,            $ O->T RPI, size, format\r\n"
                            "                ,8,Assem4,            $ T->O RPI, size, format\r\n"),
        std::string::npos);
    EXPECT_NE(strListen.find("                ,0,,            $ O->T RPI, size, format\r\n"
                             "                ,8,Assem4,            $ T->O RPI, size, format\r\n"),
        std::string::npos);
    EXPECT_NE(strOwner.find("\"Local slave 003 exclusive owner\""), std::string::npos);
    // rfind at position 0 can only match at the start, so this checks the entry's first lines
    // exactly, including the 40 spaces that align the trigger comment.
    EXPECT_EQ(strListen.rfind("        Connection3 =\r\n                0x01010002,             $ 0-15    = "
                              "supported transport classes\r\n" + std::string(40, ' ') + "$ 16      = trigger: cyclic\r\n",
                  0),
        0u);
    // Forty-five line breaks fix the whole layout of an owning entry, so any added or dropped line
    // fails here.
    EXPECT_EQ(std::count(strOwner.begin(), strOwner.end(), '\n'), 45);
    // Assem3 carries instance 101 (0x65) in its path and the size 6. The 48 on its last line is
    // eight times that size.
    EXPECT_EQ(Entry(strText, "Assem3"), "        Assem3 =\r\n                \"Local slave 003 output\",\r\n"
                                        "                \"20 04 24 65\",\r\n                6,\r\n"
                                        "                0x0000,\r\n                ,,\r\n                48,0;\r\n");

    // The header names the configuration and the address mode; DHCP has no address block.
    EXPECT_NE(strText.find("Configuration Name: config01    Card: 1    Channel: 0    Configuration Type: DHCP\r\n"),
        std::string::npos);
    EXPECT_EQ(strText.find("Scanner Informations"), std::string::npos);
    EXPECT_NE(strText.find("        TSpec1 = TxRx, 504, 5000;\r\n        TSpec2 = TxRx, 8, 5000;\r\n"),
        std::string::npos);
    // The file ends after the capacity's last line.
    EXPECT_EQ(strText.substr(strText.size() - 25), "TSpec2 = TxRx, 8, 5000;\r\n");
    EXPECT_NE(strText.find("        CreateDate = " + Today() + ";\r\n"), std::string::npos);
    EXPECT_NE(strText.find("        ModDate = " + Today() + ";\r\n"), std::string::npos);

    // The analyser reads the file back in full.
    CAnalyzeEDS analyser;
    // If Run fails, its error text is shown. The read-back tree must then hold the last connection
    // and the last assembly under those section paths.
    ASSERT_TRUE(analyser.Init(1));
    CAppParamGroup tree;
    BOOL bWarning = FALSE;
    EXPECT_TRUE(analyser.Run(OutputPath().c_str(), &tree, &bWarning)) << analyser.GetErrorText();
    EXPECT_NE(tree._GetAt("CONNECTIONMANAGER\\Connection4"), nullptr);
    EXPECT_NE(tree._GetAt("Assembly\\Assem4"), nullptr);
}

TEST_F(LocalSlaveEdsTest, AStaticAddressAddsTheScannerBlockAndNoSlaveStillMakesAFile)
{
    // Mode 0 selects the static address. No slave is added, yet a file with empty Assembly and
    // Connection Manager sections is still written.
    m_pMode->SetValue(DWORD{0});
    const std::string strText = Generate();
    EXPECT_NE(strText.find("$ Scanner Informations\r\n$ ----------------\r\n"
                           "$ KestraneIO Channel IP Address: 192.168.1.10  \r\n$\r\n$\r\n\r\n[File]\r\n"),
        std::string::npos);
    EXPECT_NE(strText.find("[Assembly]\r\n\r\n[Connection Manager]\r\n\r\n[Capacity]\r\n"), std::string::npos);
}

TEST_F(LocalSlaveEdsTest, ALaterSaveKeepsTheCreationDateAndTime)
{
    Slave("SLAVE_EIP1", "001", 1);
    std::string strText = Generate();
    // Replaces the values between "= " and the ';' with fixed ones, so the next save can be seen
    // to copy them from the earlier file rather than from the clock.
    for (auto [pszKey, pszValue] : {std::pair{"CreateDate = ", "02-03-2020"}, {"CreateTime = ", "04:05:06"}}) {
        const size_t nFrom = strText.find(pszKey) + std::strlen(pszKey);
        strText.replace(nFrom, strText.find(';', nFrom) - nFrom, pszValue);
    }
    CTempDir::WriteText(OutputPath(), strText);
    strText = Generate();
    // The earlier creation date and time come through unchanged, while ModDate is today's.
    EXPECT_NE(strText.find("        CreateDate = 02-03-2020;\r\n        CreateTime = 04:05:06;\r\n        ModDate = " +
                  Today() + ";\r\n"),
        std::string::npos);

    // A damaged earlier file gives the current date and time again.
    CTempDir::WriteText(OutputPath(), "[File]\r\n  CreateDate = \"unterminated\r\n");
    strText = Generate();
    EXPECT_NE(strText.find("        CreateDate = " + Today() + ";\r\n"), std::string::npos);
}

// Each fault: one level-0 line naming it, nothing written, the earlier file kept.
TEST_F(LocalSlaveEdsTest, FaultsAreReportedOnceAndLeaveTheEarlierFile)
{
    // without(entry) returns an arrange step that erases the entry from its eight-space start
    // through its closing ';' and then writes that template. It captures the name by value because
    // it runs later, inside the loop.
    auto without = [this](const std::string& strEntry) {
        return [this, strEntry] {
            const size_t nFrom = m_strTemplate.find("        " + strEntry + " =");
            const size_t nTo = m_strTemplate.find(';', nFrom);
            std::string strText = m_strTemplate;
            strText.erase(nFrom, nTo + 1 - nFrom);
            WriteTemplate(strText);
        };
    };
    struct Case
    {
        const char* pszName;
        std::function<void()> arrange;
        std::string strMessage;
    };
    // The cases cover four missing template entries, an unreadable or absent template, and two
    // slave faults. The slave cases add SLAVE_EIP9, which the loop removes again before the next
    // case.
    const Case cases[] = {
        {"no Connection2", without("Connection2"), "Connection2 is not found. The local slave EDS will not be written.\n"},
        {"no Connection1", without("Connection1"), "Connection1 is not found. The local slave EDS will not be written.\n"},
        {"no Assem1", without("Assem1"), "Assem1 is not found. The local slave EDS will not be written.\n"},
        {"no Assem2", without("Assem2"), "Assem2 is not found. The local slave EDS will not be written.\n"},
        {"template cannot be analysed", [this] { WriteTemplate("[File]\r\n  DescText = \"open\r\n"); },
            "Error returned by CAnalyzeEDS::Run."},
        {"no template", [this] { std::filesystem::remove(m_library / "QNLocalSlave.eds"); },
            "Error returned by CAnalyzeEDS::Run."},
        {"instance above 255", [this] { Slave("SLAVE_EIP9", "009", 1, 100, 256, 102); },
            "The assembly instance 256 of the local slave 009 is above 255. The local slave EDS will not be written.\n"},
        {"slave without its assemblies",
            [this] {
                CAppParamGroup* pSlave = Slave("SLAVE_EIP9", "009", 1);
                // Without ASSY_2, the slave lacks its third assembly.
                pSlave->RemoveParam("ASSY_2");
            },
            "Impossible to get local slave configuration. The local slave EDS will not be written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Every case starts from the whole template, no SLAVE_EIP9 and a placeholder earlier file,
        // so one case's damage never carries into the next.
        WriteTemplate(m_strTemplate);
        m_root.RemoveParam("SLAVE_EIP9");
        CTempDir::WriteText(OutputPath(), "earlier file");
        c.arrange();
        // The placeholder must survive unchanged. The last line must be at level 0 and begin with
        // the case's message, and exactly one line may name the local slave EDS, so the fault is
        // never reported twice.
        EXPECT_EQ(Generate(), "earlier file");
        ASSERT_FALSE(m_output.lines.empty());
        EXPECT_EQ(m_output.lines.back().second, 0);
        EXPECT_EQ(m_output.lines.back().first.rfind(c.strMessage, 0), 0u) << m_output.lines.back().first;
        EXPECT_EQ(std::count_if(m_output.lines.begin(), m_output.lines.end(),
                      [](const auto& line) { return line.first.find("local slave EDS") != std::string::npos; }),
            1);
    }
    // After all cases the config folder holds only the output file, so failed saves leave no other
    // files behind.
    std::vector<std::string> names = FolderNames(m_dir.Path() / "config01");
    EXPECT_EQ(names, std::vector<std::string>{"Slave1_0.eds"});
}

// Cut or mutated templates and earlier files: either a whole new file, or the
// earlier file kept and an error line; never a crash.
TEST_F(LocalSlaveEdsTest, DamagedTemplatesAndEarlierFilesNeverBreakTheSave)
{
    // strGood is a complete file for one slave; its shortened copies serve as damaged earlier
    // files.
    Slave("SLAVE_EIP1", "001", 1);
    const std::string strGood = Generate();
    ASSERT_NE(strGood.find("Connection2 ="), std::string::npos);
    // Cuts step through the template by 61. An even cut leaves only a prefix. An odd cut keeps the
    // full length but replaces the byte at nCut with the low byte of nCut; at cut 61, for example,
    // byte 61 becomes 61.
    for (size_t nCut = 0; nCut < m_strTemplate.size(); nCut += 61) {
        SCOPED_TRACE(nCut);
        std::string strTemplate = m_strTemplate.substr(0, nCut);
        if (nCut % 2 == 1 && nCut < m_strTemplate.size())
            strTemplate += std::string(1, static_cast<char>(nCut & 0xFF)) + m_strTemplate.substr(nCut + 1);
        WriteTemplate(strTemplate);
        // The earlier file loses nCut % its size bytes from its end. For the first cut that is 0,
        // so it starts whole.
        CTempDir::WriteText(OutputPath(), strGood.substr(0, strGood.size() - nCut % strGood.size()));
        const std::string strBefore = CTempDir::ReadText(OutputPath());
        const std::string strAfter = Generate();
        const bool bReported = std::any_of(m_output.lines.begin(), m_output.lines.end(), [](const auto& line) {
            return line.second == 0 && line.first.find("local slave EDS") != std::string::npos;
        });
        // When a fault is reported, the earlier file must be left byte for byte.
        if (bReported) {
            EXPECT_EQ(strAfter, strBefore);
            continue;
        }
        // A template that lacks values gives empty ones, but always a whole file.
        EXPECT_EQ(strAfter.rfind("$ Electronic Data Sheet for\r\n", 0), 0u);
        EXPECT_NE(strAfter.find("[Connection Manager]\r\n\r\n        Connection1 =\r\n"), std::string::npos);
        EXPECT_EQ(strAfter.find("        TSpec2 = "), strAfter.rfind("\r\n", strAfter.size() - 3) + 2);
    }
}

} // namespace
