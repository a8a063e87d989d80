// What the sheet and control tests share: the application, resources with
// the node profiles, scripted boxes, the recorded output and desktop opens,
// node builders and screenshots.
#pragma once

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/DesktopOpen.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class QWidget;
class CMFCCtrlList;

class CPagesRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { m_messages.emplace_back(strText.GetString(), nLevel); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::pair<std::string, int>> m_messages;
};

class CPagesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A group under the parent (or alone), with a display name and an alias.
    static CAppParamGroup* AddGroup(CAppParamGroup* pParent, const char* pszKey, const char* pszAlias = nullptr,
                                    const char* pszName = nullptr);
    static CAppParamValue* AddText(CAppParamGroup* pParent, const char* pszKey, const char* pszText);
    static CAppParamNumeric* AddNumber(CAppParamGroup* pParent, const char* pszKey, long nValue);
    // The profile under the key, made when missing.
    CAppParamGroup* ProfileOf(const char* pszKey);
    // The binary image of a node and its sub-tree.
    static std::string Image(CAppParam* pNode);
    // Saves the widget under build/screenshots/plugin-pages.
    static void Shot(QWidget* pWidget, const char* pszName);
    // The row of the list that shows the key; -1 when none.
    static int RowOf(CMFCCtrlList& list, const char* pszKey);
    // The value the row of the key shows, and the description its page shows once a click selected it.
    static std::string ShownValue(CMFCCtrlList& list, const char* pszKey);
    static std::string ShownDescription(CMFCCtrlList& list, const char* pszKey);
    // Every shown text under the widget that its control cuts (platform/ui/DrawnTexts.h): labels, buttons,
    // group boxes, column heads and cells, a list scrolled right, what a window painted.
    static std::vector<std::string> CutTexts(QWidget* pRoot);

    CAppResources m_resources;
    CPagesRecordingOutput m_output;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_opened;
    int m_nBoxAnswer = IDOK;

private:
    MessageBoxHandler m_previousBox;
    DesktopOpenHandler m_previousOpen;
};
