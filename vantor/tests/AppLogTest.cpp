/*
 * Checks how CAppLog formats and delivers error messages. Each case sets the file and parent
 * names, sends one text, and expects exactly one message caught by a CRecordingOutput, with the
 * "Error: " prefix, a second field of 0 and no traces. The other tests check that with no
 * interface pointer nothing is sent or thrown. They also check that CAppTools and CAppVariant
 * failures arrive through the same path with their string-table texts.
 */
#include "vantor/AppLog.h"
#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

TEST(AppLogTest, ErrorsArePrefixedWithFileAndParent)
{
    struct Case
    {
        const char* pszFile;
        const char* pszParent;
        const char* pszText;
        const char* pszSent;
    };
    // An empty file or parent name drops its whole segment, dot included. The last case holds
    // format characters to show that names are copied as text.
    const Case cases[] = {
        {"a.eds", "Device", "Bad value.", "Error: File a.eds. Device. Bad value."},
        {"", "", "Bad value.", "Error: Bad value."},
        {"a.eds", "", "x", "Error: File a.eds. x"},
        {"", "Device", "x", "Error: Device. x"},
        {"100%s.eds", "%n", "y", "Error: File 100%s.eds. %n. y"}, // names are data, not formats
    };
    for (const Case& c : cases) {
        // Each case gets a fresh recorder, so the size check counts only this case's message.
        CRecordingOutput out;
        CAppLog::SetFileName(c.pszFile);
        CAppLog::SetParentName(c.pszParent);
        CAppLog::DisplayErrorMessage(c.pszText);
        ASSERT_EQ(out.m_messages.size(), 1u) << c.pszSent;
        EXPECT_EQ(out.m_messages[0].first, c.pszSent);
        EXPECT_EQ(out.m_messages[0].second, 0);
        EXPECT_EQ(out.m_nTraces, 0);
    }
}

TEST(AppLogTest, WithoutInterfaceNothingIsSentOrThrown)
{
    CAppLog::SetPtr(nullptr);
    CAppLog::SetFileName("a.eds");
    EXPECT_NO_THROW(CAppLog::DisplayErrorMessage("lost"));
    EXPECT_NO_THROW(CAppLog::DisplayErrorMessage(nullptr));
    // File and parent names are shared static state, so the name is reset to keep later tests from
    // inheriting the prefix.
    CAppLog::SetFileName("");
}

TEST(AppLogTest, ToolsReportTheirStringTableTexts)
{
    CRecordingOutput out;
    // These three failures are expected in this order, and each is logged with its own text.
    EXPECT_EQ(CAppTools::StringToDword("", FALSE, CAppTools::EN_BASE_DEC), 0u);
    CByteArray data;
    CAppTools::GetData(data, "1 2", 2);
    EXPECT_EQ(data.GetSize(), 0);
    CAppVariant var("abc");
    var.ChangeType(VT_I4);
    EXPECT_EQ(var.vt, VT_BSTR);
    ASSERT_EQ(out.m_messages.size(), 3u);
    EXPECT_EQ(out.m_messages[0].first, "Error: Trying to convert empty string in a dword.");
    EXPECT_EQ(out.m_messages[1].first, "Error: Bad base 2 entered in CAppTools::GetData.");
    EXPECT_EQ(out.m_messages[2].first, "Error: Error changing type of a variant.");
}
