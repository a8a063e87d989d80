// The Connection Configuration object as a configuration tool sees it: change sessions, the
// edit copy, the status list and the change timer, over a session to a stack of its own.
#include "StackClient.h"

#include "platform/Sync.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace eiptest;

namespace {

constexpr const char* kChangeStart = "4f 02 20 f3 24 00";
constexpr const char* kChangeComplete = "51 02 20 f3 24 00 00 00";
constexpr const char* kCreateEmpty = "08 02 20 f3 24 00 00 00 00 00";

// Set_Attributes_All data as the download sends it: flags, device id, CS index, net params, a
// path of 3 words, config #1 of 2 bytes, config #2 of 1 byte, an empty name, mapping 101 with
// 10 bytes, proxy.
const std::string kAllData = "0000 2e01 0c00 0400 01 0d ffffffff 00 01 40420f00 0a48 40420f00 0a48"
                             "03 00 20 04 24 65 2c 66 0200 aabb 0100 cc 0000 6500 0a00 00000000000000000000"
                             "2e01 0c00 0400 01 0d";

// Each test gets a fresh stack host and a session of its own, so lock state, instance numbers and
// timers left by one test never reach the next.
class CcoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp order matters: the host must be started before the client can connect, and a
        // session must be registered before any Ask, since every request carries m_dwSession; a
        // zero session stops the test at once.
        m_pHost = std::make_unique<CStackHost>();
        ASSERT_EQ(m_pHost->Start(), eip::STAT_OK);
        ASSERT_TRUE(m_client.Connect());
        m_dwSession = RegisterSession(m_client);
        ASSERT_NE(m_dwSession, 0u);
    }
    void TearDown() override
    {
        m_client.Close();
        m_pHost.reset();
    }
    // Sends hex text as a request over the test's session and returns the raw reply bytes.
    Bytes Ask(const std::string& strCip) { return Request(m_client, m_dwSession, Hex(strCip)); }
    // The reply's general status, 0xFF when none came.
    int Status(const std::string& strCip)
    {
        const Bytes r = Ask(strCip);
        // Byte 2 of a reply holds its general status, e.g. "88 00 0c 00" gives 0x0C. Anything
        // shorter than 4 bytes, an empty reply included, gives 0xFF, a value no check expects, so
        // a missing reply fails the check instead of passing as 0.
        return r.size() >= 4 ? r[2] : 0xFF;
    }
    // A whole change session: start, nInstances empty creates, complete. Instances are numbered
    // from 1 in creation order, so Configure(3) leaves 1 to 3 under a locked configuration; any
    // nonzero status ends the calling test.
    void Configure(int nInstances)
    {
        ASSERT_EQ(Status(kChangeStart), 0);
        for (int i = 0; i < nInstances; ++i) {
            ASSERT_EQ(Status(kCreateEmpty), 0);
        }
        ASSERT_EQ(Status(kChangeComplete), 0);
    }
    // Runs f on the live stack while holding the scanner's stack mutex, so what a test reads or
    // changes never overlaps a scanner pass.
    template <typename F> void WithStack(F f)
    {
        CNamedMutexLock lock(*m_pHost->Scanner().StackMutex());
        f(m_pHost->Scanner().Stack());
    }

    // Kept behind a pointer so that TearDown can destroy the host, and with it the scanner and the
    // stack, after the client is closed.
    std::unique_ptr<CStackHost> m_pHost;
    CTcpClient m_client;
    std::uint32_t m_dwSession = 0;
};

} // namespace

// One change session after another, each request with the answer it must get in its place.
TEST_F(CcoTest, ChangeSessionsAnswerInOrder)
{
    // One stack serves all the steps in order, so each reply depends on what the earlier ones
    // left. For example, the create after the failed ones answers instance 3 only because none of
    // those failures used a number.
    const struct {
        const char* pszWhat;
        std::string strRequest;
        const char* pszReply;
    } aSteps[] = {
        {"edits need no session after start", kCreateEmpty, "88 00 00 00 01 00"},
        {"completed: locked", kChangeComplete, "d1 00 00 00"},
        {"create while locked", kCreateEmpty, "88 00 0c 00"},
        {"set signature while locked", "10 03 20 f3 24 00 30 09 01020304", "90 00 0c 00"},
        {"change start", kChangeStart, "cf 00 00 00"},
        {"second change start", kChangeStart, "cf 00 0c 00"},
        {"create after change start", kCreateEmpty, "88 00 00 00 02 00"},
        {"create naming attribute 1", "08 02 20 f3 24 00 0000 0100 0100 00000000", "88 00 0e 00"},
        {"create naming attribute 12", "08 02 20 f3 24 00 0000 0100 0c00 00", "88 00 03 00"},
        {"create with a short value", "08 02 20 f3 24 00 0000 0100 0400 0000", "88 00 1c 00"},
        {"create with a missing entry", "08 02 20 f3 24 00 0000 0200 0200 0000", "88 00 1c 00"},
        {"create under 4 bytes", "08 02 20 f3 24 00 00 00 00", "88 00 13 00"},
        {"failed creates leave nothing", kCreateEmpty, "88 00 00 00 03 00"},
        {"uncompleted instance", "01 02 20 f3 24 02", "81 00 05 00"},
        {"get status from 257", "50 02 20 f3 24 00 01010000", "d0 00 03 00"},
        {"get status under 4 bytes", "50 02 20 f3 24 00 010000", "d0 00 13 00"},
        {"complete with 3 bytes", "51 02 20 f3 24 00 00 00 00", "d1 00 13 00"},
        {"complete of type 2", "51 02 20 f3 24 00 02 00", "d1 00 03 00"},
        {"signature under 4 bytes", "10 03 20 f3 24 00 30 09 010203", "90 00 13 00"},
        {"other class attribute", "10 03 20 f3 24 00 30 08 01020304", "90 00 14 00"},
        {"signature", "10 03 20 f3 24 00 30 09 04030201", "90 00 00 00"},
        {"set all of a missing edit instance", "02 02 20 f3 24 09 " + kAllData, "82 00 05 00"},
        {"delete of instance 1", "09 02 20 f3 24 01", "89 00 00 00"},
        {"complete", kChangeComplete, "d1 00 00 00"},
        {"class attributes", "01 02 20 f3 24 00", "81 00 00 00 0200 03000000 02000000 65000000 04030201"},
        {"status list", "50 02 20 f3 24 00 00000000",
         "d0 00 00 00 0100 0200 02000000 d0 00 0100 03000000 d0 00 0100"},
        {"restore while locked", "15 02 20 f3 24 00", "95 00 0c 00"},
        {"forward open notification", "54 02 20 f3 24 02", "d4 00 08 00"},
    };
    for (const auto& step : aSteps) {
        // Replies are compared as hex text, so a mismatch shows both readably. EXPECT keeps going
        // after a wrong reply, and a wrong state can then make later steps fail too.
        EXPECT_EQ(ToHex(Ask(step.strRequest)), ToHex(Hex(step.pszReply))) << step.pszWhat;
    }
}

TEST_F(CcoTest, SetAttributesAllComesBackWholeAndChecksItsParts)
{
    // Every case writes to this instance 1, inside one open change session.
    ASSERT_EQ(Status(kChangeStart), 0);
    ASSERT_EQ(ToHex(Ask(kCreateEmpty)), "88 00 00 00 01 00");
    const struct {
        const char* pszWhat;
        std::string strData;
        int nStatus;
    } aCases[] = {
        {"path announces a word more", [] {
             std::string s = kAllData;
             // find locates "03 00 20 04", and replacing its first 2 characters changes only the
             // word-count byte, so the path announces 4 words while 3 follow.
             s.replace(s.find("03 00 20 04"), 2, "04");
             return s;
         }(), 0x13},
        {"mapping announces more", [] {
             std::string s = kAllData;
             // The first "0a00 0000" in kAllData is the mapping's length; replacing its first 4
             // characters turns 10 into 255, read little-endian, with only 10 bytes behind it.
             s.replace(s.find("0a00 0000"), 4, "ff00");
             return s;
         }(), 0x13},
        {"cut in the proxy", kAllData.substr(0, kAllData.size() - 5), 0x13},
        {"47 zero bytes", std::string(94, '0'), 0x13},
        {"48 zero bytes", std::string(96, '0'), 0},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(Status("02 02 20 f3 24 01 " + c.strData), c.nStatus) << c.pszWhat;
    }
    // The last case left zeros in the instance; the full data written here is what the complete
    // commits and the reads below see.
    ASSERT_EQ(Status("02 02 20 f3 24 01 " + kAllData), 0);
    ASSERT_EQ(Status(kChangeComplete), 0);
    // The whole-instance get gives the 4-byte status header, four more bytes, then kAllData
    // unchanged byte for byte.
    EXPECT_EQ(ToHex(Ask("01 02 20 f3 24 01")), ToHex(Hex("81 00 00 00 d0 00 01 00 " + kAllData)));
    // Attribute by attribute, in the encodings of the all-attributes reply.
    EXPECT_EQ(ToHex(Ask("0e 03 20 f3 24 01 30 06")), ToHex(Hex("8e 00 00 00 03 00 20 04 24 65 2c 66")));
    EXPECT_EQ(ToHex(Ask("0e 03 20 f3 24 01 30 0a")), ToHex(Hex("8e 00 00 00 0100 cc")));
    EXPECT_EQ(ToHex(Ask("0e 03 20 f3 24 01 30 09")), ToHex(Hex("8e 00 00 00 6500 0a00 00000000000000000000")));
    // A request like the ones above but naming another last byte, and the same request without its
    // last two bytes, are refused with their own statuses.
    EXPECT_EQ(Status("0e 03 20 f3 24 01 30 0c"), 0x14);
    EXPECT_EQ(Status("0e 02 20 f3 24 01"), 0x04);
}

TEST_F(CcoTest, StatusListComesInPiecesOf64)
{
    Configure(70);
    Bytes r = Ask("50 02 20 f3 24 00 00000000");
    // 4 header bytes, a 4-byte piece header, then 64 entries of 8 bytes: 520 bytes. Entry i starts
    // at 8 + i*8, so the last one, i = 63, names instance 64.
    ASSERT_EQ(r.size(), 4u + 4u + 64u * 8u);
    EXPECT_EQ(U16(r, 4), 0u); // more follow
    EXPECT_EQ(U16(r, 6), 64u);
    EXPECT_EQ(U32(r, 8 + 63 * 8), 64u);
    // Asked again from 65 (0x41 in the little-endian start), the last piece holds the 6 remaining
    // entries, 65 to 70, and its word at 4 turns to 1.
    r = Ask("50 02 20 f3 24 00 41000000");
    ASSERT_EQ(r.size(), 4u + 4u + 6u * 8u);
    EXPECT_EQ(U16(r, 4), 1u);
    EXPECT_EQ(U16(r, 6), 6u);
    EXPECT_EQ(U32(r, 8), 65u);
    EXPECT_EQ(U32(r, 8 + 5 * 8), 70u);
}

TEST_F(CcoTest, IncrementalCompleteKeepsWhatWasNotTouched)
{
    Configure(3);
    ASSERT_EQ(Status(kChangeStart), 0);
    ASSERT_EQ(Status("09 02 20 f3 24 02"), 0);
    // Instance numbers are not reused: after 2 is deleted, the next create gets 4, not 2.
    ASSERT_EQ(ToHex(Ask(kCreateEmpty)), "88 00 00 00 04 00");
    ASSERT_EQ(Status("51 02 20 f3 24 00 01 00"), 0);
    // substr(0, 35) keeps the first 12 bytes of the hex text: three characters a byte, with no
    // trailing space after the last.
    EXPECT_EQ(ToHex(Ask("01 02 20 f3 24 00")).substr(0, 35), "81 00 00 00 02 00 04 00 00 00 03 00");
    // After the incremental complete the deleted instance is gone and the new one answers.
    EXPECT_EQ(Status("01 02 20 f3 24 02"), 0x05);
    EXPECT_EQ(Status("01 02 20 f3 24 04"), 0x00);
}

TEST_F(CcoTest, ChangeTimerEndsAForgottenSessionOnly)
{
    Configure(1);
    // A 1.5 s change timeout, set under the stack mutex so that no pass is under way; the kick
    // loop below lasts twice that.
    WithStack([](eip::CEipStack& s) { s.Cco().SetChangeTimeoutUs(1500000); });
    // Kept alive by Kick_Timer, the session outlives its time-out.
    ASSERT_EQ(Status(kChangeStart), 0);
    ASSERT_EQ(ToHex(Ask(kCreateEmpty)), "88 00 00 00 02 00");
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3000)) {
        // A kick every 200 ms, far inside 1.5 s, keeps the timer from running out; each kick must
        // answer status 0.
        ASSERT_EQ(Status("4b 02 20 f3 24 00"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    bool bOpen = false;
    // Still editing after 3 s, twice the timeout, shows that the kicks restarted the timer.
    WithStack([&](eip::CEipStack& s) { bOpen = s.Cco().Lock() == eip::CCO_LOCK_EDITING; });
    EXPECT_TRUE(bOpen);
    // Left alone, it ends as by Restore: the created instance is lost, the old one stays.
    for (int i = 0; i < 200 && bOpen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WithStack([&](eip::CEipStack& s) { bOpen = s.Cco().Lock() == eip::CCO_LOCK_EDITING; });
    }
    EXPECT_FALSE(bOpen);
    // A create answers 0x0C as in "create while locked" above: the ended session locked the
    // configuration again. Instance 1 from Configure is still there, and instance 2 from the
    // forgotten session is gone.
    EXPECT_EQ(Status(kCreateEmpty), 0x0C);
    EXPECT_EQ(Status("01 02 20 f3 24 01"), 0x00);
    EXPECT_EQ(Status("01 02 20 f3 24 02"), 0x05);
}

// A configured connection names its device by a dotted quad inside its port segment; anything
// else keeps the stack from scanning.
TEST_F(CcoTest, ScanningNeedsALockedConfigurationWithStrictAddresses)
{
    auto instance = [](const std::string& strText) {
        std::string strHex;
        char sz[4];
        for (char c : strText) {
            std::snprintf(sz, sizeof sz, "%02x", static_cast<unsigned char>(c));
            strHex += sz;
        }
        const std::size_t n = strText.size();
        const std::size_t nWords = 1 + (n + (n & 1)) / 2 + 2;
        // The word count and the text length both stay under 256, so two hex digits and the
        // terminator fit in sz.
        std::snprintf(sz, sizeof sz, "%02zx", nWords);
        std::string s = "2000 0000 0000 0000 00 00 ffffffff 00 01 204e0000 0a40 204e0000 0a40 ";
        s += sz;
        std::snprintf(sz, sizeof sz, "%02zx", n);
        s += std::string(" 00 12 ") + sz + " " + strHex + ((n & 1) ? " 00" : "");
        return s + " 20 02 24 01 0000 0000 0000 6500 0000 0000000000000000";
    };
    // Reads the state machine's state under the stack mutex.
    auto state = [&] {
        int n = 0;
        WithStack([&](eip::CEipStack& s) { n = s.State().State(); });
        return n;
    };
    // Unlocked: event 8 leaves the stack idle.
    WithStack([](eip::CEipStack& s) { s.StateEvent(eip::STACK_EVENT_START_SCANNING); });
    EXPECT_EQ(state(), eip::STACK_IDLE);
    const struct {
        const char* pszAddress;
        int nState;
    } aCases[] = {
        {"10.0.0.2", eip::STACK_RUNNING},  {"192.168.100.200", eip::STACK_RUNNING}, {"10.0.0.256", eip::STACK_IDLE},
        {"10.0.0", eip::STACK_IDLE},       {"10.0.0.2.", eip::STACK_IDLE},          {"10..0.2", eip::STACK_IDLE},
        {"1a.0.0.2", eip::STACK_IDLE},     {"10.0.0.2 ", eip::STACK_IDLE},          {"0010.0.0.2", eip::STACK_IDLE},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszAddress);
        ASSERT_EQ(Status(kChangeStart), 0);
        // Its status is ignored, because in the first case there is nothing left to delete.
        Status("09 02 20 f3 24 00"); // whatever the last case left
        std::uint16_t wInstance = 0;
        const Bytes r = Ask(kCreateEmpty);
        // A create that succeeds answers 6 bytes, with the new instance number as a little-endian
        // word at offset 4. Reading that number spares predicting it across the deletes.
        ASSERT_EQ(r.size(), 6u);
        wInstance = U16(r, 4);
        char szPath[32];
        // Two hex digits are enough: the cases create far fewer than 256 instances.
        std::snprintf(szPath, sizeof szPath, "02 02 20 f3 24 %02x ", wInstance);
        ASSERT_EQ(Status(szPath + instance(c.pszAddress)), 0);
        ASSERT_EQ(Status(kChangeComplete), 0);
        // The start event comes only after the complete, so only a locked configuration is judged.
        // A strict dotted quad runs; an octet over 255, three or five parts, an empty part, a
        // letter, a trailing space or leading zeros leave the stack idle.
        WithStack([](eip::CEipStack& s) { s.StateEvent(eip::STACK_EVENT_START_SCANNING); });
        EXPECT_EQ(state(), c.nState);
        // Scanning, the configuration cannot change; event 16 ends it.
        if (c.nState == eip::STACK_RUNNING) {
            // A running stack refuses a change start, which is why each case stops scanning before
            // the next case opens its session.
            EXPECT_EQ(Status(kChangeStart), 0x10);
        }
        WithStack([](eip::CEipStack& s) { s.StateEvent(eip::STACK_EVENT_STOP_SCANNING); });
        EXPECT_EQ(state(), eip::STACK_IDLE);
    }
}
