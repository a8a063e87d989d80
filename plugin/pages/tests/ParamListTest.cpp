// The parameter list on a real dialog: its rows, markers and images, the
// clicks and keys that open the in-place editors, the store with its rule and
// range checks, and the properties dialog's stepping.
#include "ParamListFixture.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QPainter>

// Exercises the parameter list of a live dialog through the fixture: each test fills m_pGroup or
// the profiles, calls Open, then drives m_list by clicks, keys or direct calls. Results are read
// back from the rows, the in-place editor found by Editor, the parameter's stored value,
// m_host.m_notes and m_boxes. Sheet handlers and a popup-menu handler are swapped in to record
// what the list asks for and to answer for the user. CListTestRule is registered as a rule class
// whose static counters the store tests read. The last test calls the static NarrowestNameForms
// directly, with no dialog, using a character count as the width.
IMPLEMENT_DYNCREATE(CListTestRule, CAppRuleCheckParam)
IMPLEMENT_REGISTER_CLASS(CListTestRule, "Rule List Test")
void CListTestRule::_ResourcesInit(CAppResources*) {}
// Static members, so one copy serves every rule instance; the store test therefore reads s_nCalls
// as a difference from a value taken just before the edit.
CString CListTestRule::s_strRefused;
BOOL CListTestRule::s_bAcceptData = TRUE;
int CListTestRule::s_nCalls = 0;

namespace {

// Reads only a row's image index: the zero-filled LVITEM has just LVIF_IMAGE in its mask, so
// GetItem is asked for nothing else.
int ImageOf(CMFCCtrlList& list, int nRow)
{
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    list.GetItem(&item);
    return item.iImage;
}

TEST_F(CParamListTest, RowsFollowTheFlagsAndTheModes)
{
    // Each row is either a plug-in class parameter (CUserParamNumericEIP) or a plain
    // CAppParamValue, with one flag value set on it; only leading plug-in rows get their images
    // checked below.
    struct ST_ROW
    {
        const char* pszKey;
        UINT nFlags;
        BOOL bPlugin;
    } rows[] = {
        {"PLAIN", 0, TRUE}, {"READ_ONLY", 0x0002, TRUE}, {"EXPERT", 0x0008, TRUE},
        {"SUPPORT", 0x0004, FALSE}, {"HIDDEN", 0x0001, FALSE}, {"OTHER_EXPERT", 0x0008, FALSE},
    };
    // Clearing the group first leaves exactly these six rows, so each expected name list below is
    // complete and follows the order the rows were added here.
    m_pGroup->RemoveAll();
    for (const auto& row : rows) {
        CAppParam* pParam = row.bPlugin ? static_cast<CAppParam*>(new CUserParamNumericEIP(row.pszKey))
                                        : static_cast<CAppParam*>(new CAppParamValue(row.pszKey));
        pParam->ModifyFlags(0, row.nFlags);
        m_pGroup->SetAt(row.pszKey, pParam);
    }
    Open();
    // Three columns, whose header texts are read through the tree widget behind the list.
    ASSERT_EQ(3, m_list.GetColumnCount());
    CHeaderCtrl* pHeader = m_list.GetHeaderCtrl();
    ASSERT_NE(nullptr, pHeader);
    QTreeWidget* pTree = m_list.GetTreeWidget();
    EXPECT_EQ("Name", pTree->headerItem()->text(0).toStdString());
    EXPECT_EQ("Value", pTree->headerItem()->text(1).toStdString());
    EXPECT_EQ("Unit", pTree->headerItem()->text(2).toStdString());

    // Per mode, the names expected and the images of the first rows: the 0x0001 row shows in no
    // mode, 0x0008 rows only with expert mode on, and the 0x0004 row only with support mode on.
    // Expert mode lists three images for four names because OTHER_EXPERT, the fourth, is a plain
    // parameter.
    struct ST_MODE
    {
        BOOL bExpert;
        BOOL bSupport;
        std::vector<std::string> names;
        std::vector<int> images; // the plug-in class rows only
    } modes[] = {
        {FALSE, FALSE, {"PLAIN", "READ_ONLY"}, {41, 53}},
        {TRUE, FALSE, {"PLAIN", "READ_ONLY", "EXPERT", "OTHER_EXPERT"}, {41, 53, 17}},
        {FALSE, TRUE, {"PLAIN", "READ_ONLY", "SUPPORT"}, {41, 53}},
    };
    for (const auto& mode : modes) {
        SetExpertMode(mode.bExpert);
        SetSupportMode(mode.bSupport);
        // The list is emptied before FillList so each mode starts fresh, and the rows are read
        // back by their text in column 0.
        m_list.DeleteAllItems();
        m_list.FillList();
        std::vector<std::string> names;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            names.push_back(m_list.GetItemText(i, 0).GetString());
        EXPECT_EQ(mode.names, names) << "expert " << mode.bExpert << " support " << mode.bSupport;
        for (size_t i = 0; i < mode.images.size(); ++i)
            EXPECT_EQ(mode.images[i], ImageOf(m_list, static_cast<int>(i))) << names[i];
    }
}

TEST_F(CParamListTest, UnknownValuesShowHashesUntilTheyAreRead)
{
    // Flag 0x4000 on SIZE makes its value cell read ### until the flag is cleared and UpdateValues
    // refreshes the row, when the stored 10 appears.
    m_pSize->ModifyFlags(0, 0x4000);
    auto* pReadOnly = new CUserParamNumericEIP("Serial");
    pReadOnly->SetType(VT_UI4);
    pReadOnly->SetValue(static_cast<ULONG>(1234));
    pReadOnly->ModifyFlags(0, 0x0002);
    m_pGroup->SetAt("SERIAL", pReadOnly);
    auto* pExpert = new CUserParamNumericEIP("Timeout");
    pExpert->SetType(VT_UI2);
    pExpert->SetValue(static_cast<WORD>(250));
    pExpert->ModifyFlags(0, 0x0008);
    m_pGroup->SetAt("TIMEOUT", pExpert);
    SetExpertMode(TRUE);
    Open();
    // Images that name the plug-in's markers, as the installed image list has them at 17, 41 and 53.
    QImage strip(16 * 54, 16, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setFont(QFont(painter.font().family(), 6));
    for (const auto& [nIndex, pszText] : {std::pair<int, const char*>{17, "EX"}, {41, "\u2022"}, {53, "RO"}})
        painter.drawText(QRect(nIndex * 16, 0, 16, 16), Qt::AlignCenter, pszText);
    painter.end();
    CImageList images;
    images.Create(strip, 16, 0, RGB(255, 255, 255));
    m_list.SetImageList(&images);
    m_list.DeleteAllItems();
    m_list.FillList();
    const int nSize = RowOf(m_pSize);
    EXPECT_EQ("###", std::string(m_list.GetItemText(nSize, 1).GetString()));
    // Once a row is selected the menu button exists and reads ..., which the shot captures beside
    // the markers.
    m_list.SelectRow(RowOf(m_pName));
    Shot(m_host.m_hWnd, "list-ro-ex-unknown");
    EXPECT_NE(nullptr, m_list.GetMenuButton()->m_hWnd);
    EXPECT_EQ("...", std::string(m_list.GetMenuButton()->GetWindowText().GetString()));

    m_pSize->ModifyFlags(0x4000, 0);
    m_list.UpdateValues();
    EXPECT_EQ("10", std::string(m_list.GetItemText(nSize, 1).GetString()));
    // images is local to this test, so the list drops it before it goes out of scope.
    m_list.SetImageList(nullptr);
}

TEST_F(CParamListTest, AFirstClickSelectsAndASecondOneEdits)
{
    Open();
    const int nName = RowOf(m_pName);
    const int nMode = RowOf(m_pMode);
    // A click on a row that is not current only makes it current, with no editor; for NAME the
    // dialog's control 13515 then shows the parameter's description. A second click on the current
    // row opens the string editor holding plc-1.
    ClickValue(nMode);
    EXPECT_EQ(nMode, m_list.GetCurrentRow());
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_COMBO_INPLACE));
    ClickValue(nName);
    EXPECT_EQ(nName, m_list.GetCurrentRow());
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ("The station name.", std::string(m_host.GetDlgItem(13515)->GetWindowText().GetString()));
    ClickValue(nName);
    CWnd* pEditor = Editor(CMFCCtrlList::ID_EDIT_INPLACE);
    ASSERT_NE(nullptr, pEditor);
    EXPECT_EQ(pEditor, m_list.GetInPlaceCtrl());
    EXPECT_EQ("plc-1", std::string(pEditor->GetWindowText().GetString()));
    Shot(m_host.m_hWnd, "editor-string-open");
}

TEST_F(CParamListTest, StringEditorEscapeRestoresAndEnterStores)
{
    Open();
    const int nName = RowOf(m_pName);
    ASSERT_TRUE(m_list.EditSubItem(nName, 1));
    CWnd* pEditor = Editor(CMFCCtrlList::ID_EDIT_INPLACE);
    ASSERT_NE(nullptr, pEditor);
    QTest::keyClicks(pEditor->m_hWnd, "xyz");
    // Escape drops the typed xyz: the editor closes and NAME still holds plc-1.
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ("plc-1", std::string(Value(m_pName).GetString()));
    EXPECT_TRUE(m_host.IsWindowVisible()) << "Escape belongs to the editor, not the dialog";

    ASSERT_TRUE(m_list.EditSubItem(nName, 1));
    pEditor = Editor(CMFCCtrlList::ID_EDIT_INPLACE);
    ASSERT_NE(nullptr, pEditor);
    // Ctrl+A, Delete, Ctrl+V and Ctrl+C reach the editor inside the dialog.
    QApplication::clipboard()->setText("plc-2");
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Delete);
    EXPECT_EQ("", std::string(pEditor->GetWindowText().GetString()));
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ("plc-2", std::string(pEditor->GetWindowText().GetString()));
    // Clearing the clipboard first means plc-2 can only be back on it through Ctrl+C in the
    // editor.
    QApplication::clipboard()->clear();
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ("plc-2", QApplication::clipboard()->text().toStdString());
    // Return stores the text both in the parameter and in the row's value cell, then closes the
    // editor.
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ("plc-2", std::string(Value(m_pName).GetString()));
    EXPECT_EQ("plc-2", std::string(m_list.GetItemText(RowOf(m_pName), 1).GetString()));
    EXPECT_TRUE(m_host.IsWindowVisible());
}

TEST_F(CParamListTest, CommitEndsAnOpenEditAsEnterDoes)
{
    Open();
    ASSERT_TRUE(m_list.EditSubItem(RowOf(m_pName), 1));
    CWnd* pEditor = Editor(CMFCCtrlList::ID_EDIT_INPLACE);
    ASSERT_NE(nullptr, pEditor);
    // Text set directly, with no keys, is stored by CommitInPlaceEdit just as Return stores typed
    // text.
    pEditor->SetWindowText("plc-9");
    m_list.CommitInPlaceEdit();
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE));
    EXPECT_EQ("plc-9", std::string(Value(m_pName).GetString()));
    m_list.CommitInPlaceEdit(); // nothing open: nothing happens
}

TEST_F(CParamListTest, StringEditorGrowsUpToTheListEdge)
{
    Open();
    ASSERT_TRUE(m_list.EditSubItem(RowOf(m_pName), 1));
    CWnd* pEditor = Editor(CMFCCtrlList::ID_EDIT_INPLACE);
    ASSERT_NE(nullptr, pEditor);
    CRect rcStart;
    pEditor->GetWindowRect(&rcStart);
    QTest::keyClicks(pEditor->m_hWnd, "-a-much-longer-station-name");
    CRect rcWider;
    pEditor->GetWindowRect(&rcWider);
    EXPECT_GT(rcWider.Width(), rcStart.Width());
    // The 120 extra characters are enough to pass the list's width, so the editor stops growing:
    // its right edge, in list client coordinates, lands exactly on the client area's right edge.
    QTest::keyClicks(pEditor->m_hWnd, std::string(120, 'w').c_str());
    CRect rcEditor;
    pEditor->GetWindowRect(&rcEditor);
    m_list.ScreenToClient(&rcEditor);
    CRect rcClient;
    m_list.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right, rcEditor.right);
}

TEST_F(CParamListTest, ComboStoresOnlyAChangedChoice)
{
    Open(1);
    const int nMode = RowOf(m_pMode);
    ASSERT_TRUE(m_list.EditSubItem(nMode, 1));
    auto* pCombo = dynamic_cast<CMFCCtrlCombo*>(Editor(CMFCCtrlList::ID_COMBO_INPLACE));
    ASSERT_NE(nullptr, pCombo);
    // The drop-down is as wide as the text Slow mode plus 10, and the choice starts at index 0.
    EXPECT_EQ(m_list.GetStringWidth("Slow mode") + 10, pCombo->GetDroppedWidth());
    EXPECT_EQ(0, pCombo->GetCurSel());
    pCombo->ShowDropDown(TRUE);
    QApplication::processEvents();
    Shot(m_host.m_hWnd, "editor-combo-open");
    Shot(qobject_cast<QComboBox*>(pCombo->m_hWnd)->view()->window(), "editor-combo-dropped");
    pCombo->ShowDropDown(FALSE);
    // Unchanged: nothing is handed over.
    m_list.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_COMBO_INPLACE));
    EXPECT_TRUE(m_host.m_notes.empty());
    EXPECT_EQ(0, CListTestRule::s_nCalls);

    ASSERT_TRUE(m_list.EditSubItem(nMode, 1));
    pCombo = dynamic_cast<CMFCCtrlCombo*>(Editor(CMFCCtrlList::ID_COMBO_INPLACE));
    ASSERT_NE(nullptr, pCombo);
    // Index 1 stores 2 in MODE (index 0 matches the stored 1), and a single note names the
    // parameter and its row.
    pCombo->SetCurSel(1);
    QTest::keyClick(pCombo->m_hWnd, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(nullptr, Editor(CMFCCtrlList::ID_COMBO_INPLACE));
    DWORD dwValue = 0;
    m_pMode->GetValue(dwValue);
    EXPECT_EQ(2u, dwValue);
    ASSERT_EQ(1u, m_host.m_notes.size());
    EXPECT_EQ(m_pMode, m_host.m_notes[0].first);
    EXPECT_EQ(nMode, m_host.m_notes[0].second);
}

TEST_F(CParamListTest, StoreRefusalsKeepTheValue)
{
    // Both profiles get a SYS_VALID entry before Open; with it, EndCurrentEdit turns down the text
    // refused for NAME, keeping plc-1, and stores accepted with one note.
    ProfileOf("CAppParamValue")->SetAt("SYS_VALID", new CAppParamValue("List Test"));
    ProfileOf("CAppParamEnumSingle")->SetAt("SYS_VALID", new CAppParamValue("List Test"));
    Open(1);
    // The rule refuses: nothing stored, the list answers FALSE.
    m_list.EditSubItem(RowOf(m_pName), 1);
    EXPECT_FALSE(m_list.EndCurrentEdit("refused"));
    EXPECT_EQ("plc-1", std::string(Value(m_pName).GetString()));
    EXPECT_TRUE(m_host.m_notes.empty());
    EXPECT_TRUE(m_list.EndCurrentEdit("accepted"));
    EXPECT_EQ("accepted", std::string(Value(m_pName).GetString()));
    ASSERT_EQ(1u, m_host.m_notes.size());

    // An enumeration text that names no entry stores nothing.
    m_list.EditSubItem(RowOf(m_pMode), 1);
    // The call count is read here so the checks below show that a text naming no entry, such as
    // Medium, stops before the rule: MODE keeps 1, no call is made and no note is added.
    const int nCalls = CListTestRule::s_nCalls;
    m_list.EndCurrentEdit("Medium");
    DWORD dwValue = 0;
    m_pMode->GetValue(dwValue);
    EXPECT_EQ(1u, dwValue);
    EXPECT_EQ(nCalls, CListTestRule::s_nCalls);
    EXPECT_EQ(1u, m_host.m_notes.size());

    // Below the minimum: the interval with both bounds.
    m_list.EditSubItem(RowOf(m_pSize), 1);
    // 0 is below the minimum 1 and ten is not a number: each is refused with a box and SIZE keeps
    // 10, and the first box, for 0, carries the [1,100] interval. 42 lies in range and is stored.
    EXPECT_FALSE(m_list.EndCurrentEdit("0"));
    EXPECT_FALSE(m_list.EndCurrentEdit("ten"));
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("The value must be included in the [1,100] interval", m_boxes[0]);
    long nSize = 0;
    m_pSize->GetValue(nSize);
    EXPECT_EQ(10, nSize);
    EXPECT_TRUE(m_list.EndCurrentEdit("42"));
    m_pSize->GetValue(nSize);
    EXPECT_EQ(42, nSize);
}

TEST_F(CParamListTest, ScaledValuesAreReadBackAndLettersRefused)
{
    auto* pScaled = new CUserParamNumericEIP("Speed");
    pScaled->SetType(VT_UI2);
    CAppVariant vMin;
    vMin = static_cast<USHORT>(0);
    CAppVariant vMax;
    vMax = static_cast<USHORT>(1000);
    pScaled->SetMinValue(vMin);
    pScaled->SetMaxValue(vMax);
    pScaled->SetDescriptor(0x0004);
    // With this scaling the list shows the raw value divided by 10: raw 50 reads 5, the raw range
    // 0 to 1000 reads [0,100], and 7.5 is stored as raw 75. 7a and 101 are both refused with a
    // box, and the first box carries the scaled interval.
    pScaled->SetScaling(1, 10, 1, 0, 0);
    pScaled->SetValue(static_cast<WORD>(50));
    m_pGroup->SetAt("SPEED", pScaled);
    Open();
    const int nRow = RowOf(pScaled);
    EXPECT_EQ("5", std::string(m_list.GetItemText(nRow, 1).GetString()));
    m_list.EditSubItem(nRow, 1);
    EXPECT_FALSE(m_list.EndCurrentEdit("7a"));
    EXPECT_FALSE(m_list.EndCurrentEdit("101"));
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("The value must be included in the [0,100] interval", m_boxes[0]);
    EXPECT_TRUE(m_list.EndCurrentEdit("7.5"));
    WORD wRaw = 0;
    pScaled->GetValue(wRaw);
    EXPECT_EQ(75, wRaw);
}

TEST_F(CParamListTest, TabLeavesTheListPastItsEnds)
{
    // Without SIZE the rows are NAME and MODE, so the last row is row 1. Tab from its editor
    // leaves the list for the dialog's control 101, and Shift+Tab from row 0 for control 100.
    m_pGroup->RemoveParam("SIZE");
    Open();
    const int nLast = m_list.GetItemCount() - 1;
    ASSERT_TRUE(m_list.EditSubItem(nLast, 1));
    CWnd* pEditor = m_list.GetInPlaceCtrl();
    ASSERT_NE(nullptr, pEditor);
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(m_host.GetDlgItem(101)->m_hWnd, QApplication::focusWidget());

    ASSERT_TRUE(m_list.EditSubItem(0, 1));
    pEditor = m_list.GetInPlaceCtrl();
    ASSERT_NE(nullptr, pEditor);
    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(m_host.GetDlgItem(100)->m_hWnd, QApplication::focusWidget());

    // From the first row, Tab goes on to the next row's value.
    ASSERT_TRUE(m_list.EditSubItem(0, 1));
    QTest::keyClick(m_list.GetInPlaceCtrl()->m_hWnd, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(1, m_list.GetInPlaceRow());
    EXPECT_NE(nullptr, m_list.GetInPlaceCtrl());
}

TEST_F(CParamListTest, PropertiesStepThroughTheEditableRows)
{
    auto* pReadOnly = AddText(m_pGroup.get(), "SERIAL", "1234");
    pReadOnly->ModifyFlags(0, 0x0002);
    std::vector<std::pair<CAppParam*, std::pair<BOOL, BOOL>>> calls;
    // Each onProperties call takes the next answer off the front, and 2 once the queue is empty;
    // calls records the parameter shown and whether Previous and Next were enabled.
    std::vector<UINT> answers = {501, 501, 500, 1};
    CAppResources::ST_SHEET_HANDLERS handlers;
    handlers.isProperties = [](CAppResources*, CAppParam*, CAppParamGroup*) { return TRUE; };
    handlers.onProperties = [&](CAppResources*, CAppParam* pParam, CAppSheet* pSheet) -> UINT {
        calls.push_back({pParam, {pSheet->IsPreviousEnabled(), pSheet->IsNextEnabled()}});
        const UINT nAnswer = answers.empty() ? 2 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return nAnswer;
    };
    CAppResources::SetSheetHandlers(handlers);
    Open();
    // Rows: NAME, SIZE, MODE, SERIAL (read-only).
    m_list.SelectRow(0);
    m_list.SetFocus();
    // Space on row 0 runs four sheets, starting at NAME with Previous off and ending at SIZE, and
    // leaves row 1 current; Next is off on MODE because the row after it, SERIAL, is read-only.
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(m_pName, calls[0].first);
    EXPECT_EQ(std::make_pair(FALSE, TRUE), calls[0].second);
    EXPECT_EQ(m_pMode, calls[2].first);
    EXPECT_EQ(std::make_pair(TRUE, FALSE), calls[2].second) << "Next stops before the read-only row";
    EXPECT_EQ(m_pSize, calls[3].first);
    EXPECT_EQ(1, m_list.GetCurrentRow());

    // The menu command does the same; read-only lists open nothing.
    calls.clear();
    // One answer of 2 lets the menu command open a single sheet; after SetReadOnly neither the
    // command nor Space opens any, and EditSubItem refuses to open an editor.
    answers = {2};
    ASSERT_TRUE(m_list.GetOptionsMenu()->IsValid());
    m_list.SendMessage(WM_COMMAND, CMFCCtrlList::ID_MENU_PROPERTIES, 0);
    EXPECT_EQ(1u, calls.size());
    m_list.SetReadOnly(TRUE);
    m_list.SendMessage(WM_COMMAND, CMFCCtrlList::ID_MENU_PROPERTIES, 0);
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space);
    EXPECT_EQ(1u, calls.size());
    EXPECT_FALSE(m_list.EditSubItem(0, 1));
}

TEST_F(CParamListTest, MenuButtonOffersPropertiesAndEdit)
{
    std::vector<CAppParam*> properties;
    std::vector<CAppParam*> debugs;
    CAppResources::ST_SHEET_HANDLERS handlers;
    handlers.isProperties = [](CAppResources*, CAppParam*, CAppParamGroup*) { return TRUE; };
    handlers.onProperties = [&](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
        properties.push_back(pParam);
        return 2;
    };
    handlers.onDebug = [&](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
        debugs.push_back(pParam);
        return 1;
    };
    CAppResources::SetSheetHandlers(handlers);
    Open();
    m_list.SelectRow(RowOf(m_pName));

    // The button: 18 x 18 at the list's top-right corner, in the page.
    CButton* pButton = m_list.GetMenuButton();
    CRect rcButton;
    pButton->GetWindowRect(&rcButton);
    CRect rcList;
    m_list.GetWindowRect(&rcList);
    EXPECT_EQ(rcList.right, rcButton.left);
    EXPECT_EQ(rcList.top, rcButton.top);
    EXPECT_EQ(18, rcButton.Width());
    EXPECT_EQ(18, rcButton.Height());

    std::vector<std::string> texts;
    CPoint ptMenu;
    UINT nAnswer = CMFCCtrlList::ID_MENU_EDIT;
    // The handler stands in for the popup menu: it records each item's text and the point the menu
    // was shown at, then returns nAnswer as the chosen command, so setting nAnswer picks the next
    // choice. The handler it replaces is kept and put back once both clicks are done.
    PopupMenuHandler previous = SetPopupMenuHandler([&](const CMenu& menu, CPoint pt) {
        texts.clear();
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString strText;
            menu.GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
            texts.emplace_back(strText.GetString());
        }
        ptMenu = pt;
        return nAnswer;
    });
    QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ((std::vector<std::string>{"&Properties\tSPACE", "&Edit\tF2"}), texts);
    // The menu opens at the button's bottom-left corner, and the Edit choice opens the string
    // editor on NAME.
    EXPECT_EQ(rcButton.left, ptMenu.x);
    EXPECT_EQ(rcButton.bottom, ptMenu.y);
    EXPECT_NE(nullptr, Editor(CMFCCtrlList::ID_EDIT_INPLACE)) << "Edit opens the value's editor";
    m_list.SetFocus();
    QApplication::processEvents();

    // This time Properties is chosen, so the one sheet handler call gets NAME, the selected row.
    nAnswer = CMFCCtrlList::ID_MENU_PROPERTIES;
    QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(1u, properties.size());
    EXPECT_EQ(m_pName, properties[0]);
    SetPopupMenuHandler(previous);

    // Under the debug flag either Shift key opens the debug sheet instead.
    m_resources.ModifyFlags(0, CAppResources::EN_MODE_DEBUG);
    m_list.SetFocus();
    QTest::keyClick(m_list.m_hWnd, Qt::Key_Space, Qt::ShiftModifier);
    QApplication::processEvents();
    // The debug flag is cleared right after the key, so the checks that follow and any later steps
    // run without it.
    m_resources.ModifyFlags(CAppResources::EN_MODE_DEBUG, 0);
    EXPECT_EQ(1u, properties.size());
    ASSERT_EQ(1u, debugs.size());
    EXPECT_EQ(m_pName, debugs[0]);
}

// The narrowest forms of each name, counted in characters: its start cut where it reads apart, or its start
// and an end that begins a word, whichever is narrower, the start at least the first word, and again with a
// start down to its first character; a start never stops inside a number; whole when no form tells it apart.
TEST(ParamListNameFormsTest, EachNameTakesItsNarrowestFormThatReadsApart)
{
    // Each case gives the names, then the expected narrowest and shortest forms as text. For
    // Filter time, narrowest keeps nine characters of start, Filter ti…, 10 wide against 11 whole;
    // shortest keeps F and the end time, F… time, 7 wide. The two bare Filter names have no form
    // that tells them apart, so they stay whole.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> narrowest;
        std::vector<std::string> shortest;
    } cases[] = {
        {{"Output 3 fallback value when the connection is idle", "Output 3 fallback value when the connection is faulted",
          "Output 4 fallback value when the connection is idle", "Output 4 fallback value when the connection is faulted"},
         {"Output 3\u2026 idle", "Output 3\u2026 faulted", "Output 4\u2026 idle", "Output 4\u2026 faulted"},
         {"Output 3\u2026 idle", "Output 3\u2026 faulted", "Output 4\u2026 idle", "Output 4\u2026 faulted"}},
        {{"Sortie analogique 2 consigne de repli", "Sortie analogique 2 consigne de défaut",
          "Sortie analogique 12 consigne de repli"},
         {"Sortie analogique 2\u2026 repli", "Sortie\u2026 défaut", "Sortie analogique 12\u2026"},
         {"S\u2026 2 consigne de repli", "S\u2026 défaut", "Sortie analogique 12\u2026"}},
        // Outputs 2 and 12, no output 1: output 12's start takes its whole number.
        {{"Sortie analogique 2 consigne de défaut", "Sortie analogique 12 consigne de défaut",
          "Sortie analogique 12 consigne de repli"},
         {"Sortie analogique 2\u2026", "Sortie analogique 12\u2026 défaut", "Sortie\u2026 repli"},
         {"Sortie analogique 2\u2026", "S\u2026 12 consigne de défaut", "S\u2026 repli"}},
        // A number with a point: the start takes it whole too.
        {{"Range 1.5 V", "Range 1.25 V", "Range 2 V"},
         {"Range 1.5\u2026", "Range 1.25\u2026", "Range 2\u2026"},
         {"R\u2026 1.5 V", "R\u2026 1.25 V", "R\u2026 2 V"}},
        // Long shared starts and ends: a start down to its first character tells them apart in less room.
        {{"Configurable process value threshold of pump A at the end of the filling cycle",
          "Configurable process value threshold of pump B at the end of the filling cycle",
          "Configurable process value threshold of valve A at the end of the filling cycle",
          "Configurable process value threshold of valve AB at the end of the filling cycle"},
         {"Configurable process value threshold of pump A\u2026", "Configurable process value threshold of pump B\u2026",
          "Configurable process value threshold of valve A a\u2026",
          "Configurable\u2026 AB at the end of the filling cycle"},
         {"C\u2026 pump A at the end of the filling cycle", "C\u2026 B at the end of the filling cycle",
          "C\u2026 valve A at the end of the filling cycle", "C\u2026 AB at the end of the filling cycle"}},
        {{"Filter time", "Filter type", "Filter", "Filter"},
         {"Filter ti\u2026", "Filter ty\u2026", "Filter", "Filter"},
         {"F\u2026 time", "F\u2026 type", "Filter", "Filter"}},
        {{"HighSpeedCounterPresetValueCounter1", "HighSpeedCounterPresetValueCounter2", ""},
         {"High\u2026Counter1", "High\u2026Counter2", ""},
         {"H\u2026Counter1", "H\u2026Counter2", ""}},
        // A title beside a name of its text: the name still has no twin.
        {{"Channel 1 input filter time constant", "Channel 2 input filter time constant", "Channels"},
         {"Channel 1\u2026", "Channel 2\u2026", ""},
         {"Channel 1\u2026", "Channel 2\u2026", ""}},
    };
    for (const auto& test : cases) {
        std::vector<CString> names;
        std::vector<bool> titles;
        for (const std::string& str : test.names) {
            names.emplace_back(str.c_str());
            // Only the name Channels is marked as a title, and a title's expected text is empty
            // whatever its forms hold.
            titles.push_back(str == "Channels");
        }
        // The width is the count of characters after UTF-8 decoding, so … and é each count as 1.
        const auto measure = [](int, const CString& strText) {
            return static_cast<int>(QString::fromUtf8(strText.GetString()).size());
        };
        const std::vector<CMFCCtrlList::ST_NAME_FORMS> forms = CMFCCtrlList::NarrowestNameForms(names, titles, measure);
        ASSERT_EQ(forms.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            const CString& strName = names[i];
            // Rebuilds a form as text: when nStart reaches the name's length the name stays whole,
            // as the empty name does. Otherwise the first nStart and last nEnd units of the
            // CString go around an ellipsis.
            const auto text = [&](const CMFCCtrlList::ST_NAME_FORM& form) {
                return titles[i] ? CString()
                       : form.nStart >= strName.GetLength()
                           ? strName
                           : strName.Left(form.nStart) + "\u2026" + strName.Right(form.nEnd);
            };
            const CString strNarrowest = text(forms[i].narrowest);
            const CString strShortest = text(forms[i].shortest);
            EXPECT_EQ(test.narrowest[i], strNarrowest.GetString()) << test.names[i];
            EXPECT_EQ(test.shortest[i], strShortest.GetString()) << test.names[i];
            EXPECT_EQ(measure(0, strNarrowest), forms[i].narrowest.nWidth) << test.names[i];
            EXPECT_EQ(measure(0, strShortest), forms[i].shortest.nWidth) << test.names[i];
            // nEnd counts CString units while nEndChars counts characters, and with UTF-8 text
            // they part on é: for Sortie… défaut the end, a space then défaut, is 7 characters but
            // 8 bytes.
            EXPECT_EQ(QString::fromUtf8(strName.Right(forms[i].shortest.nEnd).GetString()).size(),
                      forms[i].shortest.nEndChars)
                << test.names[i];
        }
    }
}

} // namespace
