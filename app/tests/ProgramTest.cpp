// The installed program as a person starts it without a display.
#include "AppFixture.h"

#include <fstream>

namespace {

std::string LastLine(const std::string& strText)
{
    std::string s = strText;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    size_t n = s.rfind('\n');
    return n == std::string::npos ? s : s.substr(n + 1);
}

// Width and height from the PNG header; false when the file is no PNG.
bool PngSize(const std::string& strPath, unsigned& nWidth, unsigned& nHeight)
{
    std::string s = CTempDir::ReadText(strPath);
    static const unsigned char kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (s.size() < 24 || s.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
        s.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t i) {
        return (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(s[i + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(s[i + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(s[i + 3]));
    };
    nWidth = be32(16);
    nHeight = be32(20);
    return true;
}

}

class ProgramTest : public AppFixture
{
protected:
    ST_RUN_RESULT Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> env = ChildEnvironment();
        env.push_back("TARVIC_SCREENSHOT=1");
        std::vector<std::string> argv {TARVIC_PROGRAM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, env);
    }
};

TEST_F(ProgramTest, WithoutDisplaySavesTheMainWindowAndEndsNormally)
{
    InstallShippedCatalogue();
    std::string strFirst;
    for (int nRun = 0; nRun < 2; ++nRun) {
        SCOPED_TRACE(nRun);
        ST_RUN_RESULT r = Run({"/STEP_DEV"});
        ASSERT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(r.strErr, "");
        std::string strPath = LastLine(r.strOut);
        ASSERT_EQ(strPath.rfind(m_pathState.string() + "/", 0), 0u) << strPath;
        unsigned nWidth = 0, nHeight = 0;
        ASSERT_TRUE(PngSize(strPath, nWidth, nHeight)) << strPath;
        EXPECT_GT(nWidth, 0u);
        EXPECT_GT(nHeight, 0u);
        if (nRun == 0) {
            strFirst = strPath;
            // For people to look at.
            std::filesystem::copy_file(strPath, std::filesystem::path(TARVIC_BINARY_DIR) / "app-main-window.png",
                                       std::filesystem::copy_options::overwrite_existing);
        } else {
            EXPECT_NE(strPath, strFirst);
            EXPECT_TRUE(std::filesystem::exists(strFirst));
        }
    }
    // The instance lock was given back at the normal exit: a third start runs too.
    EXPECT_EQ(Run({"/STEP_DEV"}).nExit, 0);
}

TEST_F(ProgramTest, EarlyEndsAreNonZeroAndBoxesGoToStandardError)
{
    ST_RUN_RESULT r = Run({});
    EXPECT_NE(r.nExit, 0);
    EXPECT_EQ(r.strOut, "");
    EXPECT_NE(r.strErr.find("This tool is not a stand alone tool."), std::string::npos) << r.strErr;

    CNamedMutex other(CConsoleApp::INSTANCE_MUTEX_NAME);
    ASSERT_EQ(other.Lock(0), WAIT_OBJECT_0);
    r = Run({"/step_dev"});
    EXPECT_NE(r.nExit, 0);
    EXPECT_NE(r.strErr.find("The previous instance of the Tarvic must be closed"), std::string::npos) << r.strErr;
    other.Unlock();
}
