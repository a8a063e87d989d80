// Explicit messages at the network's pace: two threads send back to back to the test responder
// across the namespace pair, alone and with a second process running the driver on the same stack
// mutex. Every call gets its own reply, and none waits for the stack's tick: the stack runs with a
// tick, and an idle wait of the scanner, that never end during the test, so a call that needed
// either would never get its reply. What the calls take is measured by ExplicitBench.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nethra/Nethra.h>

#include "Driver.h"
#include "NetLab.h"
#include "SecondDriver.h"
#include "stack/StackScanner.h"

using namespace nethra::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Longer than the test: the stack's tick and the scanner's idle wait never end while it runs.
constexpr std::uint32_t kNoTickUs = 3600u * 1000 * 1000;
constexpr std::int64_t kNoIdleEndUs = 3600ll * 1000 * 1000;

// Get_Attribute_Single of Identity instance 1, attribute n: each answer differs.
Bytes GetIdentityAttribute(std::uint8_t byAttribute)
{
    return {0x0E, 0x03, 0x20, 0x01, 0x24, 0x01, 0x30, byAttribute};
}

bool Call(BYTE bySlot, DWORD dwKind, const Bytes& vecRequest, Bytes& vecReply, DWORD& dwStatus)
{
    BYTE abyReply[512];
    WORD wReply = 0;
    DWORD dwExt = 0;
    const bool bOk = DynDevice_SendReceive(bySlot, dwKind, static_cast<WORD>(vecRequest.size()), vecRequest.data(),
                                           &wReply, abyReply, &dwStatus, &dwExt) == 1;
    vecReply.assign(abyReply, abyReply + (bOk ? wReply : 0));
    return bOk;
}

struct ST_CALLER_RESULT {
    int nCalls = 0;
    int nFailed = 0;
    int nWrongReply = 0;
    std::string strFirstFault;
};

class ExplicitPaceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "the namespace pair could not be made (needs root)";
        ASSERT_TRUE(m_pLab->StartResponder());
        if (GetParam()) {
            ASSERT_TRUE(m_second.Start()) << "the second driver did not start:\n" << m_second.Log();
        }
        eip::CStackScanner::SetPace(kNoTickUs, kNoIdleEndUs);
        DWORD dwStatus = 1;
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        Interface_Exit(&dwStatus);
        eip::CStackScanner::SetPace(0, 0);
        m_second.Stop();
        m_pLab.reset();
    }

    std::unique_ptr<CNetLab> m_pLab;
    CSecondDriver m_second;
};

} // namespace

TEST_P(ExplicitPaceTest, BackToBackCallsFromTwoThreadsNeverWaitForTheTick)
{
    constexpr int kCallsPerThread = 500;
    // The answer of every attribute, once (this also opens the link).
    BYTE byFirst = 0;
    DWORD dwStatus = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &byFirst, &dwStatus), 1u);
    std::map<std::uint8_t, Bytes> mapExpected;
    for (std::uint8_t by = 1; by <= 7; ++by) {
        ASSERT_TRUE(Call(byFirst, 0, GetIdentityAttribute(by), mapExpected[by], dwStatus)) << dwStatus;
        ASSERT_GE(mapExpected[by].size(), 4u);
        ASSERT_EQ(mapExpected[by][0], 0x8E);
    }
    ASSERT_EQ(DynDevice_Free(byFirst, &dwStatus), 1u);

    std::vector<ST_CALLER_RESULT> vecResults(2);
    auto caller = [&](int iCaller) {
        ST_CALLER_RESULT& r = vecResults[static_cast<std::size_t>(iCaller)];
        BYTE bySlot = 0;
        DWORD dwSt = 0;
        if (!DynDevice_Hold(kPeerIp, &bySlot, &dwSt)) {
            r.strFirstFault = "hold failed: " + std::to_string(dwSt);
            return;
        }
        Bytes vecReply;
        for (int i = 0; i < kCallsPerThread; ++i) {
            // The two callers walk the attributes in opposite orders, and alternate the kinds
            // (the first of each kind opens the link, then the connection).
            const auto byAttribute = static_cast<std::uint8_t>(iCaller == 0 ? 1 + i % 7 : 7 - i % 7);
            const DWORD dwKind = static_cast<DWORD>((i + iCaller) % 2);
            const bool bOk = Call(bySlot, dwKind, GetIdentityAttribute(byAttribute), vecReply, dwSt);
            ++r.nCalls;
            if (!bOk) {
                // A call that waits for a tick that never comes times out: one is enough.
                ++r.nFailed;
                r.strFirstFault = "call " + std::to_string(i) + " failed: status " + std::to_string(dwSt);
                break;
            }
            if (vecReply != mapExpected[byAttribute]) {
                ++r.nWrongReply;
                if (r.strFirstFault.empty())
                    r.strFirstFault = "call " + std::to_string(i) + " got another request's reply";
            }
        }
        DynDevice_Free(bySlot, &dwSt);
    };
    std::thread first(caller, 0), second(caller, 1);
    first.join();
    second.join();

    for (const ST_CALLER_RESULT& r : vecResults) {
        EXPECT_EQ(r.nCalls, kCallsPerThread) << r.strFirstFault;
        EXPECT_EQ(r.nFailed, 0) << r.strFirstFault;
        EXPECT_EQ(r.nWrongReply, 0) << r.strFirstFault;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExplicitPaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithASecondDriverProcess" : "Alone";
                         });
