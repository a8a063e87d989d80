// Explicit messages at the network's pace: two threads send back to back to the test responder
// across the namespace pair, alone and with a second process running the driver on the same stack
// mutex. Every call gets its own reply, and none waits longer than two ticks of the stack, apart
// from the time its threads (and the responder's) were kept from a processor by a loaded machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nethra/Nethra.h>

#include "Driver.h"
#include "NetLab.h"
#include "SecondDriver.h"

using namespace nethra::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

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
    std::vector<std::pair<Clock::time_point, Clock::time_point>> vecCalls;
    std::string strFirstFault;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Watches what the driver does not control while the callers run: the time that the threads of
// this process and of its children (the responder, a second driver) spent ready to run but not
// running. On a loaded machine that time is added to any call; it is not the driver's wait.
class CStallWatch {
public:
    CStallWatch()
    {
        m_vecPids.push_back(::getpid());
        const std::string strParent = std::to_string(::getpid());
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc", ec)) {
            std::ifstream in(e.path() / "stat");
            std::string strLine;
            std::getline(in, strLine);
            // pid (comm) state ppid ...
            const auto nEnd = strLine.rfind(')');
            std::istringstream fields(nEnd == std::string::npos ? std::string() : strLine.substr(nEnd + 1));
            std::string strState, strPpid;
            if (fields >> strState >> strPpid && strPpid == strParent)
                m_vecPids.push_back(static_cast<pid_t>(std::stoi(e.path().filename().string())));
        }
        m_vecSamples.emplace_back(Clock::now(), QueuedMs());
        m_thread = std::thread([this] {
            while (!m_bStop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                m_vecSamples.emplace_back(Clock::now(), QueuedMs());
            }
        });
    }
    ~CStallWatch() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // After Stop: the time spent waiting for a processor around [t0, t1].
    double StalledMs(Clock::time_point t0, Clock::time_point t1) const
    {
        auto itEnd = std::lower_bound(m_vecSamples.begin(), m_vecSamples.end(), t1,
                                      [](const auto& s, Clock::time_point t) { return s.first < t; });
        auto itBegin = std::upper_bound(m_vecSamples.begin(), m_vecSamples.end(), t0,
                                        [](Clock::time_point t, const auto& s) { return t < s.first; });
        if (itBegin != m_vecSamples.begin())
            --itBegin;
        if (itEnd == m_vecSamples.end())
            --itEnd;
        return itEnd->second - itBegin->second;
    }
    double TotalMs() const { return m_vecSamples.back().second - m_vecSamples.front().second; }

private:
    double QueuedMs() const
    {
        long long llNs = 0;
        std::error_code ec;
        for (pid_t pid : m_vecPids) {
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
                std::ifstream in(e.path() / "schedstat");
                long long llRun = 0, llWait = 0;
                if (in >> llRun >> llWait)
                    llNs += llWait;
            }
        }
        return static_cast<double>(llNs) / 1e6;
    }

    std::vector<pid_t> m_vecPids;
    std::atomic<bool> m_bStop{false};
    std::vector<std::pair<Clock::time_point, double>> m_vecSamples; // the watch thread's until Stop
    std::thread m_thread;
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
        DWORD dwStatus = 1;
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        Interface_Exit(&dwStatus);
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
    constexpr double kTwoTicksMs = 2 * nethra::kTickPeriodUs / 1000.0;
    // The answer of every attribute, once, before the clock runs (this also opens the link).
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
        // Link and connection first: their set-up takes its ticks and is not what is measured.
        for (DWORD dwKind : {0u, 1u})
            Call(bySlot, dwKind, GetIdentityAttribute(1), vecReply, dwSt);
        for (int i = 0; i < kCallsPerThread; ++i) {
            // The two callers walk the attributes in opposite orders, and alternate the kinds.
            const auto byAttribute = static_cast<std::uint8_t>(iCaller == 0 ? 1 + i % 7 : 7 - i % 7);
            const DWORD dwKind = static_cast<DWORD>((i + iCaller) % 2);
            const auto t = Clock::now();
            const bool bOk = Call(bySlot, dwKind, GetIdentityAttribute(byAttribute), vecReply, dwSt);
            r.vecCalls.emplace_back(t, Clock::now());
            ++r.nCalls;
            if (!bOk) {
                ++r.nFailed;
                if (r.strFirstFault.empty())
                    r.strFirstFault = "call " + std::to_string(i) + " failed: status " + std::to_string(dwSt);
            } else if (vecReply != mapExpected[byAttribute]) {
                ++r.nWrongReply;
                if (r.strFirstFault.empty())
                    r.strFirstFault = "call " + std::to_string(i) + " got another request's reply";
            }
        }
        DynDevice_Free(bySlot, &dwSt);
    };
    CStallWatch watch;
    std::thread first(caller, 0), second(caller, 1);
    first.join();
    second.join();
    watch.Stop();

    std::vector<double> vecAll;
    int nSlow = 0, nStalled = 0;
    double dLongest = 0;
    for (const ST_CALLER_RESULT& r : vecResults) {
        EXPECT_EQ(r.nCalls, kCallsPerThread) << r.strFirstFault;
        EXPECT_EQ(r.nFailed, 0) << r.strFirstFault;
        EXPECT_EQ(r.nWrongReply, 0) << r.strFirstFault;
        for (const auto& [t0, t1] : r.vecCalls) {
            const double d = Ms(t1 - t0);
            vecAll.push_back(d);
            if (d <= kTwoTicksMs)
                continue;
            if (d - watch.StalledMs(t0, t1) <= kTwoTicksMs) {
                ++nStalled;
                continue;
            }
            ++nSlow;
            dLongest = std::max(dLongest, d);
        }
    }
    ASSERT_EQ(vecAll.size(), 2u * kCallsPerThread);
    std::sort(vecAll.begin(), vecAll.end());
    const double dMedian = vecAll[vecAll.size() / 2];
    EXPECT_EQ(nSlow, 0) << "calls that waited longer than two ticks (" << kTwoTicksMs << " ms); the longest took "
                        << dLongest << " ms";
    // A caller that waited for the tick would wait half a tick on average.
    EXPECT_LT(dMedian, 1.0);
    std::printf("median %.3f ms, longest %.3f ms; %d calls over two ticks while threads waited %.1f ms for a "
                "processor\n",
                dMedian, vecAll.back(), nStalled, watch.TotalMs());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExplicitPaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithASecondDriverProcess" : "Alone";
                         });
