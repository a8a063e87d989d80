// The debug sheet: its pages, title and rows, and the proposals that the
// verify page appends to "Verify.txt".
#include "LinkFixture.h"
#include "RecordingOutput.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppDebug.h"
#include "vantor/AppLnkDebug.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "tarvic/TempDir.h"

#include <QApplication>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

// Members of every width the list shows.
class CWideParam : public CAppParam
{
public:
    // The base members are serialized first, so rows such as Name and Flags appear in the list
    // beside the three added below.
    void Serialize(CAppRecord* pRecord) override
    {
        CAppParam::Serialize(pRecord);
        pRecord->Do("Big", m_nBig);
        pRecord->Do("Small", m_nSmall);
        pRecord->Do("Bytes", m_bytes);
    }
    // A 64-bit member, which the list shows as "Not visible".
    std::int64_t m_nBig = 5;
    // A signed char member, for which the list reports an unknown variant type.
    signed char m_nSmall = -3;
    // Shown as its count followed by its bytes, e.g. "(3) 1, 2, 3".
    CByteArray m_bytes;
};

namespace {

class DebugLinkTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // The verify log writes its time stamp before the first block only; resetting here lets
        // each test start without an earlier block.
        CAppLnkDebug::ResetFirstBlock();
    }
    // Opens the debug sheet of the parameter; fnInside runs while it is open.
    UINT Run(CAppParam* pParam, CAppSheet& sheet, const std::function<void()>& fnInside)
    {
        // OnDebug runs the sheet modally, so the zero-delay single-shot timer is what gets
        // fnInside to run once the sheet's event loop is going.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            fnInside();
            // fnInside may already have closed the sheet; otherwise it is cancelled here so
            // OnDebug always returns and the test cannot hang.
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDCANCEL);
        });
        timer.start(0);
        // Returns what OnDebug returns once the sheet is closed.
        return m_res.OnDebug(pParam, &sheet);
    }
    static std::vector<std::string> Tabs(CAppSheet& sheet)
    {
        // Stays empty when the sheet has no tab control.
        std::vector<std::string> tabs;
        CTabCtrl* pTab = sheet.GetTabControl();
        for (int i = 0; pTab != nullptr && i < pTab->GetItemCount(); ++i)
            tabs.emplace_back(pTab->GetItemText(i).GetString());
        return tabs;
    }
    static CAppCtrlList* ListOf(CAppSheet& sheet)
    {
        CWnd* pList = sheet.GetAppPage(0)->GetDlgItem(CAppLnkDebug::IDC_DEBUG_LIST);
        // Null when page 0 has no debug list item or the item is not a CAppCtrlList.
        return dynamic_cast<CAppCtrlList*>(pList);
    }
    static std::string Cell(CAppCtrlList* pList, const char* pszName)
    {
        for (int i = 0; i < pList->GetItemCount(); ++i)
            if (pList->GetItemText(i, 0) == pszName)
                return pList->GetItemText(i, 1).GetString();
        return "<none>";
    }
};

TEST_F(DebugLinkTest, PagesTitleAndRows)
{
    CWideParam wide;
    wide.SetKey("WIDE");
    wide.SetName("Wide one");
    for (BYTE b : {1, 2, 3})
        wide.m_bytes.Add(b);
    CAppSheet sheet;
    std::vector<std::string> tabs;
    std::vector<std::string> names;
    std::map<std::string, std::string> cells;
    // Everything is read inside fnInside, because the sheet's controls exist only while it is
    // open. An ASSERT in the lambda returns from the lambda only.
    Run(&wide, sheet, [&] {
        tabs = Tabs(sheet);
        CAppCtrlList* pList = ListOf(sheet);
        ASSERT_NE(nullptr, pList);
        // The first six rows are fixed header rows, ahead of the members.
        for (int i = 0; i < 6; ++i)
            names.emplace_back(pList->GetItemText(i, 0).GetString());
        for (const char* psz : {"this", "Parent", "ClassName", "Big", "Small", "Bytes", "Name", "Flags"})
            cells[psz] = Cell(pList, psz);
        // OK closes the sheet from inside, so Run finds it hidden and does not cancel it.
        SaveShot(sheet, "debug-sheet");
        sheet.OnClickOK();
    });
    EXPECT_EQ((std::vector<std::string>{"Debug List", "Resources", "Verify"}), tabs);
    EXPECT_EQ((std::vector<std::string>{"this", "Parent", "BaseClassName", "ClassName", "Count", "Sizeof"}), names);
    // The title is the class name, " : " and the parameter's name.
    EXPECT_EQ(std::string(wide.GetClassNameA().GetString()) + " : Wide one", sheet.GetName().GetString());
    EXPECT_TRUE(sheet.IsReadOnly());
    // A null parent is written as zeros, two hex digits per pointer byte; the object's own address
    // has the same width.
    EXPECT_EQ(std::string(2 * sizeof(void*), '0'), cells["Parent"]);
    EXPECT_EQ(2 * sizeof(void*), cells["this"].size());
    EXPECT_EQ("Not visible", cells["Big"]);
    EXPECT_EQ("Unknow variant type", cells["Small"]);
    EXPECT_EQ("(3) 1, 2, 3", cells["Bytes"]);
    EXPECT_EQ("Wide one", cells["Name"]);
    EXPECT_NE(std::string::npos, cells["Flags"].find("(0/0x0)"));

    // A group gets its tree too.
    CAppParamGroup group("Group");
    // A group with a child gets a "Debug Tree" page that the plain parameter did not.
    group.SetAt("A", new CAppParamGroup("Child"));
    CAppSheet sheet2;
    Run(&group, sheet2, [&] {
        tabs = Tabs(sheet2);
        sheet2.OnClickOK();
    });
    EXPECT_EQ((std::vector<std::string>{"Debug List", "Debug Tree", "Resources", "Verify"}), tabs);
    // Called with no parameter and no sheet, OnDebug returns 2.
    EXPECT_EQ(2u, m_res.OnDebug(nullptr, nullptr));
}

TEST_F(DebugLinkTest, VerifyBlocks)
{
    CAppParamGroup root("Root");
    auto* pParam = root.SetAt("PORT", new CAppParamGroup("Port"));
    pParam->SetAlias("TestDevice");
    pParam->SetHelp("The port.");
    // With the same name and help and no note there is nothing to propose, so the block is empty.
    EXPECT_TRUE(CAppLnkDebug::VerifyBlock(pParam, "Port", "The port.", "").IsEmpty());
    const std::string strKey = pParam->GetFullKey().GetString();
    // A change of case alone is still a new name: the block names the key, alias and old name and
    // proposes the new value as a Property line.
    EXPECT_EQ("------------------------------------\r\n"
              "Key :\"" + strKey + "\"\r\n"
              "Alias :\"TestDevice\"\r\n"
              "Name :\"Port\"\r\n"
              ">>>>>> New Name Value : \r\n"
              "  <Property Name=\"Name\" Value=\"port\" />\r\n"
              "\r\n",
              std::string(CAppLnkDebug::VerifyBlock(pParam, "port", "The port.", "").GetString()));
    const std::string strHelp = CAppLnkDebug::VerifyBlock(pParam, "Port", "New help", "").GetString();
    EXPECT_NE(std::string::npos, strHelp.find("Help :\"The port.\"\r\n>>>>>> New Help Value : \r\n"
                                              "  <Property Name=\"Help\" Value =\"New help\" />\r\n"));
    // A change of help only proposes help; no name line appears.
    EXPECT_EQ(std::string::npos, strHelp.find("New Name"));
    const std::string strNote = CAppLnkDebug::VerifyBlock(pParam, "Port", "The port.", "check it").GetString();
    EXPECT_NE(std::string::npos, strNote.find(">>>>>> Note :\"check it\"\r\n\r\n"));
    // The first, second and third fields are padded to two digits; the fourth is not.
    EXPECT_STREQ("04\\05 @ 04:7\r\n", CAppLnkDebug::TimeStampLine(4, 5, 4, 7).GetString());
}

TEST_F(DebugLinkTest, VerifyPageAppendsToTheLogFolderOrSaysItCannot)
{
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs that share the temp folder apart.
    const fs::path dir = fs::temp_directory_path() / ("tarvic-verify-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const CString strSaved = CAppDebug::GetLogger()->GetPath();
    // Verify.txt goes into the logger's folder, so the path is set to the fresh folder with its
    // trailing slash.
    CAppDebug::GetLogger()->SetPath((dir.string() + "/").c_str());
    CAppParamGroup root("Root");
    auto* pParam = root.SetAt("PORT", new CAppParamGroup("Port"));

    // Opens the sheet, types the name on the verify page, and returns whether pressing OK closed
    // the sheet.
    auto leaveVerify = [&](const char* pszName) {
        CAppSheet sheet;
        bool bLeft = false;
        Run(pParam, sheet, [&] {
            CTabCtrl* pTab = sheet.GetTabControl();
            // The verify page is the last tab.
            const int nVerify = pTab->GetItemCount() - 1;
            sheet.SetActivePage(nVerify);
            CWnd* pName = sheet.GetAppPage(nVerify)->GetDlgItem(CAppLnkDebug::IDC_VERIFY_NAME);
            ASSERT_NE(nullptr, pName);
            EXPECT_STREQ("Port", pName->GetWindowText().GetString());
            pName->SetWindowText(pszName);
            sheet.OnClickOK(); // leaves the verify page
            // Closed counts as left: the window is gone or hidden.
            bLeft = sheet.m_hWnd == nullptr || !sheet.m_hWnd->isVisible();
        });
        return bLeft;
    };
    // Unchanged: nothing written.
    EXPECT_TRUE(leaveVerify("Port"));
    // An unchanged name writes nothing, not even an empty file.
    EXPECT_FALSE(fs::exists(dir / "Verify.txt"));
    // A case-only change counts; the time stamp goes before the first block only.
    EXPECT_TRUE(leaveVerify("PORT"));
    EXPECT_TRUE(leaveVerify("Port 2"));
    std::ifstream in(dir / "Verify.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string strText = ss.str();
    // Two blocks appended but one '@': only one time stamp was written.
    EXPECT_EQ(1u, std::count(strText.begin(), strText.end(), '@'));
    EXPECT_NE(std::string::npos, strText.find("Value=\"PORT\""));
    EXPECT_NE(std::string::npos, strText.find("Value=\"Port 2\""));
    // The time stamp precedes the first block's separator line.
    EXPECT_LT(strText.find(" @ "), strText.find("-----"));

    // A folder that cannot take the file: said through the log, the page is left.
    CRecordingOutput output;
    CAppDebug::GetLogger()->SetPath("/nonexistent/tarvic/");
    // Even when the file cannot be written, OK still closes the sheet.
    EXPECT_TRUE(leaveVerify("Other"));
    const std::vector<std::string> texts = Texts(output);
    ASSERT_EQ(1u, texts.size());
    // The single log message names the file it could not write.
    EXPECT_NE(std::string::npos, texts[0].find("/nonexistent/tarvic/Verify.txt"));
    // The logger is shared, so its path is put back for later tests.
    CAppDebug::GetLogger()->SetPath(strSaved);
    fs::remove_all(dir);
}

} // namespace

namespace {

// Loads an XML tree from within its own key handler, as a load started by a key does.
class CLoadOnKey : public CWnd
{
public:
    CAppResources* m_pResources = nullptr;
    CString m_strFile;
    void OnKeyDown(UINT, UINT, UINT) override
    {
        // The loaded tree is deleted at once; what the test checks is left on m_pResources.
        std::unique_ptr<CAppParamGroup> pRoot(CAppStreamXML::Load(m_strFile, m_pResources, "SYS_ROOT"));
    }
};

// The debug mark: a tree that allows it (flag 0x80 on its root), loaded while the left Control key is
// down, sets the resources' debug flag, with which the left Shift key opens the debug sheet.
TEST_F(DebugLinkTest, ControlHeldAtTheEndOfALoadMarksTheResources)
{
    CTempDir tmp;
    ASSERT_TRUE(tmp.IsValid());
    // These paths are shared settings; they are saved here and put back at the end.
    const CString strOldPath = CAppToolsXML::GetPath(), strOldSchema = CAppToolsXML::GetSchemaPath();
    const std::string strDir = tmp.Path().string() + "/";
    CAppToolsXML::SetPath(strDir.c_str());
    CAppToolsXML::SetSchemaPath(strDir.c_str());
    // A minimal schema file in the same folder, since the schema path is pointed there too.
    CTempDir::WriteText(strDir + "EIP-schDescription.xdr", "<Schema name=\"Description\"/>\n");
    CTempDir::WriteText(strDir + "Marked.xml", "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\" "
                                               "Flags=\"128\"/></Description>\n");
    CTempDir::WriteText(strDir + "Plain.xml",
                        "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\"/></Description>\n");
    CLoadOnKey wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20), nullptr, 0));
    struct
    {
        const char* pszFile;
        Qt::KeyboardModifiers mods;
        bool bMarked;
    } const cases[] = {
        {"Marked", Qt::ControlModifier, true},
        {"Marked", Qt::NoModifier, false},
        {"Marked", Qt::ShiftModifier, false},
        {"Plain", Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        // Fresh resources for each case, so a mark set by an earlier case cannot carry over.
        CAppResources resources;
        resources.Init();
        wnd.m_pResources = &resources;
        wnd.m_strFile = c.pszFile;
        // The key arrives with its modifiers held, so the load runs while they are down.
        QTest::keyClick(wnd.m_hWnd, Qt::Key_A, c.mods);
        EXPECT_EQ(c.bMarked, resources.IsFlagsEnable(CAppResources::EN_MODE_DEBUG) != FALSE)
            << c.pszFile << " " << c.mods.toInt();
    }
    wnd.DestroyWindow();
    CAppToolsXML::SetPath(strOldPath);
    CAppToolsXML::SetSchemaPath(strOldSchema);
}

} // namespace
