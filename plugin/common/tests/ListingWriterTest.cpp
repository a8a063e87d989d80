// The channel listing writer: its text primitives byte for byte, the walk over
// the root's children with rules shared by class, and a listing cut short.
#include "CnfTestSupport.h"

#include "common/BaseLstFile.h"

#include "platform/File.h"
#include "platform/Resource.h"
#include "vantor/AppParamEnumMulti.h"

#include <QString>
#include <QStringList>

#include <set>

namespace {

// Keys of the devices whose rule wrote a listing, in call order; SetUp empties it and each
// cut-short case clears it again.
std::vector<std::string> g_listed;
// Addresses of the rule objects that listed a device; a single address for several devices shows
// that one object of a rule class serves them all.
std::set<const void*> g_ruleObjects;

// Root rule that writes one fixed line, so every listing's start can be recognised.
class CTestRootListing : public CBaseRuleListing
{
    DECLARE_DYNCREATE(CTestRootListing)
public:
    // TRUE ends the line; the title test shows that FALSE leaves the text open with no line end.
    void WriteListing(CAppParamGroup*, CBaseLstFile* pFile) override { pFile->WriteLine("channel part", TRUE); }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestRootListing, CBaseRuleListing)
IMPLEMENT_REGISTER_CLASS(CTestRootListing, "Rule TestRootLst")
void CTestRootListing::_ResourcesInit(CAppResources* p) { p->CreateProfile("CTestRootListing"); }

// Writes the device's key; a device with "BAD_TITLE" asks for a title of level 3.
class CTestDeviceListing : public CBaseRuleListing
{
    DECLARE_DYNCREATE(CTestDeviceListing)
public:
    // Key and object are recorded before anything is written, so a case that throws below still
    // shows which devices were reached.
    void WriteListing(CAppParamGroup* pNode, CBaseLstFile* pFile) override
    {
        g_listed.push_back(pNode->GetKey().GetString());
        g_ruleObjects.insert(this);
        pFile->WriteLine("device " + pNode->GetKey(), TRUE);
        // A title of level 3 throws "Invalid Data", which ends the walk before any later device.
        if (pNode->_GetAt("BAD_TITLE") != nullptr)
            pFile->WriteTitle("never", 3);
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestDeviceListing, CBaseRuleListing)
IMPLEMENT_REGISTER_CLASS(CTestDeviceListing, "Rule TestDevLst")
void CTestDeviceListing::_ResourcesInit(CAppResources* p) { p->CreateProfile("CTestDeviceListing"); }

// Makes a profile name a listing rule through its SYS_LISTING value, and creates the profile when
// the resources lack it. The old value is removed first, so a repeated call leaves only the new
// name. The name works with or without the "Rule " prefix: the tree order test selects its classes
// through both "TestRootLst" and "Rule TestDevLst".
void NameListing(CAppResources& res, const CString& strProfile, const CString& strRule)
{
    CAppParamGroup* pProfile = nullptr;
    if (!res.GetAt(strProfile, pProfile))
        pProfile = res.CreateProfile(strProfile);
    pProfile->RemoveParam("SYS_LISTING");
    pProfile->SetAt("SYS_LISTING", new CAppParamValue(strRule));
}

class ListingWriterTest : public CnfGlobalsFixture
{
protected:
    void SetUp() override
    {
        // The function-local static registers once per process; the assert runs in every case, so
        // each one fails on its own when registration did.
        static const BOOL s_bRegistered = RegisterListingWriterClasses();
        ASSERT_TRUE(s_bRegistered);
        CnfGlobalsFixture::SetUp();
        g_listed.clear();
        g_ruleObjects.clear();
        // modeCreate makes the file afresh for each case, so Text() sees only what that case
        // wrote.
        m_strPath = File("channel.lst");
        ASSERT_TRUE(m_file.Open(m_strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
    }
    void TearDown() override
    {
        // Abort closes the file without raising on a close error, so teardown does not throw.
        m_file.Abort();
        CnfGlobalsFixture::TearDown();
    }
    // Flushes first so bytes still buffered in m_file are part of what is read back.
    std::string Text()
    {
        m_file.Flush();
        return CTempDir::ReadText(m_strPath);
    }
    // Adds a child of the root whose alias picks its profile and so its rule. A negative state
    // leaves out EQUIPMENT STATE entirely; the walk does not list such a device.
    CAppParamGroup* Device(const CString& strKey, const CString& strAlias, LONG nState)
    {
        CAppParamGroup* pDevice = AddGroup(&m_root, strKey, strAlias);
        if (nState >= 0)
            AddNumber(pDevice, "EQUIPMENT STATE", nState);
        return pDevice;
    }
    // 65 dashes and the line end, the width given to every CBaseLstFile here.
    static std::string Dashes() { return std::string(65, '-') + "\r\n"; }

    std::string m_strPath;
    CFile m_file;
    // Its alias picks the root's profile, and so whether any listing is written.
    CAppParamGroup m_root{"SYS_ROOT"};
};

TEST_F(ListingWriterTest, TitlesOfEachLevelSetTheIndentThatFollows)
{
    // 65 is the line width: the dash lines and the fill below (an indent of 7 plus 58 '=') both
    // come to it.
    CBaseLstFile lst(&m_file, &m_res, 65, 51);
    // Level 0 writes dashes, the title and dashes, then indents by 2. Level 1 writes a blank
    // indented line and "  >> title :", then indents by 5. Level 2 writes dashes, an empty line
    // and the title, then indents by 7.
    lst.WriteTitle("Module Communication", 0);
    lst.WriteLine("a", TRUE);
    lst.WriteTitle("General", 1);
    lst.WriteLine("b", TRUE);
    lst.WriteTitle("Two", 2);
    lst.WriteLine("c", FALSE);
    // The line before was left open, so the fill goes on the same line: the indent of 7 and then
    // '=' up to the width, 7 + 58 = 65.
    lst.WriteFill('=');
    EXPECT_EQ(Text(), Dashes() + "Module Communication\r\n" + Dashes() + "  a\r\n" + "  \r\n  >> General :\r\n" +
                          "     b\r\n" + Dashes() + "\r\nTwo\r\n" + "       c" + "       " + std::string(58, '=') + "\r\n");
    // The refused level leaves the indent at 7, as the next check shows.
    EXPECT_EQ(ThrownText([&] { lst.WriteTitle("x", 3); }), "Invalid Data");
    EXPECT_EQ(lst.GetIndent(), 7u);
    lst.SetIndent(3);
    lst.WriteLine("d", FALSE);
    // The last four bytes: the indent of 3 set by hand, then "d" with no line end.
    EXPECT_EQ(Text().substr(Text().size() - 4), "   d");
}

TEST_F(ListingWriterTest, SectionLinesAreCutOrPaddedToFixedColumns)
{
    CAppParamGroup group("G");
    AddText(&group, "LONG", "v123456789012345678901234567890")->SetName(CString('N', 40));
    AddText(&group, "SHORT", "on")->SetName("Mode");
    CAppParamValue* pHidden = AddText(&group, "HIDDEN", "x");
    pHidden->SetName("Hidden");
    pHidden->ModifyFlags(0, CAppParam::EN_FLAG_HIDDEN);
    // Bytes 0 to 39, so each hex group in the dump is predictable.
    Bytes bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    AddArray(&group, "BYTES", bytes)->SetName("Data");
    auto* pEnum = group.SetAt("ENUM", new CAppParamEnumMulti("Options"));
    for (DWORD v = 1; v <= 4; ++v)
        pEnum->AddEntry(0, (v == 2 || v == 4) ? 1 : 0, v, CheckedFormat("entry %u", static_cast<unsigned>(v)));
    auto* pEmpty = group.SetAt("NONE", new CAppParamEnumMulti("Nothing"));
    pEmpty->AddEntry(0, 0, 1, "off");

    CBaseLstFile lst(&m_file, &m_res, 65, 51);
    CStringArray keys;
    for (const char* psz : {"LONG", "MISSING", "HIDDEN", "SHORT", "BYTES", "ENUM", "NONE"})
        keys.Add(psz);
    // Rows follow the order of the keys. MISSING has no parameter and HIDDEN is flagged hidden, so
    // neither gives a row.
    lst.WriteParamSection(&group, "General", keys, "=");

    // Each expected row has an indent of 5 and the name cut or padded so "=" stands at column 40.
    // The value is cut to 23 characters so the text ends at column 65 (42 + 23). Then come 12
    // spaces and the line end.
    auto line = [](const std::string& name, const std::string& value) {
        std::string s = "     " + name;
        s.resize(40, ' ');
        s += "= " + value;
        s.resize(42 + 23, ' ');
        return s + std::string(12, ' ') + "\r\n";
    };
    // The 40 bytes as "XX " groups with an indent of 5, and a new row at bytes 19 and 38, giving
    // rows of 19, 19 and 2; 19 groups take 5 + 57 = 62 columns.
    std::string hex;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 0 || i == 19 || i == 38)
            hex += (i == 0 ? "     " : "\r\n     ");
        hex += CheckedFormat("%02X ", static_cast<unsigned>(bytes[i])).GetString();
    }
    // The 40-character name keeps 35 (columns 5 to 39) and the 31-character value keeps its first
    // 23. The array row has an empty value with its dump below. The multi enum lists each entry
    // added with 1 (entries 2 and 4) on a row of its own, naming the parameter only on the first
    // row. With none selected it gives the name and an empty value.
    const std::string expected = "  \r\n  >> General :\r\n" + line(std::string(35, 'N'), "v1234567890123456789012") +
        line("Mode", "on") + line("Data", "") + hex + "\r\n" + line("Options", "entry 2") + line("", "entry 4") +
        line("Nothing", "");
    EXPECT_EQ(Text(), expected);
    // 5 + 35 + 2 + 23 + 12 = 77, plus "\r\n".
    EXPECT_EQ(line("Mode", "on").size(), 79u); // 77 characters and the line end

    // Columns that do not pair with their widths write nothing.
    CUIntArray widths;
    for (UINT n : {1u, 2u, 3u, 4u})
        widths.Add(n);
    CStringArray columns;
    columns.SetSize(5);
    // Four widths against five columns.
    lst.WriteColumns(widths, columns);
    EXPECT_EQ(Text(), expected);
}

// In French the device sections are titled in French, and a name or value with accents takes as many
// columns as it has characters, so its row lines up with the others (and a cut never splits one).
TEST_F(ListingWriterTest, InFrenchTitlesAreFrenchAndColumnsCountCharacters)
{
    CAppParamGroup group("G");
    AddText(&group, "PLAIN", "on")->SetName("Mode");
    AddText(&group, "ACCENTS", "activé")->SetName("Numéro d'équipement");
    AddText(&group, "LONG", "x")->SetName(CString("é") + CString('N', 40));
    CStringArray keys;
    for (const char* psz : {"PLAIN", "ACCENTS", "LONG"})
        keys.Add(psz);
    // Saved and restored so later cases keep the language they expect.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    CBaseLstFile lst(&m_file, &m_res, 65, 51);
    lst.WriteParamSection(&group, "General", keys, "=");
    lst.WriteParamSection(&group, "Network", keys, "=");
    lst.WriteParamSection(&group, "Ethernet", keys, "=");
    SetResourceLanguage(enPrevious);

    const std::string strText = Text();
    for (const char* pszTitle : {"  >> Général :\r\n", "  >> Réseau :\r\n", "  >> Ethernet :\r\n"})
        EXPECT_NE(strText.find(pszTitle), std::string::npos) << pszTitle;
    EXPECT_EQ(strText.find("General"), std::string::npos);
    EXPECT_EQ(strText.find("Network"), std::string::npos);
    // Every row's "=" stands at the same character column.
    const QString strAll = QString::fromUtf8(strText.c_str());
    int nRows = 0;
    for (const QString& strLine : strAll.split(QStringLiteral("\r\n"))) {
        if (!strLine.contains(QLatin1Char('=')))
            continue;
        ++nRows;
        // Counted in QString characters rather than UTF-8 bytes: "Numéro d'équipement" has
        // two-byte letters, yet its "=" stands at 40 like the other rows.
        EXPECT_EQ(strLine.indexOf(QLatin1Char('=')), 40) << strLine.toStdString();
        EXPECT_EQ(strLine.size(), 77) << strLine.toStdString();
    }
    // Three sections of three keys each.
    EXPECT_EQ(nRows, 9);
    // The 41-character name keeps 35 characters; the é counts as one, so 34 N follow it.
    EXPECT_NE(strText.find("     é" + std::string(34, 'N') + "= "), std::string::npos);
}

TEST_F(ListingWriterTest, ActiveDevicesWithARuleAreTitledAndListedInTreeOrder)
{
    // The root profile names its rule without the "Rule " prefix and the device profile with it;
    // both resolve.
    NameListing(m_res, "TEST_ROOT", "TestRootLst");
    NameListing(m_res, "TEST_DEV", "Rule TestDevLst");
    m_root.SetAlias("TEST_ROOT");
    // B comes before A in the tree although its number is higher, so the order checked below is
    // the tree's and not the number's.
    AddNumber(Device("B", "TEST_DEV", 1), "KESTRANE NUMBER", 9);
    AddNumber(Device("A", "TEST_DEV", 1), "KESTRANE NUMBER", 2);
    // OFF has state 0, NOSTATE has no state and PLAIN has a profile without a rule; none of them
    // is listed. NONUMBER is listed even though it lacks KESTRANE NUMBER.
    AddNumber(Device("OFF", "TEST_DEV", 0), "KESTRANE NUMBER", 3);
    Device("NOSTATE", "TEST_DEV", -1);
    Device("PLAIN", "NO_RULE", 1);
    Device("NONUMBER", "TEST_DEV", 1);

    {
        // Scoped so the listing object is gone before the text is read.
        CBaseLstFile lst(&m_file, &m_res, 65, 51);
        lst.Write(&m_root);
    }
    EXPECT_EQ(g_listed, (std::vector<std::string>{"B", "A", "NONUMBER"}));
    // Three devices were listed through one object.
    EXPECT_EQ(g_ruleObjects.size(), 1u);
    EXPECT_EQ(Text(), "channel part\r\n" + Dashes() + "Device 9\r\n" + Dashes() + "  device B\r\n" + Dashes() +
                          "Device 2\r\n" + Dashes() + "  device A\r\n" + Dashes() + "Device ???\r\n" + Dashes() +
                          "  device NONUMBER\r\n");
    EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(ListingWriterTest, ARootWithoutARuleWritesNothing)
{
    // Only the device profile names a rule; the root's alias below has no profile.
    NameListing(m_res, "TEST_DEV", "TestDevLst");
    m_root.SetAlias("TEST_ROOT_PLAIN");
    Device("A", "TEST_DEV", 1);
    CBaseLstFile lst(&m_file, &m_res, 65, 51);
    lst.Write(&m_root);
    // With no rule for the root, the devices are not visited either.
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(g_listed.empty());
    EXPECT_TRUE(m_output.lines.empty());
}

// A failure keeps what was written and says once, at level 0, that the listing stopped.
TEST_F(ListingWriterTest, AListingCutShortKeepsItsLinesAndReportsOnce)
{
    NameListing(m_res, "TEST_ROOT", "TestRootLst");
    NameListing(m_res, "TEST_DEV", "TestDevLst");
    // A profile naming a class that was never registered.
    NameListing(m_res, "TEST_BAD", "NoSuchListingRule");
    m_root.SetAlias("TEST_ROOT");
    AddNumber(Device("A", "TEST_DEV", 1), "KESTRANE NUMBER", 1);
    // B asks its rule for a title of level 3, so B is reached but C is not.
    AddNumber(Device("B", "TEST_DEV", 1), "BAD_TITLE", 1);
    Device("C", "TEST_DEV", 1);

    struct Case
    {
        const char* pszName;
        std::function<void()> arrange;
        std::string strCause;
        std::vector<std::string> listed;
    };
    // The cases run in order, and the second case's device X stays in the tree, so that case must
    // come last. The second case lists nothing, not even A: every device's rule is looked up
    // before the first device is listed, although the root's line has already been written.
    const Case cases[] = {
        {"title of level 3", [] {}, "Invalid Data", {"A", "B"}},
        {"a rule name without a class", [this] { Device("X", "TEST_BAD", 1); }, "Rule error on name:NoSuchListingRule", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_listed.clear();
        m_output.lines.clear();
        c.arrange();
        // Truncate and rewind, so the file holds only this case's listing.
        m_file.SetLength(0);
        m_file.SeekToBegin();
        {
            CBaseLstFile lst(&m_file, &m_res, 65, 51);
            lst.Write(&m_root);
        }
        EXPECT_EQ(g_listed, c.listed);
        // rfind at position 0 checks that the text starts with the root's line.
        EXPECT_EQ(Text().rfind("channel part\r\n", 0), 0u);
        ASSERT_EQ(m_output.lines.size(), 1u);
        EXPECT_EQ(m_output.lines[0].second, 0);
        EXPECT_NE(m_output.lines[0].first.find("stopped early"), std::string::npos);
        EXPECT_NE(m_output.lines[0].first.find(c.strCause), std::string::npos) << m_output.lines[0].first;
    }
    // After the second case the root's line is all that remains, since no device was listed.
    EXPECT_EQ(Text(), "channel part\r\n");
}

} // namespace
