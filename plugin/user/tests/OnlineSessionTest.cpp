// Device sessions: what each request kind sends, the two statuses, and the
// driver slots the sessions hold (the driver runs in the test's namespace).
#include "OnlineTestSupport.h"

#include "user/OnlineDevice.h"

// Fixture for the session tests. Setup stops the test when it cannot isolate the network or bring
// the driver online, so the test bodies never run against a real network or an offline driver.
class COnlineSessionTest : public COnlineTest
{
protected:
    // The order matters. The base setup runs first, then Isolate, then GoOnline, so the driver
    // starts after the test has moved into its own namespace. A failed ASSERT here makes gtest
    // skip the test body.
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
    }
    // Module address bytes shared by the tests. Tests copy them into a DWORD with memcpy, so the
    // bytes sit in memory as 10, 77, 0, 2 whatever the host byte order.
    const BYTE m_abyAddress[4] = {10, 77, 0, 2};
};

TEST_F(COnlineSessionTest, EachKindSendsItsRequest)
{
    // Constructed before the sessions and destroyed after them, so every request in this test
    // reaches the scripted device. Its destructor puts the previous driver hooks back.
    CFakeDevice fake;
    COnlineDevice direct;
    COnlineDevice routed;
    CByteArray arr;
    arr.SetSize(4);
    std::memcpy(arr.GetData(), m_abyAddress, 4);
    // The same address reaches Open in two forms: a byte array here and a DWORD for the routed
    // session. The two sessions also differ in Open's last argument, and the expected requests
    // differ accordingly.
    ASSERT_TRUE(direct.Open(arr, TRUE));
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, m_abyAddress, 4);
    ASSERT_TRUE(routed.Open(dwAddress, FALSE));
    BYTE aby[64] = {};
    // Passed as the data pointer with a length of 0 in the chassis size case. The expected request
    // ends with the same two bytes as this text.
    CString strSize = "05 00";
    struct
    {
        const char* pszName;
        std::function<BOOL()> send;
        const char* pszRequest; // "" nothing sent
    } cases[] = {
        {"identity reset", [&] { return direct.SendObjectRequest(KIND_IDENTITY_RESET, 1, 0, aby, sizeof aby); },
         "05 02 20 01 24 01"},
        {"identity", [&] { return direct.SendObjectRequest(KIND_IDENTITY_GET_ALL, 1, 0, aby, sizeof aby); },
         "01 02 20 01 24 01"},
        {"chassis size set", [&] { return routed.SendObjectRequest(KIND_CHASSIS_SIZE_SET, 9, 4, &strSize, 0); },
         "10 04 21 00 00 03 24 01 30 01 05 00"},
        {"chassis size read on a routed session goes to the device",
         [&] { return routed.SendObjectRequest(KIND_CHASSIS_SIZE_GET, 9, 4, aby, sizeof aby); },
         "0E 04 21 00 00 03 24 01 30 01"},
        {"routed identity", [&] { return routed.SendObjectRequest(KIND_IDENTITY_GET_ALL, 1, 4, aby, sizeof aby); },
         "52 02 20 06 24 01 06 9A 06 00 01 02 20 01 24 01 01 00 01 04"},
        {"routed ethernet link", [&] { return routed.SendObjectRequest(0x00F60001, 1, 2, aby, sizeof aby); },
         "52 02 20 06 24 01 06 9A 06 00 01 02 20 F6 24 01 01 00 01 02"},
        {"attribute", [&] { return direct.SendAttributeRequest(KIND_TCPIP_GET_SINGLE, 1, 6, aby, sizeof aby); },
         "0E 03 20 F5 24 01 30 06"},
        {"free request", [&] { return direct.SendRequest("20 04 24 65 30 03", 0x10, "01 02", aby, sizeof aby); },
         "10 03 20 04 24 65 30 03 01 02"},
        {"unknown class", [&] { return direct.SendObjectRequest(0x00040001, 1, 0, aby, sizeof aby); }, ""},
    };
    // The request log is cleared before each case, so only that call's requests are compared. An
    // empty expected text means the call must still succeed while sending nothing, as for the
    // unknown class.
    for (const auto& c : cases) {
        fake.m_requests.clear();
        EXPECT_TRUE(c.send()) << c.pszName;
        if (*c.pszRequest == '\0')
            EXPECT_TRUE(fake.m_requests.empty()) << c.pszName;
        else
            EXPECT_EQ(fake.m_requests, std::vector<Bytes>{Hex(c.pszRequest)}) << c.pszName;
    }
}

TEST_F(COnlineSessionTest, StatusesOfTheLastRequest)
{
    CFakeDevice fake;
    COnlineDevice session;
    session.Open(CByteArray(), TRUE);
    BYTE aby[16] = {};
    // The script holds one reply. The attribute request succeeds with GetStatus 0 and GetEipStatus
    // 0x14 taken from the reply. The next request gets the same reply again, because Answer picks
    // index min(2, 1) - 1 = 0, and the object request then fails.
    fake.m_replies = {Hex("8E 00 14 00")};
    EXPECT_TRUE(session.SendAttributeRequest(KIND_TCPIP_GET_SINGLE, 1, 9, aby, sizeof aby));
    EXPECT_EQ(session.GetStatus(), 0u);
    EXPECT_EQ(session.GetEipStatus(), 0x14u);
    EXPECT_FALSE(session.SendObjectRequest(KIND_IDENTITY_GET_ALL, 1, 0, aby, sizeof aby));
    // m_requests is not cleared, so this is request 3. min(3, 1) - 1 = 0 picks the new single
    // reply. The fifth reply byte ends up in aby[0], and the EIP status returns to 0.
    fake.m_replies = {Hex("81 00 00 00 2F 00")};
    EXPECT_TRUE(session.SendObjectRequest(KIND_IDENTITY_GET_ALL, 1, 0, aby, sizeof aby));
    EXPECT_EQ(session.GetEipStatus(), 0u);
    EXPECT_EQ(aby[0], 0x2F);
    // With a nonzero status set, Answer stores it and returns 0 without filling a reply. The
    // session then reports that status and clears its EIP status.
    fake.m_dwStatus = STAT_TIMEOUT;
    EXPECT_FALSE(session.SendRequest("20 01 24 01", 0x01, "", aby, sizeof aby));
    EXPECT_EQ(session.GetStatus(), STAT_TIMEOUT);
    EXPECT_EQ(session.GetEipStatus(), 0u);
}

TEST_F(COnlineSessionTest, SessionsHoldADriverSlotEachWhileOpen)
{
    COnlineDevice first;
    COnlineDevice second;
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, m_abyAddress, 4);
    first.Open(dwAddress, TRUE);
    // Id of the driver slot the first session holds. It is compared after the second Open, which
    // must keep the slot rather than take a new one.
    const BYTE byHeld = first.GetDeviceId();
    first.Open(0x0300040A, TRUE); // again: the held device is kept
    EXPECT_EQ(first.GetDeviceId(), byHeld);
    // A second session at the same address still gets its own nonzero slot.
    second.Open(dwAddress, TRUE);
    EXPECT_NE(first.GetDeviceId(), 0);
    EXPECT_NE(second.GetDeviceId(), 0);
    EXPECT_NE(first.GetDeviceId(), second.GetDeviceId());
    const BYTE byFirst = first.GetDeviceId();
    // Closing twice must be harmless, and m_boxes stays empty.
    first.Close();
    first.Close();
    EXPECT_TRUE(m_boxes.empty());
    {
        // third is destroyed at the end of this block, and fourth then gets the same slot. So
        // destruction frees a slot just as Close does.
        COnlineDevice third;
        third.Open(dwAddress, TRUE);
        EXPECT_EQ(third.GetDeviceId(), byFirst); // the freed slot is taken again
    }
    COnlineDevice fourth;
    fourth.Open(dwAddress, TRUE);
    EXPECT_EQ(fourth.GetDeviceId(), byFirst);
    EXPECT_TRUE(m_boxes.empty());
}

// Uses the plain COnlineTest fixture, so the driver is never brought online. Open fails and leaves
// id 0, and requests fail with STATUS_OFFLINE.
TEST_F(COnlineTest, SessionOpenedOfflineFailsItsRequestsWithTheOfflineStatus)
{
    COnlineDevice session;
    EXPECT_FALSE(session.Open(CByteArray(), TRUE));
    EXPECT_EQ(session.GetDeviceId(), 0);
    BYTE aby[8] = {};
    EXPECT_FALSE(session.SendRequest("20 01 24 01", 0x01, "", aby, sizeof aby));
    EXPECT_EQ(session.GetStatus(), STATUS_OFFLINE);
    // Cleared here so that only what Close produces is checked afterwards.
    m_boxes.clear();
    session.Close();
    EXPECT_TRUE(m_boxes.empty()); // nothing was held, so nothing is freed
}

TEST_F(COnlineSessionTest, AFailedHoldNeverFreesAnotherSessionsSlot)
{
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, m_abyAddress, 4);
    COnlineDevice first;
    ASSERT_TRUE(first.Open(dwAddress, TRUE));
    const BYTE bySlot = first.GetDeviceId();
    // first is closed so its slot is free, and second then takes exactly that slot.
    first.Close();
    COnlineDevice second;
    ASSERT_TRUE(second.Open(dwAddress, TRUE));
    ASSERT_EQ(second.GetDeviceId(), bySlot); // the slot the first session had
    // Address 0: the driver refuses the hold; the session stays closed and frees nothing.
    EXPECT_FALSE(first.Open(0u, TRUE));
    // After the refused hold, first holds nothing, even though it once had the slot that second
    // now holds.
    EXPECT_EQ(first.GetDeviceId(), 0);
    // This Close must not release bySlot. The check on third shows the slot is still taken by
    // second.
    first.Close();
    COnlineDevice third;
    ASSERT_TRUE(third.Open(dwAddress, TRUE));
    EXPECT_NE(third.GetDeviceId(), bySlot); // still held by the second session
}
