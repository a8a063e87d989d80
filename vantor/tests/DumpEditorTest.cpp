// The dump editor on a real dialog: text of words in every base, width and
// byte order, data limits, option menus, typing, clipboard, scrolling, and
// random input that must keep caret and selection inside the data.
#include "UiTestSupport.h"

#include "vantor/AppCtrlEditDump.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ScrollCaret.h"

#include <QDir>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const char* DumpDialogJson()
{
    return R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9960, "title": "Dump editor", "size": [300, 120],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
    "controls": [
      {"id": 200, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP", "WS_GROUP"], "rect": [7, 7, 260, 70]},
      {"id": 201, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [7, 90, 100, 13]}
    ]}]
})";
}

// Reaches the editor's own caret and selection operations.
class CDumpProbe : public CAppCtrlEditDump
{
public:
    using CAppCtrlEditDump::Move;
    using CAppCtrlEditDump::SetSel;
};

QString Gallery()
{
    // Images go to a gallery folder under the build folder, created if it is missing; a failed
    // creation shows up later as a failed save in Shot.
    QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    return dir;
}

class DumpEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), DumpDialogJson(), &strError))
            << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9960));
        // The editor is attached to item 200 before the dialog is shown, so it handles the first
        // paint and all input.
        ASSERT_TRUE(m_dump.SubclassDlgItem(200, &m_dlg));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
        // Keys in the tests are sent to the editor window, which needs focus to act on them.
        m_dump.SetFocus();
        // A test cannot move the mouse while a press is being handled: clicks are clicks.
        SetDragDetectHandler([](HWND, POINT) { return FALSE; });
    }
    void TearDown() override
    {
        // Puts back the default handler so the always-TRUE handler a test may install does not
        // reach the next test.
        SetDragDetectHandler({});
        m_dlg.DestroyWindow();
    }
    void Set(std::vector<BYTE> bytes)
    {
        // Goes through the pointer form of SetData, so the editor's minimum and maximum lengths
        // apply to what it keeps.
        m_dump.SetData(bytes.data(), static_cast<int>(bytes.size()));
    }
    std::vector<BYTE> Bytes() const
    {
        CByteArray a;
        m_dump.GetData(a);
        return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
    }
    void Type(const char* psz) { QTest::keyClicks(m_dump.m_hWnd, psz); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(m_dump.m_hWnd, key, mods); }
    // Sent as WM_COMMAND, the same way a menu choice arrives.
    void Command(UINT nID) { m_dump.SendMessage(WM_COMMAND, nID); }
    // Menu state flags of the context menu entry, such as MF_CHECKED and MF_GRAYED.
    UINT State(UINT nID) { return m_dump.GetContextMenu()->GetMenuState(nID, MF_BYCOMMAND); }
    void Shot(const char* pszName)
    {
        // Painting is forced first so the grabbed image shows the current state.
        m_dlg.m_hWnd->repaint();
        EXPECT_TRUE(m_dlg.m_hWnd->grab().toImage().save(Gallery() + "/" + pszName));
    }

    CDialog m_dlg;
    CDumpProbe m_dump;
};

TEST_F(DumpEditorTest, WordTextInEveryBaseWidthAndOrder)
{
    struct ST_CASE {
        const char* pszName;
        std::vector<BYTE> bytes;
        int nBase;
        int nFormat;
        int nOrder;
        bool bSigned;
        std::vector<const char*> words;
    };
    // nBase 0, 1, 2 are binary, hexadecimal and decimal; nFormat 0 to 4 are 8, 16 and 32 bits, one
    // by one and one bit; nOrder 0 is Intel, 1 Motorola. For example 01 02 in Intel order is
    // 0x0201 = 513, shown as "+00513" signed and " 00513" unsigned.
    const ST_CASE cases[] = {
        {"hexadecimal 16 bits Intel", {1, 2, 3, 4}, 1, 1, 0, true, {"0201", "0403"}},
        {"hexadecimal 16 bits Motorola", {1, 2, 3, 4}, 1, 1, 1, true, {"0102", "0304"}},
        {"decimal 16 bits signed", {1, 2, 3, 4}, 2, 1, 0, true, {"+00513", "+01027"}},
        {"decimal 16 bits unsigned", {1, 2, 3, 4}, 2, 1, 0, false, {" 00513", " 01027"}},
        {"decimal 8 bits signed", {0xFF}, 2, 0, 0, true, {"-001"}},
        {"decimal 8 bits unsigned", {0xFF}, 2, 0, 0, false, {" 255"}},
        {"decimal 32 bits signed", {0xFE, 0xFF, 0xFF, 0xFF}, 2, 2, 0, true, {"-0000000002"}},
        {"hexadecimal 32 bits Intel", {1, 2, 3, 4}, 1, 2, 0, true, {"04030201"}},
        {"binary 16 bits Intel", {1, 0x80}, 0, 1, 0, true, {"1000000000000001"}},
        {"binary 16 bits Motorola", {1, 0x80}, 0, 1, 1, true, {"0000000110000000"}},
        {"binary one by one", {1}, 0, 3, 0, true, {"1 0 0 0 0 0 0 0"}},
        {"binary one bit", {1}, 0, 4, 0, true, {"1"}},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dump.SetBase(c.nBase);
        m_dump.SetFormat(c.nFormat);
        m_dump.SetTypeAffichage(c.nOrder);
        m_dump.SetSigne(c.bSigned);
        Set(c.bytes);
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_STREQ(c.words[i], m_dump.GetWordText(static_cast<int>(i)).GetString()) << i;
    }
    // Hexadecimal format adds a "0x" prefix to each word.
    m_dump.SetHexaFormat(TRUE);
    m_dump.SetBase(1);
    m_dump.SetFormat(0);
    Set({0xAB});
    EXPECT_STREQ("0xAB", m_dump.GetWordText(0).GetString());

    m_dump.ShowAddressWidth(FALSE);
    // Without the address width only four hex digits are shown: 0x12345 gives "2345".
    EXPECT_STREQ("2345", m_dump.GetAddressText(0x12345).GetString());
    m_dump.ShowAddressWidth(TRUE);
    m_dump.SetOffsetAdresse(0x10);
    // With the width shown there are eight digits and the offset is added: 0x12345 + 0x10 =
    // 0x12355.
    EXPECT_STREQ("00012355", m_dump.GetAddressText(0x12345).GetString());
}

TEST_F(DumpEditorTest, DataLengthLimits)
{
    // SetData does not count as a change.
    Set({1, 2, 3});
    EXPECT_FALSE(m_dump.IsModified());
    // 16-bit words need an even length, so 3 bytes are padded to 4 with a zero, and that padding
    // counts as a change.
    m_dump.SetFormat(1);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 0}), Bytes());
    EXPECT_TRUE(m_dump.IsModified());

    m_dump.SetFormat(0);
    m_dump.SetMaxLength(4);
    Set({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4}), Bytes());
    // 0xFFFFFFFF lifts the limit; the new minimum of 8 pads the data at once.
    m_dump.SetMaxLength(0xFFFFFFFF);
    m_dump.SetMinLength(8);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 0, 0, 0, 0}), Bytes());

    m_dump.SetMinLength(0xFFFFFFFF);
    Set({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    BYTE two[2] = {0, 0};
    // The buffer form copies what fits and returns the full length, here 10.
    EXPECT_EQ(10, m_dump.GetData(two, 2));
    EXPECT_EQ(1, two[0]);
    EXPECT_EQ(2, two[1]);

    // The array form cuts or pads the caller's array itself.
    m_dump.SetMaxLength(2);
    CByteArray a;
    a.Add(7);
    a.Add(8);
    a.Add(9);
    // The array form shortens the caller's own array to the maximum of 2.
    m_dump.SetData(a);
    EXPECT_EQ(2, a.GetSize());
    EXPECT_EQ(2, m_dump.GetDataLength());
}

TEST_F(DumpEditorTest, OptionMenus)
{
    using D = CAppCtrlEditDump;
    Set({1, 2, 3, 4});
    ASSERT_NE(nullptr, m_dump.GetContextMenu());
    ASSERT_NE(nullptr, m_dump.GetOptionsButton());
    // ASCII shows checked in hexadecimal.
    EXPECT_TRUE(State(D::ID_ASCII) & MF_CHECKED);

    Command(D::ID_DECIMAL);
    EXPECT_EQ(2, m_dump.GetBase());
    // Decimal removes the ASCII check mark while IsShownAscii stays TRUE; Signed is enabled in
    // decimal and grayed in hexadecimal.
    EXPECT_FALSE(State(D::ID_ASCII) & MF_CHECKED);
    EXPECT_TRUE(m_dump.IsShownAscii());
    EXPECT_FALSE(State(D::ID_SIGNED) & MF_GRAYED);
    Command(D::ID_HEXADECIMAL);
    EXPECT_TRUE(State(D::ID_ASCII) & MF_CHECKED);
    EXPECT_TRUE(State(D::ID_SIGNED) & MF_GRAYED);

    // Ascii while decimal 16 bits: back to hexadecimal 8 bits.
    Command(D::ID_DECIMAL);
    Command(D::ID_16BITS);
    Command(D::ID_ASCII);
    EXPECT_EQ(1, m_dump.GetBase());
    EXPECT_EQ(0, m_dump.GetFormat());
    EXPECT_TRUE(State(D::ID_8BITS) & MF_CHECKED);

    // Binary with 32 bits: no 16-word rows.
    Command(D::ID_BPR_16);
    EXPECT_EQ(16, m_dump.GetBPR());
    Command(D::ID_BINARY);
    Command(D::ID_32BITS);
    // In binary with 32-bit words, 16 words per row is grayed and the row falls back to 8.
    EXPECT_TRUE(State(D::ID_BPR_16) & MF_GRAYED);
    EXPECT_FALSE(State(D::ID_BPR_16) & MF_CHECKED);
    EXPECT_TRUE(State(D::ID_BPR_8) & MF_CHECKED);
    EXPECT_EQ(8, m_dump.GetBPR());

    // One bit is binary only; leaving binary returns to 8 bits.
    Command(D::ID_1BIT);
    EXPECT_EQ(4, m_dump.GetFormat());
    Command(D::ID_HEXADECIMAL);
    EXPECT_EQ(0, m_dump.GetFormat());

    // Hiding and adding entries.
    m_dump.SetMenuVisible(D::ID_DECIMAL, false);
    EXPECT_FALSE(m_dump.IsMenuVisible(D::ID_DECIMAL));
    m_dump.SetMenuVisible(D::ID_DECIMAL, true);
    EXPECT_TRUE(m_dump.IsMenuVisible(D::ID_DECIMAL));
    EXPECT_FALSE(m_dump.IsMenuVisible(D::ID_ONE_BY_ONE));
    m_dump.SetMenuVisible(D::ID_ONE_BY_ONE, true);
    EXPECT_TRUE(m_dump.IsMenuVisible(D::ID_ONE_BY_ONE));
    CString str;
    m_dump.GetContextMenu()->GetMenuString(D::ID_ONE_BY_ONE, str, MF_BYCOMMAND);
    EXPECT_STREQ("&One by one", str.GetString());

    const int nBefore = m_dump.GetContextMenu()->GetMenuItemCount();
    m_dump.RemoveClipboardItems();
    EXPECT_FALSE(m_dump.IsMenuVisible(D::ID_EDIT_COPY));
    // Removing the clipboard entries takes nine items out of the menu.
    EXPECT_EQ(nBefore - 9, m_dump.GetContextMenu()->GetMenuItemCount());
    m_dump.RemoveAllItems();
    EXPECT_FALSE(m_dump.IsMenuVisible(D::ID_BINARY));
    EXPECT_FALSE(m_dump.IsMenuVisible(D::ID_INTEL));
    // RemoveAllItems keeps the address and ID_48 entries visible.
    EXPECT_TRUE(m_dump.IsMenuVisible(D::ID_ADDRESS));
    EXPECT_TRUE(m_dump.IsMenuVisible(D::ID_48));
}

TEST_F(DumpEditorTest, OptionsButtonAndContextMenuRunTheChosenCommand)
{
    using D = CAppCtrlEditDump;
    Set({1, 2});
    std::vector<CPoint> at;
    // The handler stands in for the menu loop: it records where each menu opened and returns
    // decimal the first time, hexadecimal after that.
    PopupMenuHandler previous = SetPopupMenuHandler([&](const CMenu& menu, CPoint pt) -> UINT {
        at.push_back(pt);
        EXPECT_TRUE(menu.GetMenuState(D::ID_EDIT_COPY, MF_BYCOMMAND) & MF_GRAYED); // nothing selected
        return at.size() == 1 ? D::ID_DECIMAL : D::ID_HEXADECIMAL;
    });
    CWnd* pButton = m_dump.GetOptionsButton();
    ASSERT_NE(nullptr, pButton);
    QTest::mouseClick(pButton->m_hWnd, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(2, m_dump.GetBase());
    CRect rc;
    pButton->GetWindowRect(&rc);
    ASSERT_EQ(1u, at.size());
    // The options button opens its menu at its own bottom-left corner.
    EXPECT_EQ(CPoint(rc.left, rc.bottom), at[0]);
    // The menu key opens it at the top-left corner plus (5, 5).
    m_dump.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dump.m_hWnd), MAKELPARAM(-1, -1));
    QApplication::processEvents();
    EXPECT_EQ(1, m_dump.GetBase());
    ASSERT_EQ(2u, at.size());
    CPoint pt(5, 5);
    m_dump.ClientToScreen(&pt);
    EXPECT_EQ(pt, at[1]);
    // The previous handler is put back so other tests get their own menu behaviour.
    SetPopupMenuHandler(previous);
}

TEST_F(DumpEditorTest, TabLeavesForTheNextControlWithoutAsciiColumn)
{
    using D = CAppCtrlEditDump;
    Set({1, 2});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    // Tab moves the caret from the data column to the ASCII column and Shift+Tab moves it back.
    Key(Qt::Key_Tab);
    EXPECT_EQ(D::EN_COL_ASCII, m_dump.GetCaretColumn());
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(D::EN_COL_DATA, m_dump.GetCaretColumn());
    m_dump.ShowAscii(FALSE);
    m_dump.SetFocus();
    Key(Qt::Key_Tab);
    // Without the ASCII column, Tab leaves the editor for the dialog's next control.
    EXPECT_EQ(m_dlg.GetDlgItem(201), CWnd::GetFocus());
}

TEST_F(DumpEditorTest, TypingInEveryBase)
{
    using D = CAppCtrlEditDump;
    // Hexadecimal 8 bits.
    Set({0x12, 0x00});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 1);
    // Typing over character 1 of 0x12 gives 0x17, and the caret moves on to the first character of
    // the next word.
    Type("7");
    EXPECT_EQ(0x17, Bytes()[0]);
    EXPECT_EQ(1, m_dump.GetCaretWord());
    EXPECT_EQ(0, m_dump.GetCaretChar());

    // Hexadecimal 16 bits, both orders.
    m_dump.SetFormat(1);
    Set({0x34, 0x12});
    EXPECT_STREQ("1234", m_dump.GetWordText(0).GetString());
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    // The word reads 0x1234; its first digit is the high nibble of the high byte, which in Intel
    // order is byte 1, so 0x12 becomes 0xA2.
    Type("a");
    EXPECT_EQ((std::vector<BYTE>{0x34, 0xA2}), Bytes());
    m_dump.SetTypeAffichage(1);
    Set({0x34, 0x12});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    // In Motorola order the high byte is byte 0, so 0x34 becomes 0xA4.
    Type("A");
    EXPECT_EQ((std::vector<BYTE>{0xA4, 0x12}), Bytes());

    // Decimal signed 8 bits: the sign on character 0, digits after it.
    m_dump.SetTypeAffichage(0);
    m_dump.SetFormat(0);
    m_dump.SetBase(2);
    Set({5});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    Type("-");
    // A '-' on the sign character negates the value: 5 becomes -5, 0xFB.
    EXPECT_EQ(0xFB, Bytes()[0]);
    Set({5});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 1);
    Type("9");
    // The text "+005" becomes "+905", which does not fit in 8 bits; the byte that results is 905
    // mod 256 = 137 = 0x89.
    EXPECT_EQ(0x89, Bytes()[0]);
    // Unsigned: the leading blank is skipped.
    m_dump.SetSigne(false);
    Set({5});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    Type("1");
    // " 005" with the blank skipped puts the '1' on the hundreds digit: 105.
    EXPECT_EQ(105, Bytes()[0]);

    // Binary 8 bits, Intel: the digit at position p is bit 7 - p.
    m_dump.SetBase(0);
    Set({0});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 7);
    Type("1");
    // Digit 7 of the binary text is bit 0, so the byte becomes 1.
    EXPECT_EQ(1, Bytes()[0]);

    struct ST_REFUSED { int nBase; const char* psz; };
    // A digit that is not valid in the base, or a sign where none is accepted, leaves the data as
    // it was and marks nothing as changed.
    for (const ST_REFUSED& r : {ST_REFUSED{0, "2"}, ST_REFUSED{1, "G"}, ST_REFUSED{1, ":"}, ST_REFUSED{1, "+"},
                                ST_REFUSED{0, "-"}}) {
        SCOPED_TRACE(r.psz);
        m_dump.SetBase(r.nBase);
        Set({0x21});
        m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
        Type(r.psz);
        EXPECT_EQ(std::vector<BYTE>{0x21}, Bytes());
        EXPECT_FALSE(m_dump.IsModified());
    }
}

TEST_F(DumpEditorTest, AppendDeleteInsertAndReadOnly)
{
    using D = CAppCtrlEditDump;
    Set({1, 2, 3});
    m_dump.SetCaret(D::EN_COL_DATA, 3, 0);
    // The caret past the last byte is the append position: the typed nibble starts a new byte
    // 0x50.
    Type("5");
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 0x50}), Bytes());

    m_dump.SetMaxLength(3);
    Set({1, 2, 3});
    m_dump.SetCaret(D::EN_COL_DATA, 3, 0);
    Type("5");
    // With the maximum reached there is no append, and the digit goes into the last byte, giving
    // 0x53.
    EXPECT_EQ((std::vector<BYTE>{1, 2, 0x53}), Bytes());
    m_dump.SetMaxLength(65535);

    // Delete at the minimum length deletes nothing; above it, the caret word.
    m_dump.SetMinLength(3);
    Set({1, 2, 3});
    m_dump.SetCaret(D::EN_COL_DATA, 1, 0);
    Key(Qt::Key_Delete);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), Bytes());
    // With no minimum, Delete removes the word under the caret.
    m_dump.SetMinLength(0xFFFFFFFF);
    Key(Qt::Key_Delete);
    EXPECT_EQ((std::vector<BYTE>{1, 3}), Bytes());

    // Backspace deletes the word before the caret.
    Set({1, 2, 3});
    m_dump.SetCaret(D::EN_COL_DATA, 2, 0);
    // Backspace with the caret on word 2 removes word 1.
    Key(Qt::Key_Backspace);
    EXPECT_EQ((std::vector<BYTE>{1, 3}), Bytes());

    // Insert with three 16-bit words selected: six zero bytes.
    m_dump.SetFormat(1);
    Set({1, 2, 3, 4, 5, 6, 7, 8});
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    m_dump.SetSel(0, 3);
    Key(Qt::Key_Insert);
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), Bytes());

    // Read-only: selection and copy only.
    m_dump.SetFormat(0);
    Set({0x0A, 0xFF, 0x01});
    // wmReadOnly with 1 makes the editor read-only.
    m_dump.SendMessage(wmReadOnly, 1);
    EXPECT_TRUE(m_dump.IsReadOnly());
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    Type("7");
    Key(Qt::Key_Delete);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    // Moving and selecting still work while read-only.
    EXPECT_EQ(CSize(0, 2), m_dump.GetSel());
    Key(Qt::Key_C, Qt::ControlModifier);
    // Copy still fills the editor's own clipboard with the two selected bytes.
    EXPECT_EQ(2, m_dump.GetClipboard().GetSize());
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    // Typing, Delete, Insert, paste and cut changed nothing.
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF, 0x01}), Bytes());
    EXPECT_FALSE(m_dump.IsModified());
}

TEST_F(DumpEditorTest, ClipboardAndUndo)
{
    using D = CAppCtrlEditDump;
    Set({0x0A, 0xFF});
    m_dump.SetSel(0, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The system clipboard gets each byte as two hex digits followed by a space.
    EXPECT_STREQ("0A FF ", GetClipboardText().GetString());

    // Paste takes the internal copy, never the system clipboard.
    SetClipboardText("zz");
    // Clearing the selection makes paste insert at the caret instead of replacing.
    m_dump.SetSel(-1, -1);
    m_dump.SetCaret(D::EN_COL_DATA, 2, 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF, 0x0A, 0xFF}), Bytes());

    Command(D::ID_EDIT_UNDO);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF}), Bytes());
    m_dump.MenuContexte();
    // After one undo nothing is left to undo, so the entry is grayed and a second undo changes
    // nothing.
    EXPECT_TRUE(State(D::ID_EDIT_UNDO) & MF_GRAYED);
    Command(D::ID_EDIT_UNDO);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF}), Bytes());

    // Beyond the maximum: what fits goes in, the internal copy stays whole.
    m_dump.SetMaxLength(3);
    m_dump.SetCaret(D::EN_COL_DATA, 2, 0);
    // Only one of the two copied bytes fits under the maximum of 3.
    Command(D::ID_EDIT_PASTE);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF, 0x0A}), Bytes());
    EXPECT_EQ(2, m_dump.GetClipboard().GetSize());
    Command(D::ID_EDIT_PASTE);
    EXPECT_EQ(3, m_dump.GetDataLength());
    m_dump.MenuContexte();
    // Paste stays enabled at full length; it simply adds nothing.
    EXPECT_FALSE(State(D::ID_EDIT_PASTE) & MF_GRAYED);

    // Select All then Paste replaces everything; Cut empties.
    m_dump.SetMaxLength(65535);
    Key(Qt::Key_A, Qt::ControlModifier);
    // With everything selected, paste replaces all three bytes with the two copied ones.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF}), Bytes());
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(0, m_dump.GetDataLength());
}

TEST_F(DumpEditorTest, ScrollingMovesViewAndCaret)
{
    // The bytes count 0 to 255 and wrap around.
    std::vector<BYTE> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    Set(bytes);
    // Painting first lets the editor work out its line height and visible rows.
    m_dump.m_hWnd->repaint();
    const int nRow = m_dump.GetBPR();
    ASSERT_GT(m_dump.GetLineHeight(), 0);

    // -240 is two wheel notches of 120 downward and scrolls two rows; rows are GetBPR bytes long.
    m_dump.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(2 * nRow, m_dump.GetFirstVisibleByte());
    m_dump.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(240)), 0);
    EXPECT_EQ(0, m_dump.GetFirstVisibleByte());
    EXPECT_EQ(0, m_dump.GetCaretWord());

    QScrollBar* pBar = WindowScrollBar(m_dump.m_hWnd, SB_VERT);
    ASSERT_NE(nullptr, pBar);
    EXPECT_TRUE(pBar->isVisible());
    // The scroll bar counts rows; dragging it moves both the view and the caret to the first byte
    // of row 3.
    pBar->setSliderDown(true);
    pBar->setSliderPosition(3);
    pBar->setSliderDown(false);
    EXPECT_EQ(3 * nRow, m_dump.GetFirstVisibleByte());
    EXPECT_EQ(3 * nRow, m_dump.GetCaretWord());
    EXPECT_EQ(3, pBar->value());

    // Ctrl+End shows the last row with the caret on the last word; Ctrl+Home the first.
    Key(Qt::Key_End, Qt::ControlModifier);
    // In 8-bit words each byte is a word, so the last word is 4095.
    EXPECT_EQ(4095, m_dump.GetCaretWord());
    EXPECT_GT(m_dump.GetFirstVisibleByte(), 4096 - 20 * nRow);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(0, m_dump.GetCaretWord());
    EXPECT_EQ(0, m_dump.GetFirstVisibleByte());

    // A click on a word puts the caret there; a drag selects.
    const int cx = m_dump.GetCharWidth();
    const int cy = m_dump.GetLineHeight();
    // The data column is taken to start 9 characters in and each hex byte to take 3 characters, so
    // this point falls on word 3 of row 1, which is nRow + 3.
    QTest::mouseClick(m_dump.m_hWnd, Qt::LeftButton, {}, QPoint(9 * cx + 3 * 3 * cx + cx / 2, cy + cy / 2));
    EXPECT_EQ(nRow + 3, m_dump.GetCaretWord());
    EXPECT_EQ(0, m_dump.GetCaretChar());
    EXPECT_TRUE(IsCaretShown());
    // From here on a press counts as the start of a drag.
    SetDragDetectHandler([](HWND, POINT) { return TRUE; });
    QTest::mousePress(m_dump.m_hWnd, Qt::LeftButton, {}, QPoint(9 * cx + cx / 2, cy / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(9 * cx + 2 * 3 * cx + cx / 2, cy / 2),
                     m_dump.m_hWnd->mapToGlobal(QPointF(9 * cx + 2 * 3 * cx + cx / 2, cy / 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dump.m_hWnd, &move);
    QTest::mouseRelease(m_dump.m_hWnd, Qt::LeftButton, {}, QPoint(9 * cx + 2 * 3 * cx + cx / 2, cy / 2));
    // A drag from word 0 to word 2 gives a selection from 0 to 3, its end one past the last word.
    EXPECT_EQ(CSize(0, 3), m_dump.GetSel());
}

TEST_F(DumpEditorTest, Screenshots)
{
    std::vector<BYTE> bytes;
    const char* psz = "Tarvic dump editor: 0123456789 ABCDEF";
    for (const char* p = psz; *p; ++p)
        bytes.push_back(static_cast<BYTE>(*p));
    // i * 7 passes 255, so the cast wraps it.
    for (int i = 0; i < 40; ++i)
        bytes.push_back(static_cast<BYTE>(i * 7));
    Set(bytes);
    m_dump.SetSel(2, 6);
    Shot("dump-editor-hexadecimal.png");
    Command(CAppCtrlEditDump::ID_DECIMAL);
    Command(CAppCtrlEditDump::ID_16BITS);
    Command(CAppCtrlEditDump::ID_BPR_4);
    Shot("dump-editor-decimal.png");
    Command(CAppCtrlEditDump::ID_BINARY);
    Command(CAppCtrlEditDump::ID_8BITS);
    Command(CAppCtrlEditDump::ID_BPR_2);
    // Read-only is set last, so only the third image shows it.
    m_dump.SendMessage(wmReadOnly, 1);
    Shot("dump-editor-binary-read-only.png");
}

// Random keys, clicks, commands and limits: no access outside the data, and
// caret and selection stay inside it or at the append position.
TEST_F(DumpEditorTest, RandomInputKeepsCaretAndSelectionInside)
{
    // A fixed seed repeats the same 800 steps on each run, so a failing step number can be
    // reproduced.
    std::mt19937 rng(2207);
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Backspace,
                            Qt::Key_Tab, Qt::Key_1, Qt::Key_F, Qt::Key_Minus, Qt::Key_Plus, Qt::Key_A, Qt::Key_C,
                            Qt::Key_V, Qt::Key_X, Qt::Key_Z};
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
    for (int i = 0; i < 800; ++i) {
        const int nWhat = static_cast<int>(rng() % 10);
        if (nWhat < 5) {
            m_dump.SetFocus();
            Key(keys[rng() % std::size(keys)], mods[rng() % std::size(mods)]);
        } else if (nWhat == 5) {
            QTest::mouseClick(m_dump.m_hWnd, Qt::LeftButton, rng() % 2 ? Qt::ShiftModifier : Qt::NoModifier,
                              QPoint(static_cast<int>(rng() % 600), static_cast<int>(rng() % 200)));
        } else if (nWhat == 6) {
            // Sends one of 21 command ids counted upward from ID_BINARY.
            Command(CAppCtrlEditDump::ID_BINARY + rng() % 21);
        } else if (nWhat == 7) {
            // Up to 69 random bytes, possibly none.
            std::vector<BYTE> bytes(rng() % 70);
            for (BYTE& b : bytes)
                b = static_cast<BYTE>(rng());
            Set(bytes);
        } else if (nWhat == 8) {
            // One limit in three is 0xFFFFFFFF, no limit; the others fall from 0 to 79.
            const UINT n = rng() % 3 == 0 ? 0xFFFFFFFF : rng() % 80;
            if (rng() % 2)
                m_dump.SetMaxLength(n);
            else
                m_dump.SetMinLength(n);
        } else {
            // Either one notch up or three notches down, followed by a horizontal scroll with a
            // code from 0 to 7.
            m_dump.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(rng() % 2 ? 120 : -360)), 0);
            m_dump.SendMessage(WM_HSCROLL, MAKEWPARAM(rng() % 8, 0), 0);
        }
        // Words round up: 5 bytes in 2-byte words make 3 words. The caret may sit on word nWords,
        // the append position.
        const int nWords = (m_dump.GetDataLength() + m_dump.GetBytePerWord() - 1) / m_dump.GetBytePerWord();
        ASSERT_GE(m_dump.GetCaretWord(), 0) << i;
        ASSERT_LE(m_dump.GetCaretWord(), nWords) << i;
        ASSERT_GE(m_dump.GetCaretChar(), 0) << i;
        ASSERT_LE(m_dump.GetCaretChar(), m_dump.GetCharPerWord() - 2) << i;
        const CSize sel = m_dump.GetSel();
        // -1 means no selection.
        ASSERT_GE(sel.cx, -1) << i;
        ASSERT_LE(sel.cx, nWords) << i;
        ASSERT_LE(sel.cy, nWords) << i;
        // Checked only when the limits make sense; 69 is the largest size Set is given here, so
        // the bound allows data of that size.
        if (m_dump.GetMaxLength() >= 0 && m_dump.GetMinLength() <= m_dump.GetMaxLength())
            ASSERT_LE(m_dump.GetDataLength(), std::max(m_dump.GetMaxLength(), 69)) << i;
        // A repaint every 100 steps runs the painting code on whatever state the random input
        // left.
        if (i % 100 == 0)
            m_dump.m_hWnd->repaint();
    }
}

} // namespace
