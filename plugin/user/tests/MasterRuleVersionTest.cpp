// In a process of its own: the header versions read from the system constants
// before the first file go into every file-info area and the general record.
#include "MasterRuleFixture.h"

namespace {

using MasterRuleVersionTest = MasterRuleFixture;

TEST_F(MasterRuleVersionTest, HeaderVersionsOfTheSystemConstants)
{
    ST_TPF_IN_PARAM host{};
    g_pTpfInParam = &host;
    CAppParamGroup* pConst = AddGroup(&m_res, "SYS_CONST");
    AddNumber(pConst, "GENERAL_HEADER_VERSION", 0x031A);
    AddNumber(pConst, "EIP_HEADER_VERSION", 0x0203);
    ReadSystemConstants(&m_res);
    g_pTpfInParam = nullptr;

    BOOL bBuilt = FALSE;
    ASSERT_EQ(ThrownText([&] { bBuilt = Build(); }), "no exception");
    ASSERT_TRUE(bBuilt);
    for (const char* pszFile : {"CNFMAST.001", "CNFSERV.101", "CNFADMIO.101", "CNFEIPIO.101"})
        EXPECT_EQ(Slice(ReadCnfFile(File(pszFile)).info, 32, 2), (Bytes{0x03, 0x0a})) << pszFile;
    EXPECT_EQ(Slice(General(), 947, 2), (Bytes{0x03, 0x02}));

    // Later builds of the process keep the area it was built with.
    ResetGlobals();
    SetConfigPath(CString((m_dir.Path().string() + "/").c_str()));
    MakeTree();
    ASSERT_TRUE(Build());
    EXPECT_EQ(Slice(ReadCnfFile(File("CNFMAST.001")).info, 32, 2), (Bytes{0x03, 0x0a}));
    EXPECT_EQ(Slice(General(), 947, 2), (Bytes{0x01, 0x01}));
}

} // namespace
