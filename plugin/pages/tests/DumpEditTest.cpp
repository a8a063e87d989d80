// The plug-in's dump editor: its byte store with one level of undo, and what
// it adds to the library's editor (a reload keeping its place, a load
// leaving nothing to undo, one paste buffer per editor).
#include "PagesTestSupport.h"
#include "UiTestSupport.h"

#include "pages/controls/MFCCtrlEditDump.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Read fills a CByteArray; the bytes are copied into a vector so EXPECT_EQ can compare it with a
// literal and print both sides when they differ.
std::vector<BYTE> Contents(const CUndoByteArray& data)
{
    CByteArray a;
    data.Read(a);
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

// Each case starts from a new store loaded with {1, 2, 3}, makes one change and checks three
// things: the result, that one Undo brings back {1, 2, 3}, and that a second Undo changes nothing.
TEST(UndoByteArrayTest, EveryChangeSavesOneLevelAndLoadClearsIt)
{
    const BYTE abc[] = {1, 2, 3};
    // The change is a plain function pointer, so the captureless lambdas in the table convert to
    // it. pszName feeds SCOPED_TRACE, so a failure names its case.
    struct ST_CASE {
        const char* pszName;
        void (*pfnChange)(CUndoByteArray&);
        std::vector<BYTE> after;
    };
    // Worked results: SetSize(5) pads with zeros; InsertAt(1, x, 2) puts 7, 8 before the old byte
    // 2; InsertAt(3, 0xEE, 2) appends a run of two at the end; RemoveAt(1, 10) asks for more than
    // is left and removes only up to the end, leaving {1}.
    const ST_CASE cases[] = {
        {"set size", [](CUndoByteArray& d) { d.SetSize(5); }, {1, 2, 3, 0, 0}},
        {"set one byte", [](CUndoByteArray& d) { d.SetAt(1, 9); }, {1, 9, 3}},
        {"insert bytes", [](CUndoByteArray& d) { const BYTE x[] = {7, 8}; d.InsertAt(1, x, 2); }, {1, 7, 8, 2, 3}},
        {"insert a run", [](CUndoByteArray& d) { d.InsertAt(3, BYTE{0xEE}, 2); }, {1, 2, 3, 0xEE, 0xEE}},
        {"remove past the end", [](CUndoByteArray& d) { d.RemoveAt(1, 10); }, {1}},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        CUndoByteArray data;
        // Load is not a change: right after it there is nothing to undo.
        data.Load(abc, 3);
        EXPECT_FALSE(data.CanUndo());
        c.pfnChange(data);
        EXPECT_EQ(c.after, Contents(data));
        EXPECT_TRUE(data.CanUndo());
        data.Undo();
        EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), Contents(data));
        EXPECT_FALSE(data.CanUndo());
        data.Undo(); // nothing left to undo
        EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), Contents(data));
    }

    // Two changes: undo goes back only over the second; a load forgets both.
    CUndoByteArray data;
    // Only the last change is kept. After 0x10 and then 0x20, one Undo gives {0x10, 2, 3}, not {1,
    // 2, 3}.
    data.Load(abc, 3);
    data.SetAt(0, 0x10);
    data.SetAt(1, 0x20);
    data.Undo();
    EXPECT_EQ((std::vector<BYTE>{0x10, 2, 3}), Contents(data));
    data.SetAt(2, 0x30);
    // The 0x30 change is saved, but loading two bytes drops it, so the Undo below leaves {1, 2}.
    data.Load(abc, 2);
    data.Undo();
    EXPECT_EQ((std::vector<BYTE>{1, 2}), Contents(data));

    // Outside the data nothing changes and nothing is saved; a read is cut to the buffer.
    data.SetAt(2, 1);
    // The store now holds two bytes. SetAt(2, …) is one past the end and RemoveAt(-1, …) is before
    // the start; neither saves a level, so CanUndo stays false after the Undo above.
    data.RemoveAt(-1, 1);
    EXPECT_FALSE(data.CanUndo());
    BYTE one[1] = {0};
    // Read copies at most the asked count and returns how many bytes it copied; here that is the
    // first byte, 1.
    EXPECT_EQ(1, data.Read(one, 1));
    EXPECT_EQ(1, one[0]);
    // A null buffer reads nothing and returns 0.
    EXPECT_EQ(0, data.Read(nullptr, 5));
}

// Dialog 9961 holds two EDIT controls, 200 and 201, which the fixture turns into the two dump
// editors.
const char* DumpDialogJson()
{
    return R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9961, "title": "Dump", "size": [300, 150],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
    "controls": [
      {"id": 200, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [7, 7, 260, 60]},
      {"id": 201, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [7, 80, 260, 60]}
    ]}]
})";
}

// Makes the protected SetSel public so a test can clear the selection. The flag goes to the
// editor's constructor; m_other passes FALSE and gets no options button.
class CDumpProbe : public CMFCCtrlEditDump
{
public:
    explicit CDumpProbe(BOOL bMenuButton = TRUE) : CMFCCtrlEditDump(bMenuButton) {}
    using CMFCCtrlEditDump::SetSel;
};

// SetUp needs this order: load the template, create dialog 9961, subclass both edits, show the
// dialog, then focus m_dump so simulated keys reach it. TearDown destroys the dialog before the
// base fixture's own teardown.
class CPluginDumpTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), DumpDialogJson(), &strError))
            << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9961));
        ASSERT_TRUE(m_dump.SubclassDlgItem(200, &m_dlg));
        ASSERT_TRUE(m_other.SubclassDlgItem(201, &m_dlg));
        m_dlg.ShowWindow(SW_SHOW);
        m_dump.SetFocus();
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        CPagesTest::TearDown();
    }
    // bKeep goes to SetData. LoadCutsToTheMaximumAndCanKeepTheView shows that TRUE keeps the first
    // visible byte when the data still reaches it.
    static void Set(CMFCCtrlEditDump& dump, std::vector<BYTE> bytes, BOOL bKeep = FALSE)
    {
        dump.SetData(bytes.data(), static_cast<int>(bytes.size()), bKeep);
    }
    static std::vector<BYTE> Bytes(const CMFCCtrlEditDump& dump)
    {
        CByteArray a;
        dump.GetData(a);
        return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
    }
    // Reads the check or grey state of one command, by id, in m_dump's context menu only.
    UINT State(UINT nID) { return m_dump.GetContextMenu()->GetMenuState(nID, MF_BYCOMMAND); }
    // Sends WM_COMMAND with the id as wParam, as a pick in the options menu does.
    void Command(CMFCCtrlEditDump& dump, UINT nID) { dump.SendMessage(WM_COMMAND, nID); }

    CDialog m_dlg;
    CDumpProbe m_dump;
    CDumpProbe m_other{FALSE};
};

// Byte i is i * 13, so byte 1 is 13, shown as "0D". With the defaults, rows hold 8 words of 1
// byte, and the address of byte 16 is 8 hex digits.
TEST_F(CPluginDumpTest, LayoutAndOptionsFromTheDefaults)
{
    using D = CAppCtrlEditDump;
    std::vector<BYTE> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 13);
    Set(m_dump, bytes);
    EXPECT_EQ(8, m_dump.GetBPR());
    EXPECT_EQ(1, m_dump.GetBytePerWord());
    EXPECT_STREQ("00000010", m_dump.GetAddressText(16).GetString());
    EXPECT_STREQ("0D", m_dump.GetWordText(1).GetString());
    EXPECT_TRUE(State(D::ID_ASCII) & MF_CHECKED);
    EXPECT_TRUE(State(D::ID_ADDRESS) & MF_CHECKED);
    EXPECT_NE(nullptr, m_dump.GetOptionsButton());
    EXPECT_EQ(nullptr, m_other.GetOptionsButton());

    // 16 bits on 5 bytes: a zero appended, no ASCII column.
    Set(m_dump, {1, 2, 3, 4, 5});
    // Five bytes do not fill the last 16-bit word, so the editor appends a zero byte, making six.
    Command(m_dump, D::ID_16BITS);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 5, 0}), Bytes(m_dump));
    EXPECT_FALSE(State(D::ID_ASCII) & MF_CHECKED);

    // Decimal 8 bits, signed and unsigned.
    Command(m_dump, D::ID_8BITS);
    Command(m_dump, D::ID_DECIMAL);
    Set(m_dump, {0xFF});
    // Signed, 0xFF is -1, printed four characters wide as "-001"; unsigned, the same byte prints
    // as " 255".
    EXPECT_STREQ("-001", m_dump.GetWordText(0).GetString());
    Command(m_dump, D::ID_UNSIGNED);
    EXPECT_STREQ(" 255", m_dump.GetWordText(0).GetString());

    // Binary 32 bits greys 16 words per row and falls back to 8.
    Command(m_dump, D::ID_BPR_16);
    Command(m_dump, D::ID_BINARY);
    Command(m_dump, D::ID_32BITS);
    EXPECT_TRUE(State(D::ID_BPR_16) & MF_GRAYED);
    EXPECT_EQ(8, m_dump.GetBPR());

    // One bit from hexadecimal: binary, one digit per byte.
    Command(m_dump, D::ID_8BITS);
    Command(m_dump, D::ID_HEXADECIMAL);
    Set(m_dump, {0x81, 0x02});
    // Switching to one bit also changes the base GetBase reports, to 0, and shows one binary digit
    // for each byte: 0x81 gives "1" and 0x02 gives "0".
    Command(m_dump, D::ID_1BIT);
    EXPECT_EQ(0, m_dump.GetBase());
    EXPECT_STREQ("1", m_dump.GetWordText(0).GetString());
    EXPECT_STREQ("0", m_dump.GetWordText(1).GetString());
}

TEST_F(CPluginDumpTest, LoadCutsToTheMaximumAndCanKeepTheView)
{
    // 70000 bytes are cut to 65535 on load.
    std::vector<BYTE> big(70000, 0x41);
    Set(m_dump, big);
    EXPECT_EQ(65535, m_dump.GetDataLength());

    std::vector<BYTE> bytes(4096, 0x55);
    Set(m_dump, bytes);
    // Each SB_LINEDOWN scrolls one row of 8 bytes, so ten of them put byte 80 at the top.
    for (int i = 0; i < 10; ++i)
        m_dump.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    const int nFirst = m_dump.GetFirstVisibleByte();
    ASSERT_EQ(80, nFirst);
    bytes[0] = 0x66;
    Set(m_dump, bytes, TRUE);
    EXPECT_EQ(nFirst, m_dump.GetFirstVisibleByte());
    Set(m_dump, bytes);
    EXPECT_EQ(0, m_dump.GetFirstVisibleByte());
    // A shorter reload cannot keep a row that is gone.
    Set(m_dump, {1, 2, 3}, TRUE);
    EXPECT_EQ(0, m_dump.GetFirstVisibleByte());
}

TEST_F(CPluginDumpTest, UndoAndPasteBuffers)
{
    using D = CAppCtrlEditDump;
    // A load leaves nothing to undo, whether by the menu or Ctrl+Z.
    Set(m_dump, {1, 2});
    // Loading over a load leaves nothing to undo, so neither the Undo command nor Ctrl+Z below
    // brings back {1, 2}.
    Set(m_dump, {0x0A, 0xFF});
    Command(m_dump, D::ID_EDIT_UNDO);
    QTest::keyClick(m_dump.m_hWnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF}), Bytes(m_dump));
    EXPECT_FALSE(m_dump.CanUndo());

    // Each digit is a change: undo takes back the second only.
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    QTest::keyClicks(m_dump.m_hWnd, "1F");
    EXPECT_EQ((std::vector<BYTE>{0x1F, 0xFF}), Bytes(m_dump));
    EXPECT_EQ(1, m_dump.GetCaretWord());
    QTest::keyClick(m_dump.m_hWnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ((std::vector<BYTE>{0x1A, 0xFF}), Bytes(m_dump));

    // Read-only undoes nothing, even by command.
    QTest::keyClicks(m_dump.m_hWnd, "2");
    m_dump.MySetReadOnly(true);
    Command(m_dump, D::ID_EDIT_UNDO);
    EXPECT_EQ((std::vector<BYTE>{0x1A, 0x2F}), Bytes(m_dump));
    m_dump.MySetReadOnly(false);

    // Copy puts hexadecimal text on the clipboard; the other editor's paste
    // buffer stays empty.
    Set(m_dump, {0x0A, 0xFF});
    Command(m_dump, D::ID_16BITS);
    Command(m_dump, D::ID_EDIT_SELECT_ALL);
    Command(m_dump, D::ID_EDIT_COPY);
    EXPECT_STREQ("0A FF ", GetClipboardText().GetString());
    // The caret sits at word 1 of a one-byte buffer. The paste leaves {1} even though the
    // clipboard holds "0A FF ", because m_other's own paste buffer is empty.
    Set(m_other, {1});
    m_other.SetCaret(D::EN_COL_DATA, 1, 0);
    Command(m_other, D::ID_EDIT_PASTE);
    EXPECT_EQ(std::vector<BYTE>{1}, Bytes(m_other));

    // Backspace on the first word does nothing.
    m_dump.SetSel(-1, -1);
    m_dump.SetCaret(D::EN_COL_DATA, 0, 0);
    QTest::keyClick(m_dump.m_hWnd, Qt::Key_Backspace);
    EXPECT_EQ((std::vector<BYTE>{0x0A, 0xFF}), Bytes(m_dump));
}

TEST_F(CPluginDumpTest, ScreenshotsInThreeBases)
{
    using D = CAppCtrlEditDump;
    // The bytes are a readable text followed by 24 values i * 11, so the ASCII column shows both
    // letters and other bytes.
    std::vector<BYTE> bytes;
    for (const char* p = "Identity 0x0001 and I/O data"; *p; ++p)
        bytes.push_back(static_cast<BYTE>(*p));
    for (int i = 0; i < 24; ++i)
        bytes.push_back(static_cast<BYTE>(i * 11));
    Set(m_dump, bytes);
    Set(m_other, bytes);
    // The second editor has no address column and is read-only, so each shot shows both looks side
    // by side.
    m_other.ShowAddress(FALSE);
    m_other.MySetReadOnly(true);
    Shot(m_dlg.m_hWnd, "dump-hexadecimal");
    Command(m_dump, D::ID_DECIMAL);
    Command(m_dump, D::ID_16BITS);
    Command(m_dump, D::ID_BPR_4);
    Shot(m_dlg.m_hWnd, "dump-decimal");
    Command(m_dump, D::ID_BINARY);
    Command(m_dump, D::ID_8BITS);
    Command(m_dump, D::ID_BPR_2);
    Shot(m_dlg.m_hWnd, "dump-binary");
}

} // namespace
