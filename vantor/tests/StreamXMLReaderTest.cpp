/*
 * Exercises CAppStreamXML::Load and the LoadRecord reader against XML files written into the
 * test's folder. Most tests write a file with WriteXml, usually framed by Wrap in a Description
 * root, and load it through the fixture's Load. Load turns a CAppException into a test failure and
 * checks that no LoadStream stays registered afterwards. LoadError instead returns the exception
 * text, so that exact messages can be compared. ReadInto skips the group lookup and feeds one
 * element straight into an existing parameter's Serialize through a LoadRecord, while COpenCounter
 * (inotify) counts how often each file is opened and LogHas searches the debug log for messages
 * the reader writes without throwing.
 */
#include "XmlTestSupport.h"

#include "vantor/AppDebug.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"

#include "platform/Resource.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Puts the given elements between an XML declaration and a Description root, the frame every file
// read here sits in. The body is inserted as is, with no escaping.
std::string Wrap(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Description>\n" + body + "\n</Description>\n";
}

// The message of the CAppException the load throws; empty when none.
std::string LoadError(const char* pszFile, const char* pszKey = "SYS_ROOT", CAppResources* pResources = nullptr)
{
    // The loaded group is held only long enough to be freed. All that matters here is whether Load
    // throws, and with what text.
    try {
        std::unique_ptr<CAppParamGroup> p(CAppStreamXML::Load(pszFile, pResources, pszKey));
    } catch (const CAppException& e) {
        // GetMessage() is cast to const char* so that the returned std::string is built from its
        // text.
        return static_cast<const char*>(e.GetMessage());
    }
    // No exception gives an empty text, which is also what a load returning null without throwing
    // yields.
    return std::string();
}

bool LogHas(const std::string& text)
{
    // Goes through every message the logger holds and matches by substring, so a message only has
    // to contain the text. Messages logged by earlier steps of the same test also count.
    CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    for (INT_PTR i = 0; i < pLogger->GetCount(); ++i)
        if (std::string(pLogger->GetMessageAt(i)).find(text) != std::string::npos)
            return true;
    return false;
}

// Counts the times files of a folder are opened (inotify), by name: a file opened once was read
// and parsed once.
class COpenCounter
{
public:
    explicit COpenCounter(const std::string& strFolder)
    {
        // Non-blocking, so that Opens can drain the queue with read until it comes back empty
        // instead of waiting for an event that never comes.
        m_iFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // If inotify_init1 fails, m_iWatch stays -1 and Ok reports false. The test checks Ok
        // before relying on any count.
        if (m_iFd >= 0)
            m_iWatch = ::inotify_add_watch(m_iFd, strFolder.c_str(), IN_OPEN);
    }
    ~COpenCounter()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    // Both the inotify descriptor and the watch on the folder must exist for the counts to mean
    // anything.
    bool Ok() const { return m_iFd >= 0 && m_iWatch >= 0; }
    // Opens of the file since the last call (the events are queued by the time open returns).
    int Opens(const std::string& strName)
    {
        // The buffer is aligned for inotify_event because each record is read in place by casting
        // a pointer into it.
        alignas(inotify_event) char achBuffer[8192];
        // read returns -1 once the non-blocking queue is empty, which ends the loop. Every drained
        // event is appended to m_events, so the count covers all opens since the counter was
        // built, not only those since the previous call.
        for (ssize_t n; (n = ::read(m_iFd, achBuffer, sizeof achBuffer)) > 0;) {
            for (char* p = achBuffer; p < achBuffer + n;) {
                const auto* pEvent = reinterpret_cast<const inotify_event*>(p);
                // Events on the watched folder itself carry no name (len 0) and are skipped, so
                // only opens of files inside it are recorded.
                if (pEvent->len > 0)
                    m_events.emplace_back(pEvent->name);
                // Each record is the fixed header followed by len bytes of name, padding included,
                // so this steps to the next record.
                p += sizeof(inotify_event) + pEvent->len;
            }
        }
        int nCount = 0;
        for (const std::string& str : m_events)
            nCount += str == strName;
        return nCount;
    }

private:
    int m_iFd = -1;
    int m_iWatch = -1;
    // Names of the opened files seen so far, one entry per open, in the order read.
    std::vector<std::string> m_events;
};

} // namespace

// Fixture that adds loading helpers to XmlFolderTest, whose WriteXml, Read, PathOf and m_dir work
// in the test's own folder.
class StreamXMLReaderTest : public XmlFolderTest
{
protected:
    // Loads the group keyed pszKey from the file. A CAppException becomes a non-fatal failure and
    // a null result. After either outcome no LoadStream may remain registered, which catches a
    // load that leaves streams behind.
    std::unique_ptr<CAppParamGroup> Load(const char* pszFile, const char* pszKey = "SYS_ROOT",
        CAppResources* pResources = nullptr)
    {
        std::unique_ptr<CAppParamGroup> p;
        try {
            p.reset(CAppStreamXML::Load(pszFile, pResources, pszKey));
        } catch (const CAppException& e) {
            ADD_FAILURE() << "CAppException: " << static_cast<const char*>(e.GetMessage());
        }
        EXPECT_EQ(CAppStreamXML::LoadStream::GetRegisteredCount(), 0);
        return p;
    }

    // Reads one parameter element of a file into an existing parameter.
    void ReadInto(CAppParam& param, const std::string& element)
    {
        // Every call rewrites the same file, Into.xml, which is why reader messages in these tests
        // name Into.XML.
        WriteXml("Into", Wrap(element));
        // The cache, schema and stream are built by hand here so that a single element can be read
        // without looking up a top-level key.
        CAppStreamXML::DocumentCache cache(TRUE);
        CAppToolsXML::SchemaCollection schema;
        ASSERT_TRUE(schema.Create());
        // The stream is made with new and not deleted here. RemoveAll(TRUE) below clears it, on
        // both the normal and the exception path.
        auto* pStream = new CAppStreamXML::LoadStream("Into", nullptr, &cache, &schema);
        CAppToolsXML::Document doc;
        doc.Load("Into", nullptr);
        CAppToolsXML::Element root;
        CAppToolsXML::Element first;
        doc.GetRootElt(root);
        ASSERT_TRUE(root.Select("./*", first));
        try {
            // Serialize pulls each field the parameter asks for from the element through this
            // record.
            CAppStreamXML::LoadRecord record(pStream, first);
            param.Serialize(&record);
        } catch (...) {
            // Streams are cleared before rethrowing, so a test that expects a throw leaves no
            // registered LoadStream for the next Load's count check.
            CAppStreamXML::LoadStream::RemoveAll(TRUE);
            throw;
        }
        CAppStreamXML::LoadStream::RemoveAll(TRUE);
    }
};

// A lowercase group tag and an uppercase PARAM tag, with every value in attributes, must read like
// the long form.
TEST_F(StreamXMLReaderTest, ShorthandBuildsTheWritersTree)
{
    WriteXml("Short", Wrap("<group Key=\"SYS_ROOT\" Name=\"Root\">"
                           "<PARAM Type=\"Value\" Key=\"SPEED\" Name=\"Speed\" Flags=\"5\" Value=\"100\"/></group>"));
    std::unique_ptr<CAppParamGroup> pShort = Load("Short");
    ASSERT_NE(pShort, nullptr);
    // What the shorthand cannot carry.
    CAppParamValue* pSpeed = nullptr;
    ASSERT_TRUE(pShort->GetAt("SPEED", pSpeed));
    // Text limit and bit size are set by hand after the load because the shorthand has no
    // attributes for them.
    pSpeed->SetTextLimit(4);
    pSpeed->SetBitSize(32);
    // The shorthand tree is saved, reloaded from the writer's long form and saved again. Equal
    // texts show that both readings built the same tree.
    ASSERT_TRUE(CAppStreamXML::Save("FromShort", pShort.get()));

    // The same tree written from the full vocabulary.
    std::unique_ptr<CAppParamGroup> pFull = Load("FromShort");
    ASSERT_NE(pFull, nullptr);
    ASSERT_TRUE(CAppStreamXML::Save("FromFull", pFull.get()));
    EXPECT_EQ(Read("FromShort.xml"), Read("FromFull.xml"));
    // The writer names the class with the PARAM VALUE type, not the Value alias used in the input.
    EXPECT_NE(Read("FromShort.xml").find("<Param Type=\"PARAM VALUE\" Key=\"SPEED\">"), std::string::npos);
}

TEST_F(StreamXMLReaderTest, TagsIgnoreCaseFieldAndAttributeNamesDoNot)
{
    // Four children: A names its field "name", B uses a lowercase property tag, C gives a
    // lowercase name attribute, and the last has no Key.
    WriteXml("Case", Wrap("<GROUP Key=\"SYS_ROOT\">"
                          " <pArAm Type=\"value\" Key=\"A\"><Property Name=\"name\" Value=\"lower\"/></pArAm>"
                          " <Param Type=\"Value\" Key=\"B\"><property Name=\"Name\" Value=\"any case tag\"/></Param>"
                          " <Param Type=\"Value\" Key=\"C\" name=\"ignored\"/>"
                          " <Param Type=\"Value\" Name=\"no key: not read\"/>"
                          "</GROUP>"));
    std::unique_ptr<CAppParamGroup> pRoot = Load("Case");
    ASSERT_NE(pRoot, nullptr);
    // Only three children, because the element without a Key is not read.
    EXPECT_EQ(pRoot->GetCount(), 3u);
    CAppParam* p = nullptr;
    ASSERT_TRUE(pRoot->GetAt("A", p));
    // Field names match exactly, so a field called "name" does not fill Name.
    EXPECT_EQ(p->GetName(nullptr), "");
    ASSERT_TRUE(pRoot->GetAt("B", p));
    EXPECT_EQ(p->GetName(nullptr), "any case tag");
    ASSERT_TRUE(pRoot->GetAt("C", p));
    // Attribute names match exactly too, so name="ignored" is dropped.
    EXPECT_EQ(p->GetName(nullptr), "");
}

// In French a name, a help text or an entry's text takes its "_fr" variant when the element has one.
TEST_F(StreamXMLReaderTest, FrenchTakesTheFrenchVariantOfATextWhereThereIsOne)
{
    // Only the No entry has a Value_fr. Yes has none, so the French case still expects "Yes" for
    // it.
    WriteXml("Lang", Wrap("<Group Key=\"SYS_ROOT\" Name=\"Root\">"
                          " <Param Type=\"EnumSingle\" Key=\"DNS\" Name=\"DNS Enabled\" Name_fr=\"DNS actif\""
                          "  Help=\"Asks the servers.\" Help_fr=\"Interroge les serveurs.\">"
                          "  <Property Name=\"Current\" Value=\"1\"/>"
                          "  <Array Name=\"Value\"><Element Value=\"0\"/><Element Value=\"1\"/></Array>"
                          "  <Array Name=\"Comment\"><Element Value=\"No\" Value_fr=\"Non\"/><Element Value=\"Yes\"/></Array>"
                          " </Param>"
                          "</Group>"));
    struct ST_CASE
    {
        EN_LANGUAGE enLanguage;
        const char *pszName, *pszHelp, *pszNo, *pszYes;
    } const kCases[] = {{LANGUAGE_ENGLISH, "DNS Enabled", "Asks the servers.", "No", "Yes"},
                        {LANGUAGE_FRENCH, "DNS actif", "Interroge les serveurs.", "Non", "Yes"}};
    // The language is restored right after each load and before any assertion, so a failed ASSERT
    // cannot leave later tests running in French.
    const EN_LANGUAGE enBefore = GetResourceLanguage();
    for (const ST_CASE& c : kCases) {
        SetResourceLanguage(c.enLanguage);
        std::unique_ptr<CAppParamGroup> pRoot = Load("Lang");
        SetResourceLanguage(enBefore);
        ASSERT_NE(pRoot, nullptr);
        CAppParamEnumSingle* pDns = nullptr;
        ASSERT_TRUE(pRoot->GetAt("DNS", pDns));
        EXPECT_EQ(pDns->GetName(nullptr), c.pszName);
        EXPECT_EQ(pDns->GetHelp(), c.pszHelp);
        DWORD dwValue = 0;
        CString strText;
        // Entries are read by index: 0 is No, 1 is Yes.
        pDns->GetEntry(0, dwValue, strText);
        EXPECT_EQ(strText, c.pszNo);
        pDns->GetEntry(1, dwValue, strText);
        EXPECT_EQ(strText, c.pszYes);
        // Current is 1, so the formatted value is entry 1's text in whichever language was loaded.
        EXPECT_EQ(pDns->GetFmtValue(nullptr), c.pszYes);
    }
}

TEST_F(StreamXMLReaderTest, TheKeyIsLookedUpInUpperCase)
{
    // Three top-level groups: one keyed in lowercase, one in uppercase, and one whose key holds a
    // double quote inside a single-quoted attribute.
    WriteXml("Keys", Wrap("<Group Key=\"sys_root\" Name=\"lower\"/><Group Key=\"SYS_ROOT\" Name=\"upper\"/>"
                          "<Group Key='A\"B' Name=\"quoted\"/>"));
    // The requested "sys_root" is upper-cased before the lookup, so it finds the group named
    // "upper" and not the lowercase-keyed one. Without resources, the result carries the
    // upper-case key.
    std::unique_ptr<CAppParamGroup> pRoot = Load("Keys", "sys_root");
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetName(nullptr), "upper");
    EXPECT_EQ(pRoot->GetKey(), "SYS_ROOT");

    // A key holding a quote is compared as text, not spliced into a query.
    std::unique_ptr<CAppParamGroup> pQuoted = Load("Keys", "a\"b");
    ASSERT_NE(pQuoted, nullptr);
    EXPECT_EQ(pQuoted->GetName(nullptr), "quoted");

    // A key that no top-level element has throws, naming the key and the file with an upper-case
    // .XML extension.
    EXPECT_EQ(LoadError("Keys", "X"), "Exception >Reference not found : X on file : Keys.XML");
}

TEST_F(StreamXMLReaderTest, ReferencesReadTopLevelElementsAnew)
{
    // B supplies the referenced root and a Resources profile. A refers to B twice, and to its own
    // top-level SHARED element once by DummyRef and once by naming its own file.
    WriteXml("B", Wrap("<Group Key=\"SYS_ROOT\" Name=\"B root\"><Define Key=\"X\" Value=\"1\"/></Group>"
                       "<Resources Profile=\"FromB\"><Define Key=\"E\" Value=\"e\"/></Resources>"));
    WriteXml("A", Wrap("<Group Key=\"SYS_ROOT\">"
                       " <ParamRef Key=\"FIRST\" File=\"B\"/>"
                       " <ParamRef Key=\"SECOND\" File=\"b\" Ref=\"sys_root\" Name=\"Renamed\"/>"
                       " <DummyRef Key=\"LOCAL\" Ref=\"SHARED\"/>"
                       " <ParamRef Key=\"SELF\" File=\"A\" Ref=\"SHARED\"/>"
                       "</Group>"
                       "<Param Type=\"Value\" Key=\"SHARED\" Value=\"s\"/>"));
    CAppResources resources;
    // Its key is left empty so that the load fills it in.
    resources.Init();
    // File B is opened twice by reference but read and parsed, and its profile read, once.
    COpenCounter opens(m_dir);
    // The counter watches only from here on, after the files were written, so only opens made by
    // the load are counted.
    ASSERT_TRUE(opens.Ok());
    std::unique_ptr<CAppParamGroup> pRoot = Load("A", "SYS_ROOT", &resources);
    ASSERT_NE(pRoot, nullptr);
    // B is named once as "B" and once as "b", and A also refers to itself. Each file is still
    // opened only once, so later references must be served without opening the file again.
    EXPECT_EQ(opens.Opens("B.xml"), 1);
    EXPECT_EQ(opens.Opens("A.xml"), 1);
    EXPECT_EQ(pRoot->GetKey(), "SYS_ROOT");
    // FIRST, SECOND, LOCAL and SELF.
    ASSERT_EQ(pRoot->GetCount(), 4u);

    CAppParamGroup* pFirst = nullptr;
    CAppParamGroup* pSecond = nullptr;
    ASSERT_TRUE(pRoot->GetAt("FIRST", pFirst));
    ASSERT_TRUE(pRoot->GetAt("SECOND", pSecond));
    // Each reference builds its own copy of B's root rather than sharing one object.
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(pFirst->GetName(nullptr), "B root");
    // SECOND's Name attribute replaces the referenced root's name. Both copies hold B's single
    // Define.
    EXPECT_EQ(pSecond->GetName(nullptr), "Renamed");
    EXPECT_EQ(pFirst->GetCount(), 1u);
    EXPECT_EQ(pSecond->GetCount(), 1u);

    CAppParam* pLocal = nullptr;
    ASSERT_TRUE(pRoot->GetAt("LOCAL", pLocal));
    // The DummyRef copy carries bit 0x1 in its flags and the value of SHARED.
    EXPECT_EQ(pLocal->GetFlags() & 0x1, 0x1u);
    EXPECT_EQ(pLocal->GetVariant().GetText(), "s");
    CAppParam* pSelf = nullptr;
    ASSERT_TRUE(pRoot->GetAt("SELF", pSelf));
    // SELF reaches the same SHARED element through its own file name, yet is a separate object
    // from LOCAL.
    EXPECT_NE(pSelf, pLocal);

    CAppParamGroup* pProfile = nullptr;
    // B's Resources element added a FromB profile holding its one Define.
    ASSERT_TRUE(resources.GetAt("FromB", pProfile));
    EXPECT_EQ(pProfile->GetCount(), 1u);
    // The empty resources key became the file name.
    EXPECT_EQ(resources.GetKey(), "A");
}

TEST_F(StreamXMLReaderTest, ResourcesKeyAndProfiles)
{
    // The profile is named after a parameter class, CAppParamValue.
    WriteXml("Res", Wrap("<Group Key=\"SYS_ROOT\"/>"
                         "<Resources Profile=\"CAppParamValue\"><Define Key=\"SYS_ICON_VALUE\" Value=\"Other\"/></Resources>"));
    CAppResources resources;
    resources.Init();
    // A key set before the load is kept, unlike the empty one in the reference test, which became
    // the file name.
    resources.SetKey("KEEP");
    std::unique_ptr<CAppParamGroup> pRoot = Load("Res", "sys_root", &resources);
    ASSERT_NE(pRoot, nullptr);
    // With resources the result takes the key as given.
    EXPECT_EQ(pRoot->GetKey(), "sys_root");
    EXPECT_EQ(resources.GetKey(), "KEEP");
    // A class profile is filled from the file.
    CAppParam* pIcon = nullptr;
    // Profiles and their entries are addressed by a backslash-separated path.
    ASSERT_TRUE(resources.GetAt("CAppParamValue\\SYS_ICON_VALUE", pIcon));
    EXPECT_EQ(pIcon->GetVariant().GetText(), "Other");

    // A file without profile elements leaves the profiles as they are.
    WriteXml("NoRes", Wrap("<Group Key=\"SYS_ROOT\"/>"));
    // The count is taken before loading NoRes so that both later loads can be compared with it.
    const UINT nProfiles = resources.GetCount();
    ASSERT_NE(Load("NoRes", "SYS_ROOT", &resources), nullptr);
    EXPECT_EQ(resources.GetCount(), nProfiles);

    WriteXml("EmptyProfile", Wrap("<Group Key=\"SYS_ROOT\"/><Resources Profile=\"\"/>"));
    // An empty Profile attribute throws, and the unchanged count shows no profile was added before
    // the throw.
    EXPECT_EQ(LoadError("EmptyProfile", "SYS_ROOT", &resources), "Exception >Bad pointer");
    EXPECT_EQ(resources.GetCount(), nProfiles);
}

TEST_F(StreamXMLReaderTest, DummiesAndKeyLists)
{
    // D1 has an empty Data attribute, D2 has none, and Filter is given only a Key.
    WriteXml("Dummy", Wrap("<Group Key=\"SYS_ROOT\">"
                           "<Dummy Key=\"D1\" Data=\"\"/><Dummy Key=\"D2\"/>"
                           "<ListKey Key=\"L\"><Element Value=\"ONE\"/><Element Value=\"TWO\"/></ListKey>"
                           "<Filter Key=\"F\"/></Group>"));
    std::unique_ptr<CAppParamGroup> pRoot = Load("Dummy");
    ASSERT_NE(pRoot, nullptr);
    CAppParam* p = nullptr;
    ASSERT_TRUE(pRoot->GetAt("D1", p));
    // With a Data attribute, even an empty one, the dummy is a plain CAppParam. Without one it
    // becomes a CAppParamArray, and the two carry different flags.
    EXPECT_EQ(p->GetClassNameA(), "CAppParam");
    EXPECT_EQ(p->GetFlags(), 0x101u);
    ASSERT_TRUE(pRoot->GetAt("D2", p));
    EXPECT_EQ(p->GetClassNameA(), "CAppParamArray");
    EXPECT_EQ(p->GetFlags(), 0x1u);
    CAppParamListKey* pList = nullptr;
    ASSERT_TRUE(pRoot->GetAt("L", pList));
    // Keys come back in the order of the Element children.
    POSITION pos = pList->GetStartPosition();
    EXPECT_EQ(pList->GetNext(pos), "ONE");
    EXPECT_EQ(pList->GetNext(pos), "TWO");
    // A Filter element is found under its key through the same CAppParamListKey pointer as
    // ListKey.
    ASSERT_TRUE(pRoot->GetAt("F", pList));
}

TEST_F(StreamXMLReaderTest, BitFieldsChangeOnlyTheBitsTheyName)
{
    // Each case gives the flags before, the Bit children to apply, and the flags expected after.
    struct Case {
        DWORD dwBefore;
        const char* pszBits;
        DWORD dwAfter;
    } cases[] = {
        {0x1, "<Bit Set=\"3\"/>", 0x9},
        {0x1, "<Bit Clr=\"0\"/>", 0x0},
        {0x1, "<Bit Set=\"0x1F\"/>", 0x80000001},
        {0x3, "<Bit Clr=\"1\" Set=\"1\"/>", 0x1}, // both: only clears
        {0x1, "<Bit Set=\"40\"/>", 0x1},
        {0x1, "<Bit/>", 0x1},
    };
    // Worked: 0x1 with Set 3 ORs in 1<<3, giving 0x9. Set 0x1F is bit 31, giving 0x80000001. Clr 1
    // plus Set 1 on 0x3 leaves 0x1, because only the clear applies. Position 40 and a Bit with no
    // position leave 0x1 and are only logged.
    for (const Case& c : cases) {
        CAppParam param;
        param.ModifyFlags(0, c.dwBefore);
        ASSERT_NO_APP_THROW(ReadInto(param, std::string("<Param><BitField Name=\"Flags\">") + c.pszBits + "</BitField></Param>"));
        EXPECT_EQ(param.GetFlags(), c.dwAfter) << c.pszBits;
    }
    // The log is checked once after the loop because it keeps the messages of every ReadInto call.
    // The bad positions do not throw.
    EXPECT_TRUE(LogHas("Clr nit position error :40  on file:Into.XML"));
    EXPECT_TRUE(LogHas("Bit position error  on file:Into.XML"));
}

TEST_F(StreamXMLReaderTest, ByteListsInDecimalOrHexadecimal)
{
    CAppParamArray decimal;
    // Decimal bytes may be separated by commas and spaces.
    ASSERT_NO_APP_THROW(ReadInto(decimal, "<Param><Property Name=\"Value\" Value=\"1, 2, 255\"/></Param>"));
    CByteArray bytes;
    decimal.GetData(bytes);
    ASSERT_EQ(bytes.GetSize(), 3);
    EXPECT_EQ(bytes[2], 255);

    CAppParamArray hex;
    ASSERT_NO_APP_THROW(ReadInto(hex, "<Param><Property Name=\"Value\" HexValue=\"01 FF\"/></Param>"));
    // GetData fills the same array again. The expected size of 2 shows it replaces the three bytes
    // left from the decimal read rather than appending.
    hex.GetData(bytes);
    ASSERT_EQ(bytes.GetSize(), 2);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 255);

    // Neither attribute: no bytes.
    CAppParamArray none;
    ASSERT_NO_APP_THROW(ReadInto(none, "<Param><Property Name=\"Value\"/></Param>"));
    none.GetData(bytes);
    EXPECT_EQ(bytes.GetSize(), 0);

    // A value above 255 is refused with a message.
    CAppParamArray bad;
    try {
        // 256 does not fit in a byte, and the message quotes the whole list text.
        ReadInto(bad, "<Param><Property Name=\"Value\" Value=\"1 256\"/></Param>");
        ADD_FAILURE() << "no exception";
    } catch (const CAppException& e) {
        // Matched by substring, so the rest of the message is not fixed.
        EXPECT_NE(std::string(e.GetMessage()).find("Bad byte list :1 256"), std::string::npos) << e.GetMessage();
    }
}

TEST_F(StreamXMLReaderTest, AChildNamedLikeAFieldIsThatField)
{
    WriteXml("Named", Wrap("<Group Key=\"SYS_ROOT\"><Param Type=\"Value\" Key=\"X\" Name=\"Help\" Value=\"h\"/></Group>"));
    // The child's Name makes it the group's "Help" field: a parameter tag is
    // a parameter list, which "Help" (a text) cannot take.
    EXPECT_EQ(LoadError("Named"),
        "Exception >\"Help\" Field of Group (Key=SYS_ROOT) in this context can not be associated with an XML element "
        "<Param> or <ParamRef> on file:Named.XML");
}

TEST_F(StreamXMLReaderTest, ErrorsCarryTheirMessages)
{
    // Each case pairs a file body with the exact message its load must throw.
    struct Case {
        const char* pszBody;
        const char* pszMessage;
    } cases[] = {
        {"<Group Key=\"SYS_ROOT\"><Foo Key=\"A\"/></Group>", "Exception >Bad name :Foo"},
        {"<Group Key=\"SYS_ROOT\"><Param Key=\"A\"/></Group>", "Exception >Bad pointer"},
        {"<Group Key=\"SYS_ROOT\"><Param Type=\"Nope\" Key=\"A\"/></Group>",
            "Exception >NOPE is not a CAppParamXXX or an alias of CAppParamXXX"},
        {"<Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\"/></Group>",
            "Exception >Reference error for ref : ParamRef or Attribut Type not found"},
        {"<Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" Ref=\"MISSING\"/></Group>",
            "Exception >Reference not found : MISSING on file : E.XML"},
        {"<Group Key=\"SYS_ROOT\"><Foo Name=\"Name\"/></Group>", "Exception >Bad name :Foo on file:E.XML"},
        {"<Group Key=\"SYS_ROOT\"><BitField Name=\"Name\"/></Group>",
            "Exception >\"Name\" Field of Group (Key=SYS_ROOT) in this context can not be associated with an XML "
            "element <BitField> on file:E.XML"},
        {"<Group Key=\"SYS_ROOT\"><Array Name=\"Name\"/></Group>",
            "Exception >\"Name\" Field of Group (Key=SYS_ROOT) in this context can not be associated with an XML "
            "element <Array> on file :E.XML"},
        {"<Param Type=\"Array\" Key=\"SYS_ROOT\"/>", "Exception >SYS_ROOT is not a group on file : E.XML"},
        {"<Group Key=\"SYS_ROOT\"><Param Type=\"Value\" Key=\"N\"><Property Name=\"MaxSize\" Value=\"1\"/>"
         "<Property Name=\"BitSize\" Value=\"1\"/></Param><Param Type=\"ListKey\" Key=\"L\">"
         "<Property Name=\"List\" Value=\"1\"/></Param></Group>",
            "Exception >\"List\" Field of ListKey (Key=L) in this context can not be associated with an XML "
            "element <Attribut> on file:E.XML"},
    };
    // All cases reuse E.xml, so messages name E.XML. After each failure no LoadStream may remain
    // registered.
    for (const Case& c : cases) {
        WriteXml("E", Wrap(c.pszBody));
        EXPECT_EQ(LoadError("E"), c.pszMessage) << c.pszBody;
        EXPECT_EQ(CAppStreamXML::LoadStream::GetRegisteredCount(), 0) << c.pszBody;
    }
    // A missing file throws a message starting with "Exception >("; the rest is not compared.
    EXPECT_EQ(LoadError("Missing").rfind("Exception >(", 0), 0u);
    // An empty file name makes Load return null without throwing, since a throw here would fail
    // the test.
    EXPECT_EQ(CAppStreamXML::Load("", nullptr, "SYS_ROOT"), nullptr);
}

TEST_F(StreamXMLReaderTest, ReferenceFilesStayInTheFolder)
{
    // sub/Other.xml exists, so the refusal of "sub/Other" comes from the name itself and not from
    // a missing file.
    std::filesystem::create_directory(PathOf("sub"));
    Write("sub/Other.xml", Wrap("<Group Key=\"SYS_ROOT\"/>"));
    // Names with either kind of slash, a parent step, an empty name and an absolute path must all
    // be refused with the same message.
    const char* names[] = {"sub/Other", "sub\\Other", "../x", "..", "", "/etc/passwd"};
    for (const char* pszName : names) {
        WriteXml("Ref", Wrap(std::string("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" File=\"") + pszName + "\"/></Group>"));
        EXPECT_EQ(LoadError("Ref"), std::string("Exception >Bad file name :") + pszName + " on file : Ref.XML") << pszName;
    }
}

TEST_F(StreamXMLReaderTest, ReferenceLoopsEndWithAMessage)
{
    // Directly.
    WriteXml("Self", Wrap("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"AGAIN\" Ref=\"SYS_ROOT\"/></Group>"));
    // The reference points back to the very root that contains it.
    EXPECT_EQ(LoadError("Self"), "Exception >Reference loop : SYS_ROOT on file : Self.XML");
    // Through two other files.
    WriteXml("L1", Wrap("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" File=\"L2\"/></Group>"));
    WriteXml("L2", Wrap("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"B\" File=\"L3\" Ref=\"X\"/></Group>"));
    WriteXml("L3", Wrap("<Group Key=\"X\"><ParamRef Key=\"C\" File=\"L1\"/></Group>"));
    // The chain goes L1, L2, L3 and back to L1's SYS_ROOT, which is still being built, and the
    // loop is reported against L1.
    EXPECT_EQ(LoadError("L1"), "Exception >Reference loop : SYS_ROOT on file : L1.XML");

    // Legal: a file naming itself, and two files naming each other without a loop.
    WriteXml("P", Wrap("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" File=\"P\" Ref=\"LEAF\"/>"
                       "<ParamRef Key=\"B\" File=\"Q\"/></Group><Define Key=\"LEAF\" Value=\"p\"/>"));
    WriteXml("Q", Wrap("<Group Key=\"SYS_ROOT\"><ParamRef Key=\"C\" File=\"P\" Ref=\"LEAF\"/></Group>"));
    // P refers to its own LEAF, a Define outside its root, and to Q, whose reference back into P
    // also ends at LEAF. No element is entered again while it is being built, so no loop is
    // reported.
    std::unique_ptr<CAppParamGroup> pRoot = Load("P");
    ASSERT_NE(pRoot, nullptr);
    // A and B.
    EXPECT_EQ(pRoot->GetCount(), 2u);
    CAppParam* p = nullptr;
    // Nested children are reached by a backslash path, B then C.
    EXPECT_TRUE(pRoot->GetAt("B\\C", p));
}

TEST_F(StreamXMLReaderTest, NoSchemaGivesNull)
{
    // Once the schema file is gone from the folder, Load returns null rather than throwing.
    std::filesystem::remove(PathOf("EIP-schDescription.xdr"));
    WriteXml("Plain", Wrap("<Group Key=\"SYS_ROOT\"/>"));
    EXPECT_EQ(CAppStreamXML::Load("Plain", nullptr, "SYS_ROOT"), nullptr);
}

TEST_F(StreamXMLReaderTest, NumbersThatDoNotConvert)
{
    // Holds one number member of each of three sizes, each starting at 7 so that any change shows.
    class CNumbers : public CAppParam
    {
    public:
        void Serialize(CAppRecord* pRecord) override
        {
            pRecord->Do("Short", m_short);
            pRecord->Do("Long", m_long);
            pRecord->Do("Byte", m_byte);
        }
        short m_short = 7;
        unsigned int m_long = 7;
        unsigned char m_byte = 7;
    };
    // 8- and 32-bit texts that do not convert give 0 (the log says why).
    CNumbers numbers;
    ASSERT_NO_APP_THROW(ReadInto(numbers, "<Param><Property Name=\"Long\" Value=\"zz\"/>"
                                          "<Property Name=\"Byte\" Value=\"0x1FF\"/></Param>"));
    // "zz" does not convert as a 32-bit number, and the member ends at 0 instead of keeping 7.
    EXPECT_EQ(numbers.m_long, 0u);
    // 0x1FF read into a byte is expected to give 255.
    EXPECT_EQ(numbers.m_byte, 255);
    // A 16-bit text that does not convert ends the load with a message.
    const char* bad[] = {"x", "70000", "", "1.5", "0x10"};
    for (const char* psz : bad) {
        CNumbers param;
        try {
            ReadInto(param, std::string("<Param><Property Name=\"Short\" Value=\"") + psz + "\"/></Param>");
            ADD_FAILURE() << psz;
        } catch (const CAppException& e) {
            // The message repeats the text as given, so the empty case has nothing between "Bad
            // value :" and " for field".
            EXPECT_EQ(std::string(e.GetMessage()), std::string("Exception >Bad value :") + psz + " for field Short on file:Into.XML");
        }
    }
    CNumbers good;
    // -32768, the lowest short value, still converts.
    ASSERT_NO_APP_THROW(ReadInto(good, "<Param><Property Name=\"Short\" Value=\"-32768\"/></Param>"));
    EXPECT_EQ(good.m_short, -32768);
}

TEST_F(StreamXMLReaderTest, AttributesOverrideFields)
{
    // A sets Name and Help both by attribute and by field. B gives its flags as "B101" and also a
    // Parent. C gives flags that do not convert.
    WriteXml("Attr", Wrap("<Group Key=\"SYS_ROOT\" Parent=\"UP\">"
                          " <Param Type=\"Value\" Key=\"A\" Name=\"attr name\" Alias=\"al\" Help=\"he\" Value=\"v\" Flags=\"0x1C\">"
                          "  <Property Name=\"Name\" Value=\"field name\"/><Property Name=\"Help\" Value=\"field help\"/>"
                          "  <BitField Name=\"Flags\"><Bit Set=\"0\"/></BitField>"
                          " </Param>"
                          " <Param Type=\"Value\" Key=\"B\" Flags=\"B101\" Parent=\"ignored on a value\"/>"
                          " <Param Type=\"Value\" Key=\"C\" Flags=\"bad\"/>"
                          "</Group>"));
    std::unique_ptr<CAppParamGroup> pRoot = Load("Attr");
    ASSERT_NE(pRoot, nullptr);
    // Parent on a group becomes its ref.
    EXPECT_EQ(pRoot->GetRef(), "UP");
    CAppParam* p = nullptr;
    ASSERT_TRUE(pRoot->GetAt("A", p));
    // The attributes win over the Property children, even though the fields come later in the
    // element.
    EXPECT_EQ(p->GetName(nullptr), "attr name");
    EXPECT_EQ(p->GetAlias(), "al");
    EXPECT_EQ(p->GetHelp(), "he");
    EXPECT_EQ(p->GetVariant().GetText(), "v");
    // Attribute bits are added to those of the field.
    EXPECT_EQ(p->GetFlags(), 0x1Du);
    ASSERT_TRUE(pRoot->GetAt("B", p));
    // "B101" is read as binary 101, which is 0x5.
    EXPECT_EQ(p->GetFlags(), 0x5u);
    // A flag text that does not convert adds nothing; the load goes on.
    ASSERT_TRUE(pRoot->GetAt("C", p));
    EXPECT_EQ(p->GetFlags(), 0x0u);
}

TEST_F(StreamXMLReaderTest, ByteListsForOtherArrays)
{
    // Two array members on which a byte list is tried.
    class CArrays : public CAppParam
    {
    public:
        void Serialize(CAppRecord* pRecord) override
        {
            pRecord->Do("Words", m_words);
            pRecord->Do("Texts", m_texts);
        }
        CDWordArray m_words;
        CStringArray m_texts;
    };
    // Words take each byte in their lowest 8 bits.
    CArrays arrays;
    // Hex bytes may also be separated by a comma.
    ASSERT_NO_APP_THROW(ReadInto(arrays, "<Param><Property Name=\"Words\" HexValue=\"7F,80\"/></Param>"));
    ASSERT_EQ(arrays.m_words.GetSize(), 2);
    EXPECT_EQ(arrays.m_words[0], 0x7Fu);
    // 0x80 stays 0x80 in the DWORD and is not sign-extended.
    EXPECT_EQ(arrays.m_words[1], 0x80u);
    // Texts have no byte-list reading.
    CArrays texts;
    try {
        // The Type and Key attributes here only feed the message, which names the element as "T
        // (Key=K)".
        ReadInto(texts, "<Param Type=\"T\" Key=\"K\"><Property Name=\"Texts\" Value=\"1\"/></Param>");
        ADD_FAILURE() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_EQ(std::string(e.GetMessage()),
            "Exception >\"Texts\" Field of T (Key=K) in this context can not be associated with an XML element <Attribut> "
            "on file:Into.XML");
    }
}
