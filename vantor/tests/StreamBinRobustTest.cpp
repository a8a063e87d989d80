// Damaged parameter files: every prefix and thousands of random edits of a
// real file either load or fail with the library's exception, never crash.
#include "StreamBinFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

using namespace streambin_test;

namespace {

enum class EN_OUTCOME { TREE, NOTHING, EXCEPTION, INT };

struct Outcome
{
    EN_OUTCOME nKind;
    std::string strMessage;
};

Outcome TryLoad(const Bytes& bytes)
{
    try {
        auto pRoot = LoadFromBytes(bytes);
        return {pRoot ? EN_OUTCOME::TREE : EN_OUTCOME::NOTHING, {}};
    } catch (const CAppException& e) {
        return {EN_OUTCOME::EXCEPTION, static_cast<const char*>(e.GetMessageA())};
    } catch (int) {
        return {EN_OUTCOME::INT, {}};
    }
}

// The texts with which a damaged file may fail.
bool IsKnownFailure(const std::string& strMessage)
{
    static const char* const known[] = {"Bad pointer", "Invalid Data", "Bad file", "Bad file version",
        "Bad file format", "Bad file size", "Record name already exist", "Bad data format", "Bad index",
        "Bad data index", "Bad Field", "Root is not a group", "Too much text"};
    for (const char* psz : known)
        if (strMessage == std::string("Exception >") + psz)
            return true;
    // Texts of the parameter kinds themselves, and the named duplicate key.
    return strMessage.rfind("Exception >Duplicate key ", 0) == 0;
}

class StreamBinRobust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pTree = BuildEveryKindTree();
        // Shrink the mailbox: the fuzzing is about structure, not payload length.
        m_pTree->RemoveParam("MAIL");
        m_image = SaveToBytes(m_pTree.get());
    }

    std::unique_ptr<CAppParamGroup> m_pTree;
    Bytes m_image;
};

} // namespace

TEST_F(StreamBinRobust, EveryPrefixFailsCleanly)
{
    std::map<std::string, int> failures;
    for (size_t n = 0; n < m_image.size(); ++n) {
        const Outcome outcome = TryLoad(Bytes(m_image.begin(), m_image.begin() + static_cast<std::ptrdiff_t>(n)));
        // A cut file keeps its string section last: no prefix is whole.
        ASSERT_EQ(outcome.nKind, EN_OUTCOME::EXCEPTION) << "prefix " << n;
        ASSERT_TRUE(IsKnownFailure(outcome.strMessage)) << outcome.strMessage << " at prefix " << n;
        ++failures[outcome.strMessage];
    }
    EXPECT_GT(failures["Exception >Bad file size"], 0);
    EXPECT_EQ(TryLoad(m_image).nKind, EN_OUTCOME::TREE);
}

// 10,000 damaged files in ten shards of 1,000, each with its own seed, so
// that the test runner can spread them.
class StreamBinRobustShard : public StreamBinRobust, public ::testing::WithParamInterface<int>
{
};

TEST_P(StreamBinRobustShard, RandomFlipsAndOffsetEditsFailCleanly)
{
    std::mt19937 random(20010807u + static_cast<unsigned>(GetParam()));
    std::map<int, int> outcomes;
    const size_t nSize = m_image.size();
    for (int nRound = 0; nRound < 1000; ++nRound) {
        Bytes bytes = m_image;
        const int nEdits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < nEdits; ++e) {
            const size_t nAt = random() % nSize;
            switch (random() % 4) {
            case 0: // one bit
                bytes[nAt] ^= static_cast<unsigned char>(1u << (random() % 8));
                break;
            case 1: // one byte
                bytes[nAt] = static_cast<unsigned char>(random());
                break;
            default: { // a 32-bit word, aligned as the headers are, set to an offset-like value
                const size_t nWord = (nAt & ~size_t(3)) < nSize - 4 ? (nAt & ~size_t(3)) : nSize - 4;
                const DWORD candidates[] = {0, 1, 12, static_cast<DWORD>(nWord), static_cast<DWORD>(nWord + 12),
                    static_cast<DWORD>(nSize), static_cast<DWORD>(nSize + 1), 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFF0003,
                    0x2802, 0x802, 0x803, static_cast<DWORD>(random() % (nSize + 16))};
                PutDword(bytes, nWord, candidates[random() % (sizeof candidates / sizeof candidates[0])]);
                break;
            }
            }
        }
        const Outcome outcome = TryLoad(bytes);
        // A string index outside the table included: only the library's exception leaves a load.
        ASSERT_NE(outcome.nKind, EN_OUTCOME::INT) << "round " << nRound;
        if (outcome.nKind == EN_OUTCOME::EXCEPTION) {
            // Kinds may refuse what they read with texts of their own
            // (an address's part count); all are library exceptions.
            ASSERT_TRUE(outcome.strMessage.rfind("Exception >", 0) == 0) << outcome.strMessage;
        }
        ++outcomes[static_cast<int>(outcome.nKind)];
    }
    // The edits reach both the structure and the values.
    EXPECT_GT(outcomes[static_cast<int>(EN_OUTCOME::EXCEPTION)], 100);
    EXPECT_GT(outcomes[static_cast<int>(EN_OUTCOME::TREE)], 10);
}

INSTANTIATE_TEST_SUITE_P(TenThousand, StreamBinRobustShard, ::testing::Range(0, 10));

TEST_F(StreamBinRobust, DamagedUndoImagesLeaveTheTargetAlone)
{
    std::mt19937 random(7082001);
    const std::string before = Dump(m_pTree.get());
    int nFailed = 0;
    for (int nRound = 0; nRound < 300; ++nRound) {
        Bytes bytes = m_image;
        const size_t nAt = random() % bytes.size();
        bytes[nAt] = static_cast<unsigned char>(random());
        auto pImage = ToStream(bytes);
        auto pTarget = BuildEveryKindTree();
        pTarget->RemoveParam("MAIL");
        try {
            CAppStreamBin::MakeUndo(pImage.get(), pTarget.get());
        } catch (...) {
            ++nFailed;
            ASSERT_EQ(Dump(pTarget.get()), before) << "edit at " << nAt;
        }
    }
    EXPECT_GT(nFailed, 10);
}

TEST(StreamBinRobustDepth, DeepNestingIsRefusedNotRecursedInto)
{
    // A chain of groups deeper than any configuration: saved fine, refused on load.
    CAppParamGroup root;
    root.SetKey("L");
    CAppParamGroup* pGroup = &root;
    for (int i = 0; i < 300; ++i)
        pGroup = pGroup->SetAt("L", new CAppParamGroup);
    const Bytes bytes = SaveToBytes(&root);
    EXPECT_EQ(Thrown([&] { LoadFromBytes(bytes); }), "Exception >Bad data format");

    // Well inside the limit, it loads.
    CAppParamGroup shallow;
    pGroup = &shallow;
    for (int i = 0; i < 50; ++i)
        pGroup = pGroup->SetAt("L", new CAppParamGroup);
    EXPECT_EQ(Dump(LoadFromBytes(SaveToBytes(&shallow)).get()), Dump(&shallow));
}

namespace {

// One element of a hand-made stream: its header, its own payload, then its children.
struct ST_ELEMENT
{
    DWORD dwId;
    DWORD dwType;
    Bytes payload;
    std::vector<ST_ELEMENT> children;
};

void PutElement(Bytes& out, const ST_ELEMENT& element)
{
    const size_t nAt = out.size();
    out.resize(nAt + CAppStreamBin::FIELD_SIZE);
    out.insert(out.end(), element.payload.begin(), element.payload.end());
    for (const ST_ELEMENT& child : element.children)
        PutElement(out, child);
    PutDword(out, nAt, static_cast<DWORD>(out.size()));
    PutDword(out, nAt + 4, element.dwId);
    PutDword(out, nAt + 8, element.dwType);
}

Bytes Dword(DWORD dwValue)
{
    Bytes bytes(4);
    PutDword(bytes, 0, dwValue);
    return bytes;
}

// A group holding one single-choice parameter whose comments all refer to
// one name of nLength bytes, nRefs times.
Bytes OneNameManyTimes(size_t nLength, size_t nRefs)
{
    constexpr DWORD kString = 0x800, kParam = 0x802, kSection = 0x803, kArray = 0x2000;
    const std::vector<std::string> names = {"CAppParamGroup", "Param", "CAppParamEnumSingle", "Comment",
        std::string(nLength, 'A'), "Key", "CHOICE"};
    Bytes refs;
    for (size_t i = 0; i < nRefs; ++i) {
        const Bytes ref = Dword(4);
        refs.insert(refs.end(), ref.begin(), ref.end());
    }
    Bytes strings;
    for (const std::string& strName : names) {
        strings.insert(strings.end(), strName.begin(), strName.end());
        strings.push_back(0);
    }
    const ST_ELEMENT header{CAppStreamBin::ID_HEADER_SECTION, kSection, {},
        {{CAppStreamBin::ID_IDENT, 0x13, Dword(CAppStreamBin::IDENT_VALUE), {}},
            {CAppStreamBin::ID_VERSION, 0x13, Dword(CAppStreamBin::VERSION_VALUE), {}}}};
    const ST_ELEMENT comments{3, kArray | kString, refs, {}};
    const ST_ELEMENT key{5, kString, Dword(6), {}};
    const ST_ELEMENT child{2, kParam, {}, {key, comments}};
    const ST_ELEMENT group{1, kArray | kParam, {}, {child}};
    const ST_ELEMENT data{CAppStreamBin::ID_DATA_SECTION, kSection, {}, {{0, kParam, {}, {group}}}};
    const ST_ELEMENT text{CAppStreamBin::ID_STRING_SECTION, kSection, strings, {}};
    Bytes out;
    PutElement(out, header);
    PutElement(out, data);
    PutElement(out, text);
    return out;
}

std::string TempFile(const char* pszName)
{
    return (std::filesystem::temp_directory_path() /
               (std::string(pszName) + "-" + std::to_string(getpid()) + ".bin"))
        .string();
}

} // namespace

// Names are stored once and referred to by index: what a load decodes is
// bounded by the file's size, through the file load and the undo image alike.
TEST(StreamBinRobustText, NamesReferredToOverAndOverAreBoundedByTheFileSize)
{
    const struct
    {
        const char* pszCase;
        size_t nLength;
        size_t nRefs;
        const char* pszExpected; // null: the tree loads
    } cases[] = {
        // About 0.5 MB asking for 10 GB of text.
        {"one 400 KB name, 25,000 times", 400000, 25000, "Exception >Too much text"},
        {"one 64 KB name, 4,000 times", 65536, 4000, "Exception >Too much text"},
        // A long text used a few times, as real trees do.
        {"one 1 KB name, 200 times", 1024, 200, nullptr},
        {"one 400 KB name, twice", 400000, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        const Bytes bytes = OneNameManyTimes(c.nLength, c.nRefs);
        const std::string strPath = TempFile("streambin-text");
        WriteFile(strPath, bytes);
        const std::string strLoad = Thrown([&] {
            std::unique_ptr<CAppParamGroup> pTree(CAppStreamBin::Load(strPath.c_str()));
            ASSERT_NE(pTree, nullptr);
            ASSERT_EQ(pTree->GetCount(), 1u);
            POSITION pos = pTree->GetStartPosition();
            EXPECT_TRUE(pTree->GetNextPtr(pos)->IsKindOf(RUNTIME_CLASS(CAppParamEnumSingle)));
        });
        std::filesystem::remove(strPath);
        EXPECT_EQ(strLoad, c.pszExpected ? c.pszExpected : "no exception");

        // The same image as an undo step leaves its target as it was.
        CAppParamGroup target;
        target.SetKey("TARGET");
        const std::string before = Dump(&target);
        auto pImage = ToStream(bytes);
        EXPECT_EQ(Thrown([&] { CAppStreamBin::MakeUndo(pImage.get(), &target); }),
            c.pszExpected ? c.pszExpected : "no exception");
        if (c.pszExpected) {
            EXPECT_EQ(Dump(&target), before);
        }
    }
}
