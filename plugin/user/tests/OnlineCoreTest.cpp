// The driver access layer and the explicit-request engine: the offline
// refusals, going online and offline in a namespace of the test's own, the
// path text, and requests and replies against a fake device behind the driver.
#include "OnlineTestSupport.h"

#include "user/OnlineEdsDevice.h"

#include "common/PluginGlobals.h"

#include "platform/Resource.h"
#include "platform/Sync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const std::string kOffline =
    "This functionality cannot be used in offline mode. Please put online this configuration before.";

// Returns a copy of the bytes with the string's characters appended, so a reply can be built as a
// header followed by text, such as "8E 00 00 00 0B 00" then "adapter-one".
Bytes Concat(const Bytes& a, const std::string& s)
{
    Bytes v = a;
    v.insert(v.end(), s.begin(), s.end());
    return v;
}

// Descriptors of this process open on the file.
size_t OpenCount(const std::filesystem::path& file)
{
    // Compares each link target of /proc/self/fd with the path as text, so the caller must pass
    // the canonical path. A link that cannot be read gives an empty path and never counts. A
    // directory that cannot be listed gives 0.
    size_t n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ecLink;
        n += std::filesystem::read_symlink(entry.path(), ecLink) == file;
    }
    return n;
}

} // namespace

// ParseHexBytes returns the byte count, 0 for blank text or -1 for a refusal. Digit pairs may run
// together ("20f5" gives two bytes), but a lone digit anywhere is refused, even one followed by
// another group ("2 0").
TEST(PathTextTest, TextsGiveTheirBytesOrAreRefused)
{
    struct
    {
        std::string strText;
        int nExpected; // byte count, -1 refused
        std::string strBytes;
    } cases[] = {
        {"20 F5 24 01 30 06", 6, "20F524013006"},
        {"20f5 2401 3006", 6, "20F524013006"},
        {"  20 F5  24 01 30 06  ", 6, "20F524013006"},
        {"", 0, ""},
        {"   ", 0, ""},
        {"20 G1", -1, ""},     // not hexadecimal
        {"20 F", -1, ""},      // a final single digit
        {"20 F5 2", -1, ""},
        {"2 0", -1, ""},       // a digit and a space are no pair
        {"-1 00", -1, ""},
    };
    for (const auto& c : cases) {
        // Eight bytes hold every accepted case (six at most), so each refusal here comes from the
        // text and not from the buffer size.
        BYTE aby[8] = {};
        EXPECT_EQ(ParseHexBytes(c.strText.c_str(), aby, sizeof aby), c.nExpected) << c.strText;
        // A count of 0 leaves nothing to compare, and a refusal leaves nothing defined to compare.
        if (c.nExpected > 0)
            EXPECT_EQ(Bytes(aby, aby + c.nExpected), Hex(c.strBytes)) << c.strText;
    }
}

// ParsePathText counts 16-bit words, not bytes: "20 F5 24 01 30 06" is six bytes, so it returns 3.
// "20 01 24 01 30" is five bytes, and the odd last one does not make a word, so it returns 2.
TEST(PathTextTest, PathsCountWordsAndLongTextsAreRefusedWithoutOverrun)
{
    COnlineEdsDevice device;
    BYTE aby[MAX_PATH_TEXT_BYTES + 8] = {};
    BOOL bOk = FALSE;
    EXPECT_EQ(device.ParsePathText("20 F5 24 01 30 06", aby, MAX_PATH_TEXT_BYTES, &bOk), 3);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(device.ParsePathText("20 01 24 01 30", aby, MAX_PATH_TEXT_BYTES, &bOk), 2);
    EXPECT_TRUE(bOk);

    auto text = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += "AB ";
        return CString(s.c_str());
    };
    // The 0x11 fill shows any byte written past the accepted length.
    std::memset(aby, 0x11, sizeof aby);
    // 256 pairs fit the limit: 256 bytes make 128 words.
    EXPECT_EQ(device.ParsePathText(text(256), aby, MAX_PATH_TEXT_BYTES, &bOk), 128);
    EXPECT_TRUE(bOk);
    // The buffer has 8 spare bytes, yet 257 bytes are refused, so the limit lies in the parser and
    // not in the buffer. The check on the byte at MAX_PATH_TEXT_BYTES proves that nothing is
    // written there.
    device.ParsePathText(text(257), aby, MAX_PATH_TEXT_BYTES + 8, &bOk);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(aby[MAX_PATH_TEXT_BYTES], 0x11);
    // ParseHexText counts bytes and stops at 255, one below the path limit: 256 bytes are refused
    // although the buffer would hold them.
    EXPECT_EQ(device.ParseHexText(text(255), aby, sizeof aby, &bOk), 255);
    EXPECT_TRUE(bOk);
    device.ParseHexText(text(256), aby, sizeof aby, &bOk);
    EXPECT_FALSE(bOk);
    // A small buffer is never written past.
    BYTE abySmall[3] = {};
    // Four bytes for a three-byte buffer give -1 and no partial fill.
    EXPECT_EQ(ParseHexBytes("01 02 03 04", abySmall, sizeof abySmall), -1);
}

// The channel has an address but the driver was never put online. Every wrapper must fail with the
// one offline box and the same text logged at level 0.
TEST_F(COnlineTest, OfflineEveryWrapperRefusesWithOneBox)
{
    OpenChannel({10, 77, 0, 2});
    CDriverAccess& driver = GetDriverAccess();
    ASSERT_FALSE(driver.IsOnline());
    const BYTE abyAddress[4] = {10, 77, 0, 2};
    BYTE byDevice = 0;
    BYTE aby[16] = {};
    WORD wLength = 0;
    DWORD dw = 0;
    DWORD dwStatus = 0;
    DWORD dwExt = 0;
    ST_NETWORK_STATION station{};

    struct
    {
        const char* pszName;
        std::function<BOOL(DWORD*)> call;
        // Marks the wrappers that take a status out-parameter. Those must set STATUS_OFFLINE.
        // DynDeviceFree and NetWorkStartDetection take none, and dwStatus must stay 0.
        bool bStatus;
    } wrappers[] = {
        {"CheckOnline", [&](DWORD* p) { return driver.CheckOnline(p); }, true},
        {"DynDeviceHold", [&](DWORD* p) { return driver.DynDeviceHold(&byDevice, abyAddress, p); }, true},
        {"DynDeviceFree", [&](DWORD*) { return driver.DynDeviceFree(1); }, false},
        {"DynDeviceSendReceive",
         [&](DWORD* p) { return driver.DynDeviceSendReceive(1, 0, 2, aby, &wLength, aby, p, &dwExt); }, true},
        {"IcmpDiagPing", [&](DWORD* p) { return driver.IcmpDiagPing(0x0200040A, &dw, aby, aby, p); }, true},
        {"NetWorkStartDetection", [&](DWORD*) { return driver.NetWorkStartDetection(); }, false},
        {"NetWorkGetStation",
         [&](DWORD* p) {
             WORD w = sizeof station;
             return driver.NetWorkGetStation(&w, &station, p);
         },
         true},
        {"DynDeviceDownloadFtp", [&](DWORD* p) { return driver.DynDeviceDownloadFtp(p); }, true},
    };
    for (const auto& w : wrappers) {
        // The boxes, the log and the status are reset for each wrapper, so every check sees
        // exactly one refusal.
        m_boxes.clear();
        m_output.m_messages.clear();
        dwStatus = 0;
        EXPECT_FALSE(w.call(&dwStatus)) << w.pszName;
        EXPECT_EQ(m_boxes, std::vector<std::string>{kOffline}) << w.pszName;
        EXPECT_TRUE(Logged(kOffline + "\n", 0)) << w.pszName;
        EXPECT_EQ(dwStatus, w.bStatus ? STATUS_OFFLINE : 0u) << w.pszName;
    }
}

// GoOffline while already offline succeeds and logs nothing. GoOnline logs "Configuration online."
// at level 2 and shows no box.
TEST_F(COnlineTest, GoesOnlineAndOfflineThroughTheDriver)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    CDriverAccess& driver = GetDriverAccess();
    EXPECT_TRUE(driver.GoOffline());
    EXPECT_TRUE(m_output.m_messages.empty());

    ASSERT_TRUE(driver.GoOnline());
    EXPECT_TRUE(driver.IsOnline());
    EXPECT_TRUE(Logged("Configuration online.", 2));
    EXPECT_TRUE(m_boxes.empty());
    // Again while the stack runs: the driver answers at once, the line is written again.
    EXPECT_TRUE(driver.GoOnline());
    EXPECT_EQ(std::count(m_output.m_messages.begin(), m_output.m_messages.end(),
                         std::make_pair(std::string("Configuration online."), 2)),
              2);

    // The first GoOffline logs the offline line. After the log is cleared, a second GoOffline must
    // add nothing.
    ASSERT_TRUE(driver.GoOffline());
    EXPECT_FALSE(driver.IsOnline());
    EXPECT_TRUE(Logged("Configuration offline.", 2));
    m_output.m_messages.clear();
    EXPECT_TRUE(driver.GoOffline());
    EXPECT_TRUE(m_output.m_messages.empty());
}

TEST_F(COnlineTest, PortTakenKeepsThePluginOffline)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    // A listener on 44818, the stack's port, on any address of the isolated namespace makes
    // Interface_Init fail with 66. GoOnline must then report that failure and stay offline.
    const int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    ASSERT_EQ(::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(iFd, 1), 0);

    const std::string strText = "Error. The function \"Interface_Init\" returns 66. Please verify that the local "
                                "network interface is not already used by another application.";
    EXPECT_FALSE(GetDriverAccess().GoOnline());
    ::close(iFd);
    EXPECT_FALSE(GetDriverAccess().IsOnline());
    EXPECT_EQ(m_boxes, std::vector<std::string>{strText});
    EXPECT_TRUE(Logged(strText + "\n", 0));
    EXPECT_FALSE(Logged("Configuration online.", 2));
}

// A start that times out says why: another holder of the stack's mutex keeps it, or, with nobody holding
// it, the PC may be too busy. The start's wait is shortened (the shipped 5000 ms is held here): a held stack
// times out whatever the bound; the longer one leaves the thread that removes the holder's file time to run.
TEST_F(COnlineTest, StartThatTimesOutSaysWhyLeavesNothingRunningAndCanBeTriedAgain)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    const std::string strHeldEn =
        "Error. The EtherNet/IP stack did not start within 200 ms (the function \"Interface_Init\" returns 66): "
        "another program of yours holds it (another Tarvic online, or a tool that uses the network driver). The "
        "configuration stays offline; put that program offline or close it, then try Go Online again.";
    const std::string strHeldFr =
        "Erreur. La pile EtherNet/IP n'a pas démarré en 200 ms (la fonction \"Interface_Init\" retourne 66) : un "
        "autre de vos programmes la détient (un autre Tarvic en ligne, ou un outil qui utilise le pilote réseau). La "
        "configuration reste hors ligne ; mettez ce programme hors ligne ou fermez-le, puis réessayez Passer en "
        "ligne.";
    const std::string strBusyEn =
        "Error. The EtherNet/IP stack did not start within 2000 ms (the function \"Interface_Init\" returns 66): "
        "the PC may be too busy. The configuration stays offline; try Go Online again.";
    const std::string strBusyFr =
        "Erreur. La pile EtherNet/IP n'a pas démarré en 2000 ms (la fonction \"Interface_Init\" retourne 66) : le "
        "PC est peut-être trop occupé. La configuration reste hors ligne ; réessayez Passer en ligne.";
    const struct
    {
        EN_LANGUAGE enLanguage;
        bool bHeld; // the holder still holds the stack's mutex when the start has timed out
        DWORD dwWaitMs;
        std::string strText;
    } cases[] = {
        {LANGUAGE_ENGLISH, true, 200, strHeldEn},
        {LANGUAGE_FRENCH, true, 200, strHeldFr},
        {LANGUAGE_ENGLISH, false, 2000, strBusyEn},
        {LANGUAGE_FRENCH, false, 2000, strBusyFr},
    };
    EXPECT_EQ(SetDriverStartWaitMs(5000), 5000u);
    // The language is saved here and restored after the loop, so later tests see the resource
    // language they started with.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strText);
        SetResourceLanguage(c.enLanguage);
        m_boxes.clear();
        m_output.m_messages.clear();
        {
            // Nobody holds the stack once the start timed out, yet its scanner was kept from its first
            // pass all the same (as on a PC too busy to run it): once the scanner opened the holder's lock
            // file, the file goes, and a later look at the stack's mutex finds a free one. The holder's
            // file is a new one, so that what an earlier start left open on the old one reads as deleted.
            std::error_code ec;
            if (!c.bHeld)
                std::filesystem::remove(CNamedMutex(NETHRA_STACK_MUTEX).Path(), ec);
            // Another holder of the stack's mutex: the scanner's first pass never comes in time.
            CNamedMutex holder(NETHRA_STACK_MUTEX);
            ASSERT_TRUE(holder.IsValid());
            ASSERT_EQ(holder.Lock(INFINITE), WAIT_OBJECT_0);
            // The path is made canonical because OpenCount compares it, as text, with the targets
            // of /proc/self/fd.
            const std::filesystem::path lockFile = std::filesystem::canonical(holder.Path());
            // Lets the remover give up once GoOnline has returned, even if no second descriptor
            // ever opened the file.
            std::atomic<bool> bReturned{false};
            std::thread remover;
            if (!c.bHeld) {
                remover = std::thread([&] {
                    // The holder's own descriptor counts as one, so a count of 2 means another
                    // descriptor has opened the same file.
                    while (OpenCount(lockFile) < 2 && !bReturned.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    std::error_code ecRemove;
                    std::filesystem::remove(lockFile, ecRemove);
                });
            }
            // The case's shorter bound is set for this one start only, then put back to 5000 ms at
            // once, so the retry below runs with 5000 ms.
            SetDriverStartWaitMs(c.dwWaitMs);
            EXPECT_FALSE(GetDriverAccess().GoOnline());
            SetDriverStartWaitMs(5000);
            // bReturned is set before the join so that a remover still waiting ends its loop. The
            // holder unlocks only after the remover is done, so the start never sees a free mutex
            // while the case is meant to hold it.
            bReturned = true;
            if (remover.joinable())
                remover.join();
            holder.Unlock();
        }
        // These checks run after the block has closed, when the holder no longer exists.
        EXPECT_FALSE(GetDriverAccess().IsOnline());
        EXPECT_EQ(m_boxes, std::vector<std::string>{c.strText});
        EXPECT_TRUE(Logged(c.strText + "\n", 0));
        // Nothing of the start runs: the stack's port is free.
        const int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR keeps lingering connections on the port from failing the bind, so a failed
        // bind means a listener of the start still holds 44818.
        const int iOn = 1;
        ::setsockopt(iFd, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof iOn);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(44818);
        EXPECT_EQ(::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        ::close(iFd);
        // Tried again, it goes online.
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        // Each case ends offline so that the next case's start begins from the same state.
        ASSERT_TRUE(GetDriverAccess().GoOffline());
    }
    SetResourceLanguage(enPrevious);
}

// A fake device behind the driver; the stack itself runs in the test's namespace.
class COnlineRequestTest : public COnlineTest
{
protected:
    // Each request test runs online in its own namespace against device id 1. The fake records
    // every request sent and answers from its queued replies.
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_device.SetDeviceId(1);
    }
    CFakeDevice m_fake;
    COnlineEdsDevice m_device;
    DWORD m_dwStatus = 0;
};

TEST_F(COnlineRequestTest, RequestsAreBuiltFromTheirTexts)
{
    BYTE aby[32] = {};
    // The path "20 01 24 01 30" has an odd byte that does not make a word, so the first recorded
    // request carries only two words: 0E 02 20 01 24 01.
    EXPECT_TRUE(m_device.SendRequest(0, "20 01 24 01 30", "", 0x0E, aby, sizeof aby, &m_dwStatus));
    EXPECT_TRUE(m_device.SendRequest(0, "20 01 24 01", "AA BB CC", 0x10, aby, sizeof aby, &m_dwStatus));
    EXPECT_TRUE(m_device.SendRoutedRequest(3, 1, 1, 0x01, aby, sizeof aby, &m_dwStatus));
    // The class, instance and attribute numbers give the segments 20 F5, 24 01 and 30 06, and
    // GetPathText shows them as text.
    m_device.SetAttributePath(0xF5, 1, 6);
    EXPECT_EQ(m_device.GetPathText(), "20 F5 24 01 30 06");
    ASSERT_EQ(m_fake.m_requests.size(), 3u);
    EXPECT_EQ(m_fake.m_requests[0], Hex("0E 02 20 01 24 01"));
    EXPECT_EQ(m_fake.m_requests[1], Hex("10 02 20 01 24 01 AA BB CC"));
    // The routed request is wrapped in service 0x52 to the path 20 06 24 01. The inner request 01
    // 02 20 01 24 01 sits inside, and the route 01 03 comes last.
    EXPECT_EQ(m_fake.m_requests[2], Hex("52 02 20 06 24 01 06 9A 06 00 01 02 20 01 24 01 01 00 01 03"));
}

TEST_F(COnlineRequestTest, RequestsUpTo511BytesAreSentLongerOnesRefused)
{
    std::string strPath;
    // 128 repetitions of "20 01" make 256 path bytes, 128 words.
    for (int i = 0; i < 128; ++i)
        strPath += "20 01 ";
    auto data = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "00 ";
        return CString(s.c_str());
    };
    // 2 + 256 + 253 = 511.
    EXPECT_TRUE(m_device.SendRequest(0, strPath.c_str(), data(253), 0x10, nullptr, 0, &m_dwStatus));
    EXPECT_EQ(m_dwStatus, 0u);
    ASSERT_EQ(m_fake.m_requests.size(), 1u);
    EXPECT_EQ(m_fake.m_requests[0].size(), 511u);
    // One more data byte makes 512 and is refused with STATUS_BAD_ARGUMENT. So are a 129-word
    // path, a non-hex path and a lone data digit. None of them reaches the fake, as the final
    // count of 1 shows.
    m_device.SendRequest(0, strPath.c_str(), data(254), 0x10, nullptr, 0, &m_dwStatus);
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    m_device.SendRequest(0, (strPath + "20 01").c_str(), "", 0x10, nullptr, 0, &m_dwStatus);
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    m_device.SendRequest(0, "20 0G", "", 0x10, nullptr, 0, &m_dwStatus);
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    m_device.SendRequest(0, "20 01", "0", 0x10, nullptr, 0, &m_dwStatus);
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    EXPECT_EQ(m_fake.m_requests.size(), 1u);
}

TEST_F(COnlineRequestTest, RepliesGiveTheirStatusesAndData)
{
    // A reply is read as: service byte, reserved byte, general status, additional-status word
    // count, those words, then data. "8E 00 00 01 FF FF 41 42" skips one word and gives the data
    // "AB".
    struct
    {
        const char* pszName;
        Bytes reply;
        BOOL bResult;
        DWORD dwStatus;
        DWORD dwCip;
        std::string strData;
    } cases[] = {
        {"general status 0x05", Hex("8E 00 05 00"), FALSE, 0, 5, ""},
        {"bare header", Hex("8E 00 00 00"), TRUE, 0, 0, ""},
        {"data", Hex("8E 00 00 00 41 42 43"), TRUE, 0, 0, "ABC"},
        {"one additional word", Hex("8E 00 00 01 FF FF 41 42"), TRUE, 0, 0, "AB"},
        {"empty reply", Bytes{}, TRUE, STATUS_EMPTY_REPLY, 0, ""},
        {"cut header", Hex("8E 00"), TRUE, STATUS_EMPTY_REPLY, 0, ""},
        {"additional status past the end", Hex("8E 00 00 02 FF FF"), TRUE, STATUS_EMPTY_REPLY, 0, ""},
        {"more data than the buffer", Concat(Hex("8E 00 00 00"), std::string(40, 'x')), TRUE, 0, 0,
         std::string(8, 'x')},
    };
    for (const auto& c : cases) {
        m_fake.m_requests.clear();
        m_fake.m_replies = {c.reply};
        // The buffer of 9 with only 8 offered keeps a final zero, so std::string(sz) ends even
        // when 40 bytes of data are cut to 8.
        char sz[9] = {};
        // 99 is preset so that a status the call left unset would show.
        m_dwStatus = 99;
        EXPECT_EQ(m_device.SendRequest(0, "20 01 24 01 30 07", "", 0x0E, sz, 8, &m_dwStatus), c.bResult) << c.pszName;
        EXPECT_EQ(m_dwStatus, c.dwStatus) << c.pszName;
        EXPECT_EQ(m_device.GetStatus(), c.dwCip) << c.pszName;
        EXPECT_EQ(std::string(sz), c.strData) << c.pszName;
    }
    // A transport status from the fake is passed through in m_dwStatus, while the call itself
    // still returns TRUE.
    m_fake.m_dwStatus = STAT_TIMEOUT;
    EXPECT_TRUE(m_device.SendRequest(0, "20 01 24 01", "", 0x01, nullptr, 0, &m_dwStatus));
    EXPECT_EQ(m_dwStatus, STAT_TIMEOUT);
}

TEST_F(COnlineRequestTest, HostNameReplyFillsTheRecordOnlyWhenItFits)
{
    struct
    {
        const char* pszName;
        Bytes reply;
        std::string strHost;
    } cases[] = {
        {"eleven characters", Concat(Hex("8E 00 00 00 0B 00"), "adapter-one"), "adapter-one"},
        {"length 65", Concat(Hex("8E 00 00 00 41 00"), std::string(65, 'h')), "before"},
        {"length past the reply", Concat(Hex("8E 00 00 00 0C 00"), "adapter-one"), "before"},
        {"no length", Hex("8E 00 00 00 0B"), "before"},
    };
    for (const auto& c : cases) {
        m_fake.m_replies = {c.reply};
        ST_TCPIP_OBJECT object{};
        // The record is preset to "before" with length 6 so that a refused reply shows as
        // unchanged.
        std::strcpy(object.szHostName, "before");
        object.wHostNameLength = 6;
        EXPECT_TRUE(m_device.SendRequest(0, "20 F5 24 01 30 06", "", 0x0E, &object, sizeof object, &m_dwStatus));
        EXPECT_EQ(std::string(object.szHostName, object.wHostNameLength), c.strHost) << c.pszName;
    }
    // Get_Attributes_All fills the record field by field and stops at what does not fit.
    Bytes all = Hex("8E 00 00 00 01 00 00 00 14 00 00 00 00 00 00 00 02 00 20 F6 24 01"
                    "0A 4D 00 02 FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00"
                    "03 00 6C 61 62 00 08 00 61 64 61 70 74 65 72 31");
    m_fake.m_replies = {all};
    ST_TCPIP_OBJECT object{};
    EXPECT_TRUE(m_device.SendRequest(0, "20 F5 24 01", "", 0x01, &object, sizeof object, &m_dwStatus));
    EXPECT_EQ(object.dwConfigCapability, 0x14u);
    EXPECT_EQ(object.wPhysLinkPathSize, 4);
    EXPECT_EQ(Bytes(object.abyIpAddress, object.abyIpAddress + 4), Hex("0A 4D 00 02"));
    EXPECT_EQ(std::string(object.szDomainName, object.wDomainNameLength), "lab");
    EXPECT_EQ(std::string(object.szHostName, object.wHostNameLength), "adapter1");
    // Every prefix of the full reply is tried. However it is cut, the lengths must stay within 64
    // and 48, so a cut reply never leaves a length larger than its name.
    for (size_t n = 0; n < all.size(); ++n) {
        m_fake.m_replies = {Bytes(all.begin(), all.begin() + static_cast<long>(n))};
        ST_TCPIP_OBJECT cut{};
        m_device.SendRequest(0, "20 F5 24 01", "", 0x01, &cut, sizeof cut, &m_dwStatus);
        EXPECT_LE(cut.wHostNameLength, 64);
        EXPECT_LE(cut.wDomainNameLength, 48);
    }
}

TEST_F(COnlineRequestTest, UnconnectedSendWrapsPadsAndChecksItsReply)
{
    const BYTE abyManager[] = {0x20, 0x06, 0x24, 0x01};
    const BYTE abyIdentity[] = {0x20, 0x01, 0x24, 0x01, 0x30, 0x07};
    const ST_EM_REQUEST wrapper{0x52, 2, abyManager};
    const ST_EM_REQUEST request{0x0E, 3, abyIdentity};
    const BYTE abyRoute[] = {0x01, 0x03};
    const BYTE abyData[] = {0xAA, 0xBB, 0xCC};
    BYTE abyReply[8] = {};
    WORD wLength = 0;
    DWORD dwExt = 0;
    // 77 is preset so the check that the general status became 0 proves it was written.
    DWORD dwGeneral = 77;
    BYTE abyAdditional[4] = {};
    auto send = [&](DWORD dwTimeout, const ST_EM_REQUEST* pWrapper) {
        return EmUnconnectedSendReceive(0x0A4D0002, &request, pWrapper, dwTimeout, 1, abyRoute, abyData, 3, abyReply,
                                        sizeof abyReply, &wLength, &m_dwStatus, &dwExt, &dwGeneral, abyAdditional);
    };
    // The 14 data bytes are cut to the 8-byte buffer, and wLength reports 8.
    m_fake.m_replies = {Hex("8E 00 00 00 01 02 03 04 05 06 07 08 09 0A")};
    EXPECT_TRUE(send(5000, &wrapper));
    ASSERT_EQ(m_fake.m_requests.size(), 1u);
    // Tick 5, 156 ticks; the embedded length 11 does not count the pad.
    EXPECT_EQ(m_fake.m_requests[0], Hex("52 02 20 06 24 01 05 9C 0B 00 0E 03 20 01 24 01 30 07 AA BB CC 00 01 00 01 03"));
    EXPECT_EQ(wLength, 8);
    EXPECT_EQ(Bytes(abyReply, abyReply + 8), Hex("01 02 03 04 05 06 07 08"));
    EXPECT_TRUE(send(5000, nullptr));
    // Sent directly, the data go as they are: no pad.
    EXPECT_EQ(m_fake.m_requests[1], Hex("0E 03 20 01 24 01 30 07 AA BB CC 01 00 01 03"));

    // General status 0 with one additional word still fails. The word 0x1234 is copied out in wire
    // order, and no data length is reported.
    m_fake.m_replies = {Hex("8E 00 00 01 34 12")};
    EXPECT_FALSE(send(5000, &wrapper));
    EXPECT_EQ(dwGeneral, 0u);
    EXPECT_EQ(Bytes(abyAdditional, abyAdditional + 2), Hex("34 12"));
    EXPECT_EQ(wLength, 0);

    // A cut header, a word count past the end and an empty reply each give STATUS_EMPTY_REPLY and
    // a length of 0.
    for (const Bytes& bad : {Hex("8E 00 00"), Hex("8E 00 00 02 34 12"), Bytes{}}) {
        m_fake.m_replies = {bad};
        m_dwStatus = 0;
        EXPECT_FALSE(send(5000, &wrapper));
        EXPECT_EQ(m_dwStatus, STATUS_EMPTY_REPLY);
        EXPECT_EQ(wLength, 0);
    }
    const size_t nSent = m_fake.m_requests.size();
    // A timeout of this size and a zero address are both refused with STATUS_BAD_ARGUMENT before
    // anything is sent. The unchanged request count proves it.
    EXPECT_FALSE(send(16711680, &wrapper));
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    EXPECT_FALSE(EmUnconnectedSendReceive(0, &request, &wrapper, 5000, 1, abyRoute, abyData, 3, abyReply,
                                          sizeof abyReply, &wLength, &m_dwStatus, &dwExt, &dwGeneral, abyAdditional));
    EXPECT_EQ(m_dwStatus, STATUS_BAD_ARGUMENT);
    EXPECT_EQ(m_fake.m_requests.size(), nSent);
}
