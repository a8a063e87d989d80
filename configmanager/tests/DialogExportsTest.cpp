// The dialog exports where no dialog can be shown: this program has no QApplication.
#include "SettingsFixture.h"

#include "selvane/Selvane.h"

#include <QCoreApplication>

namespace {

class DialogExportsTest : public SettingsFixture
{
};

TEST_F(DialogExportsTest, WithoutAWindowSystemNothingIsShownOrMade)
{
    // Every call below must take its path for when no application object exists, so this
    // precondition is checked first.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(DisplaySelectDlgBoxDLL(0), FALSE);
    char name[CONFIG_NAME_BUFFER] = "untouched";
    INT nError = -1;
    EXPECT_EQ(NewConfig(name, &nError), FALSE);
    // A refused dialog reports a cancel and leaves the name buffer unchanged.
    EXPECT_EQ(nError, CONFIG_ERR_CANCELLED);
    EXPECT_STREQ(name, "untouched");
    nError = -1;
    EXPECT_EQ(ConfigurationProperties("conf", &nError), FALSE);
    EXPECT_EQ(nError, CONFIG_ERR_CANCELLED);
    // Null name and error pointers still return FALSE.
    EXPECT_EQ(NewConfig(nullptr, nullptr), FALSE);
    CMultiConfigMgr().DisplaySelectDlgBox();
    // No call may leave files under the fixture's root.
    EXPECT_TRUE(std::filesystem::is_empty(m_pathRoot));
}

}
