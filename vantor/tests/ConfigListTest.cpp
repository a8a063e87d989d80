// The configuration list link: its page, two lists with their columns,
// the buttons' tool tips, lists emptied on activation, and leaving the page.
#include "LinkFixture.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkConfigList.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamGroup.h"

#include <memory>

namespace {

// The fixture adds nothing. m_res, Profile, RunSheet and SaveShot come from LinkFixture.
class ConfigListTest : public LinkFixture
{
};

TEST_F(ConfigListTest, TwoListsButtonsTipsAndTheExit)
{
    CAppLnkSheet* pRaw = nullptr;
    // The link is created through the register from its alias. A null result means "ConfigList" is
    // not registered under the "Link " kind. The unique_ptr then owns the object.
    ASSERT_TRUE(CAppDynamic::GetRegisterClass(pRaw, CAppDynamic::GetClassByAlias("ConfigList", "Link ")));
    std::unique_ptr<CAppLnkSheet> pLink(pRaw);
    auto* pConfig = dynamic_cast<CAppLnkConfigList*>(pLink.get());
    ASSERT_NE(nullptr, pConfig);

    // Tool tip texts are listed by control id. 13605 must give an empty string.
    const std::pair<UINT, const char*> tips[] = {
        {2000, "Click on it to open the option menu."},
        {13506, "Adds a new element in the list."},
        {13508, "Deletes the selected element from the list."},
        {13510, "Moves up the selected element."},
        {13511, "Moves down the selected element."},
        {13512, "List of available parameters."},
        {13528, "List of configured parameters."},
        {13605, ""},
    };
    for (const auto& [nID, pszText] : tips)
        EXPECT_STREQ(pszText, pConfig->OnUserToolTips(nID).GetString()) << nID;

    CAppParamGroup group("Group");
    CAppSheet sheet;
    // The parameter, profile, resources and sheet are all set before OnUserCreate builds the
    // single page checked below.
    pConfig->SetUserParam(&group);
    pConfig->SetProfile(Profile("CAppLnkConfigList"));
    pConfig->SetResources(&m_res);
    pConfig->SetSheet(&sheet);
    pConfig->OnUserCreate();
    std::vector<std::string> titles[2];
    int nRows[2] = {-1, -1};
    bool bLeft = false;
    // The checks in the callback run while the sheet is up. Their results go into titles, nRows
    // and bLeft and are asserted after RunSheet returns.
    RunSheet(sheet, [&] {
        EXPECT_EQ(1, sheet.GetPageCount());
        CAppPage* pPage = sheet.GetAppPage(0);
        const UINT ids[2] = {13512, 13528};
        for (int k = 0; k < 2; ++k) {
            auto* pList = dynamic_cast<CAppCtrlList*>(pPage->GetDlgItem(static_cast<int>(ids[k])));
            ASSERT_NE(nullptr, pList);
            LVCOLUMN column{};
            char szTitle[32] = {};
            column.mask = LVCF_TEXT;
            column.pszText = szTitle;
            column.cchTextMax = sizeof(szTitle);
            // Up to four column titles are read, stopping at the first column GetColumn cannot
            // return, so a third column would show up in titles.
            for (int c = 0; c < 4 && pList->GetColumn(c, &column); ++c)
                titles[k].emplace_back(szTitle);
            // A row is added to each list so that emptying by OnUserActive is visible.
            pList->AddItem(0, "left over", 0);
        }
        // Activation empties both lists.
        pConfig->OnUserActive();
        for (int k = 0; k < 2; ++k)
            nRows[k] = dynamic_cast<CAppCtrlList*>(pPage->GetDlgItem(static_cast<int>(ids[k])))->GetItemCount();
        for (UINT nID : {13506u, 13508u, 13510u, 13511u})
            EXPECT_NE(nullptr, pPage->GetDlgItem(static_cast<int>(nID))) << nID;
        SaveShot(sheet, "config-list");
        // OnExit must agree to leave before OK closes the sheet.
        bLeft = pConfig->OnExit() != FALSE;
        sheet.OnClickOK();
    });
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ((std::vector<std::string>{"Name", "Value"}), titles[k]);
        EXPECT_EQ(0, nRows[k]);
    }
    EXPECT_TRUE(bLeft);
}

} // namespace
