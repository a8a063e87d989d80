// A peer for the network tests: one stack on its scanner thread in the host it is started in,
// until SIGTERM. Prints "ready" once the stack runs.
//   --instance <hex>   a CCO instance (Set_Attributes_All data); the CCO is then locked
//   --lock             lock the CCO (with the instances given, maybe none)
//   --scan             post state event 8 once configured (the stack starts scanning)
//   --commands <file>  lines appended later: "write <instance> <hex>", "scan", "idle", "stats",
//                      "timeouts" (prints "timeouts <n>", the Connection Manager's count)
//   --clock <us>       the stack's clock stands at <us> (a test drives it): it moves only by the
//                      command "clock <us>", which sets it and runs a pass; "pass" runs a pass at the
//                      clock as it stands. Each prints "clock <us> consumed <n> produced <n>" after its
//                      pass. The real-time clock stands at the start: a datagram arrives when it is read.
//   --consumed         prints "consumed <a.b.c.d> arrived <s> at <s> after <n>" for each datagram a
//                      connection took: when it reached the host and when the stack took it (the
//                      stack's clock, in seconds), and how many datagrams the stack read from its I/O
//                      socket from then on up to the batch that held it, that batch whole: what lay
//                      ahead of it in the socket, and at most a batch more. Also, every 20 ms, "pass
//                      reads <s> <s>: <us>..." with the pace of the stack's passes (the watchdog's
//                      catch-up aside) on a socket that holds more: for each read of a pass that
//                      followed a full batch of the passes, the microseconds since that batch's read;
//                      the first and the last of those reads in seconds (the stack's clock)
// Prints "scanner thread <tid>" first: the thread that reads the stack's sockets, whose scheduling
// figures a test reads.
// Prints a line whenever a connection's list, status words or CCO status or the Connection
// Manager's time-out count change: "conn <instance> list <n> ot <w> to <w> cco <g>/<x> timeouts <n>";
// when the count rose, first "time-out count <n> seen <s>" with the steady clock's seconds (the
// time-out came at the latest then).
#include "stack/StackScanner.h"

#include "common/CipCodes.h"
#include "objects/Cco.h"
#include "router/MessageRouter.h"

#include "platform/Sync.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(const std::string& str)
{
    Bytes b;
    std::string digits;
    for (char c : str) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        b.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// One CCO service, in process; its general status and the first reply word.
int Ask(eip::CEipStack& stack, std::uint8_t byService, std::uint16_t wInstance, const Bytes& data,
        std::uint16_t* pwReply = nullptr)
{
    std::array<std::uint8_t, eip::MR_REPLY_CAPACITY> abyReply{};
    eip::MrRequest req;
    req.pReply = abyReply.data();
    req.nReplyCapacity = abyReply.size();
    req.byService = byService;
    req.path.wElementFlags = eip::EPATH_CLASS | eip::EPATH_INSTANCE;
    req.path.wClass = eip::CLASS_CCO;
    req.path.wInstance = wInstance;
    req.requestData = data;
    req.SetStatus(eip::CIP_STATUS_PENDING);
    eip::CCco::Service(stack, req);
    if (pwReply != nullptr && req.nReplyLength >= 2) {
        *pwReply = static_cast<std::uint16_t>(abyReply[0] | (abyReply[1] << 8));
    }
    return req.byGeneralStatus;
}

bool Configure(eip::CEipStack& stack, const std::vector<Bytes>& instances)
{
    if (Ask(stack, eip::CCO_CHANGE_START, 0, {}) != 0) {
        return false;
    }
    for (const Bytes& data : instances) {
        std::uint16_t wInstance = 0;
        if (Ask(stack, eip::CCO_CREATE, 0, {0, 0, 0, 0}, &wInstance) != 0 ||
            Ask(stack, eip::CCO_SET_ATTRIBUTES_ALL, wInstance, data) != 0) {
            return false;
        }
    }
    return Ask(stack, eip::CCO_CHANGE_COMPLETE, 0, {0, 0}) == 0;
}

volatile std::sig_atomic_t g_bStop = 0;

void OnSignal(int)
{
    g_bStop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Bytes> instances;
    bool bLock = false, bScan = false;
    std::string strCommands;
    bool bDriven = false;
    bool bConsumed = false;
    // The driven clock: set by the main thread, read by the scanner thread too.
    static std::atomic<std::int64_t> s_llClockUs{0};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--instance" && i + 1 < argc) {
            instances.push_back(FromHex(argv[++i]));
            bLock = true;
        } else if (a == "--lock") {
            bLock = true;
        } else if (a == "--scan") {
            bScan = true;
        } else if (a == "--consumed") {
            bConsumed = true;
        } else if (a == "--commands" && i + 1 < argc) {
            strCommands = argv[++i];
        } else if (a == "--clock" && i + 1 < argc) {
            bDriven = true;
            s_llClockUs = std::stoll(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    eip::CStackScanner::SetThreadEntryHook([](const eip::CStackScanner&) {
        std::printf("scanner thread %ld\n", static_cast<long>(::gettid()));
        std::fflush(stdout);
    });
    eip::CStackScanner scanner("RovevEvaz-peer-" + std::to_string(::getpid()));
    if (bDriven) {
        scanner.Stack().SetClock([] { return s_llClockUs.load(); });
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        const std::int64_t llRealNs = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        scanner.Stack().Port().SetRealtimeClock([llRealNs] { return llRealNs; });
    }
    if (scanner.Start(5000) != eip::STAT_OK) {
        std::fputs("stack start failed\n", stderr);
        return 1;
    }
    eip::CEipStack& stack = scanner.Stack();
    // Taken on the scanner thread, printed by this one.
    struct ST_TAKEN {
        std::uint32_t dwSender;
        std::int64_t llArrivedUs;
        std::int64_t llTakenUs;
        std::uint64_t qwAfter;
    };
    std::mutex takenMutex;
    std::vector<ST_TAKEN> vecTaken;
    // The I/O socket's reads of the last ten seconds: when each batch was read, and the datagrams read up
    // to it. Both hooks run in the stack's passes, under its mutex. A datagram that waited longer is
    // told every read since the last one forgotten.
    struct ST_READ {
        std::int64_t llAtUs;
        std::uint64_t qwUpTo;
    };
    std::deque<ST_READ> reads;
    std::uint64_t qwRead = 0;
    std::uint64_t qwForgotten = 0;
    // The passes' reads after a full batch: when, and how long after it.
    struct ST_PACE {
        std::int64_t llAtUs;
        std::int64_t llAfterUs;
    };
    std::vector<ST_PACE> vecPace;
    std::int64_t llFullAtUs = -1; // the last read of the passes, when it was a full batch
    const auto NowUs = [bDriven] { return bDriven ? s_llClockUs.load() : eip::CIoLayer::SteadyNowUs(); };
    if (bConsumed) {
        stack.SetIoReadHook([&](std::size_t nDatagrams, bool bCatchUp) {
            qwRead += nDatagrams;
            const std::int64_t llNowUs = NowUs();
            reads.push_back({llNowUs, qwRead});
            if (!bCatchUp && llFullAtUs >= 0) {
                const std::lock_guard lock(takenMutex);
                vecPace.push_back({llNowUs, llNowUs - llFullAtUs});
            }
            llFullAtUs = !bCatchUp && nDatagrams == eip::DATAGRAM_BATCH ? llNowUs : -1;
            while (reads.front().llAtUs < llNowUs - 10000000) {
                qwForgotten = reads.front().qwUpTo;
                reads.pop_front();
            }
        });
        stack.SetConsumedHook([&](std::uint32_t dwSender, std::int64_t llArrivedUs) {
            const auto it = std::partition_point(reads.begin(), reads.end(),
                                                 [&](const ST_READ& r) { return r.llAtUs <= llArrivedUs; });
            const std::uint64_t qwBefore = it == reads.begin() ? qwForgotten : std::prev(it)->qwUpTo;
            const std::int64_t llNowUs = NowUs();
            const std::lock_guard lock(takenMutex);
            vecTaken.push_back({dwSender, llArrivedUs, llNowUs, qwRead - qwBefore});
        });
    }
    {
        CNamedMutexLock lock(*scanner.StackMutex());
        if (bLock && !Configure(stack, instances)) {
            std::fputs("configuration refused\n", stderr);
        }
        if (bScan) {
            stack.StateEvent(eip::STACK_EVENT_START_SCANNING);
        }
        std::printf("state %d\n", static_cast<int>(stack.State().State()));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::size_t nCommandsRead = 0;
    std::map<std::uint16_t, std::string> lastLines;
    unsigned uTimeoutsSeen = 0;
    std::vector<ST_TAKEN> vecPrint;
    std::vector<ST_PACE> vecPacePrint;
    while (g_bStop == 0) {
        // A test that drives the clock waits on every command.
        std::this_thread::sleep_for(std::chrono::milliseconds(bDriven ? 2 : 20));
        {
            const std::lock_guard lock(takenMutex);
            vecPrint.swap(vecTaken);
            vecPacePrint.swap(vecPace);
        }
        if (!vecPacePrint.empty()) {
            std::printf("pass reads %.6f %.6f:", static_cast<double>(vecPacePrint.front().llAtUs) / 1e6,
                        static_cast<double>(vecPacePrint.back().llAtUs) / 1e6);
            for (const ST_PACE& p : vecPacePrint) {
                std::printf(" %lld", static_cast<long long>(p.llAfterUs));
            }
            std::printf("\n");
            vecPacePrint.clear();
        }
        for (const ST_TAKEN& t : vecPrint) {
            std::printf("consumed %u.%u.%u.%u arrived %.6f at %.6f after %llu\n", (t.dwSender >> 24) & 0xFF,
                        (t.dwSender >> 16) & 0xFF, (t.dwSender >> 8) & 0xFF, t.dwSender & 0xFF,
                        static_cast<double>(t.llArrivedUs) / 1e6, static_cast<double>(t.llTakenUs) / 1e6,
                        static_cast<unsigned long long>(t.qwAfter));
        }
        vecPrint.clear();
        CNamedMutexLock lock(*scanner.StackMutex());
        if (!strCommands.empty()) {
            std::ifstream in(strCommands);
            std::vector<std::string> lines;
            for (std::string s; std::getline(in, s);) {
                lines.push_back(s);
            }
            for (; nCommandsRead < lines.size(); ++nCommandsRead) {
                std::istringstream cmd(lines[nCommandsRead]);
                std::string strVerb;
                cmd >> strVerb;
                if (strVerb == "write") {
                    unsigned uInstance = 0;
                    cmd >> uInstance;
                    std::string strRest;
                    std::getline(cmd, strRest);
                    const Bytes data = FromHex(strRest);
                    eip::ST_CONNECTION_OBJECT* pObj =
                        stack.Connections().ObjectOfInstance(static_cast<std::uint16_t>(uInstance));
                    std::printf("write %u %s\n", uInstance,
                                pObj != nullptr && stack.Connections().WriteOutput(*pObj, data.data(), data.size())
                                    ? "ok"
                                    : "refused");
                } else if (strVerb == "scan") {
                    stack.StateEvent(eip::STACK_EVENT_START_SCANNING);
                    std::printf("state %d\n", static_cast<int>(stack.State().State()));
                } else if (strVerb == "stats") {
                    const auto& io = stack.Connections().Statistics(0).io;
                    std::printf("stats consumed %u produced %u\n", io.dwConsumed, io.dwProduced);
                } else if (strVerb == "timeouts") {
                    std::printf("timeouts %u\n",
                                static_cast<unsigned>(stack.ConnectionManager().Attributes().wConnectionTimeouts));
                } else if (strVerb == "clock" || strVerb == "pass") {
                    if (strVerb == "clock") {
                        long long llUs = 0;
                        cmd >> llUs;
                        s_llClockUs = llUs;
                    }
                    stack.Pass(0);
                    const auto& io = stack.Connections().Statistics(0).io;
                    std::printf("clock %lld consumed %u produced %u\n", static_cast<long long>(s_llClockUs.load()),
                                io.dwConsumed, io.dwProduced);
                } else if (strVerb == "idle") {
                    stack.StateEvent(eip::STACK_EVENT_STOP_SCANNING);
                    std::printf("state %d\n", static_cast<int>(stack.State().State()));
                }
            }
        }
        const unsigned uTimeouts = stack.ConnectionManager().Attributes().wConnectionTimeouts;
        if (uTimeouts != uTimeoutsSeen) {
            uTimeoutsSeen = uTimeouts;
            std::printf("time-out count %u seen %.6f\n", uTimeouts,
                        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
        }
        for (std::uint16_t i = 1; i <= eip::CCO_MAX_INSTANCES; ++i) {
            const eip::CcoInstance* pInst = stack.Cco().Current(i);
            if (pInst == nullptr) {
                continue;
            }
            const eip::ST_CONNECTION_OBJECT* pObj = stack.Connections().ObjectOfInstance(i);
            char sz[160];
            std::snprintf(sz, sizeof sz, "conn %u list %d ot %u to %u cco %u/0x%04X timeouts %u", i,
                          pObj ? static_cast<int>(pObj->eList) : -1, pObj ? pObj->wOtWord : 0u,
                          pObj ? pObj->wToWord : 0u, pInst->byGeneralStatus, pInst->wExtendedStatus, uTimeouts);
            if (lastLines[i] != sz) {
                lastLines[i] = sz;
                const auto& io = stack.Connections().Statistics(0).io;
                std::printf("%s consumed %u produced %u\n", sz, io.dwConsumed, io.dwProduced);
            }
        }
        std::fflush(stdout);
    }
    scanner.Stop();
    return 0;
}
