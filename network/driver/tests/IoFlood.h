// A flood of class-1-shaped datagrams with connection IDs that no connection has, sent to UDP 2222
// of an address from sources inside a host of the lab, as a storm or a misconfigured device on a
// plant network sends them. One thread per source, paced on absolute deadlines (a thread that was
// kept from running catches up in batches); it ends after its share of the datagrams.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace nethra::test {

class CIoFlood {
public:
    // pidHost: a process in the host the sources live in (their addresses must be on its link);
    // dPerSecond for all sources together; nTotal datagrams in all.
    CIoFlood(pid_t pidHost, const std::vector<std::string>& vecSources, const std::string& strTo, double dPerSecond,
             std::uint64_t nTotal)
    {
        const std::string strNs = "/proc/" + std::to_string(pidHost) + "/ns/net";
        const int iNs = ::open(strNs.c_str(), O_RDONLY | O_CLOEXEC);
        if (iNs < 0 || vecSources.empty())
            return;
        std::atomic<int> nReady{0};
        std::atomic<int> nFailed{0};
        const std::uint64_t nEach = nTotal / vecSources.size();
        const double dEach = dPerSecond / static_cast<double>(vecSources.size());
        for (std::size_t i = 0; i < vecSources.size(); ++i) {
            m_vecThreads.emplace_back([this, iNs, strFrom = vecSources[i], strTo, dEach, nEach, i, &nReady, &nFailed] {
                const int iFd = ::setns(iNs, CLONE_NEWNET) == 0 ? Open(strFrom) : -1;
                if (iFd < 0)
                    ++nFailed;
                ++nReady;
                if (iFd >= 0) {
                    Send(iFd, strTo, dEach, nEach, static_cast<std::uint32_t>(i));
                    ::close(iFd);
                }
            });
        }
        while (nReady.load() < static_cast<int>(vecSources.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(iNs);
        m_bOk = nFailed.load() == 0;
    }
    ~CIoFlood() { Stop(); }
    CIoFlood(const CIoFlood&) = delete;
    CIoFlood& operator=(const CIoFlood&) = delete;
    bool Ok() const { return m_bOk; }
    // Ends the flood now (else it ends when every source sent its share).
    void Stop()
    {
        m_bStop = true;
        Join();
    }
    // Waits until every source sent its share.
    void Join()
    {
        for (std::thread& t : m_vecThreads)
            if (t.joinable())
                t.join();
    }
    bool Done() const { return m_nDone.load() == m_vecThreads.size(); }
    std::uint64_t Sent() const { return m_nSent.load(); }

private:
    static int Open(const std::string& strFrom)
    {
        const int iFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, strFrom.c_str(), &sa.sin_addr);
        if (iFd >= 0 && ::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
            return iFd;
        if (iFd >= 0)
            ::close(iFd);
        return -1;
    }
    void Send(int iFd, const std::string& strTo, double dPerSecond, std::uint64_t nTotal, std::uint32_t dwSource)
    {
        constexpr std::size_t kBatch = 64;
        constexpr std::size_t kSize = 28; // CPF header, sequence count and 8 bytes of data
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(2222);
        ::inet_pton(AF_INET, strTo.c_str(), &to.sin_addr);
        std::array<std::array<std::uint8_t, kSize>, kBatch> aData{};
        std::array<iovec, kBatch> aIov{};
        std::array<mmsghdr, kBatch> aMsg{};
        const auto tStart = std::chrono::steady_clock::now();
        std::uint64_t nSent = 0;
        std::uint32_t dwSequence = 0;
        while (nSent < nTotal && !m_bStop.load()) {
            const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
            const auto nDue = std::min<std::uint64_t>(nTotal, static_cast<std::uint64_t>(dElapsed * dPerSecond));
            if (nDue <= nSent) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, nDue - nSent));
            for (std::size_t i = 0; i < n; ++i) {
                ++dwSequence;
                // Connection IDs of no connection: 0xF1 and the source in the top bytes.
                const std::uint32_t dwId = 0xF1000000u | (dwSource << 16) | (dwSequence & 0xFFFF);
                std::uint8_t* p = aData[i].data();
                const std::uint8_t abyHead[] = {2, 0, 0x02, 0x80, 8, 0};
                std::memcpy(p, abyHead, sizeof abyHead);
                std::memcpy(p + 6, &dwId, 4);
                std::memcpy(p + 10, &dwSequence, 4);
                const std::uint8_t abyData[] = {0xB1, 0, 10, 0};
                std::memcpy(p + 14, abyData, sizeof abyData);
                const auto wCount = static_cast<std::uint16_t>(dwSequence);
                std::memcpy(p + 18, &wCount, 2);
                aIov[i] = iovec{p, kSize};
                aMsg[i] = mmsghdr{};
                aMsg[i].msg_hdr.msg_iov = &aIov[i];
                aMsg[i].msg_hdr.msg_iovlen = 1;
                aMsg[i].msg_hdr.msg_name = &to;
                aMsg[i].msg_hdr.msg_namelen = sizeof to;
            }
            const int r = ::sendmmsg(iFd, aMsg.data(), static_cast<unsigned>(n), 0);
            if (r > 0) {
                nSent += static_cast<std::uint64_t>(r);
                m_nSent += static_cast<std::uint64_t>(r);
            }
        }
        ++m_nDone;
    }

    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<std::uint64_t> m_nSent{0};
    std::atomic<std::size_t> m_nDone{0};
    std::vector<std::thread> m_vecThreads;
};

} // namespace nethra::test
