// Implicit I/O between two of our stacks in two namespaces joined by a veth pair: stack A opens
// 1, 32 or 128 connections to stack B at an RPI of 10 ms or 2 ms; tshark timestamps A's datagrams
// on the veth for a few seconds. Counters: production intervals (median, 99th percentile, maximum,
// ms), mean lateness against the RPI and jitter (standard deviation of the intervals, ms), datagrams
// per second, the mean interval and the 99th percentile of |interval - RPI| (ms), and the CPU time
// of A's stack thread per connection (µs per second). Production keeps its own deadlines; the
// stack's tick (7 ms) drives the rest. One connection is watched for 2,000 RPIs.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "NetLab.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

std::string Instance(std::uint32_t dwRpiUs)
{
    char szRpi[16];
    std::snprintf(szRpi, sizeof szRpi, "%02x%02x%02x%02x", dwRpiUs & 0xFF, (dwRpiUs >> 8) & 0xFF,
                  (dwRpiUs >> 16) & 0xFF, (dwRpiUs >> 24) & 0xFF);
    // The watchdog is checked every 14 ms: a connection time-out under that never survives a check,
    // so the 2 ms RPI runs with multiplier 2 (32 ms), the 10 ms one with 0 (40 ms).
    const char* pszMultiplier = dwRpiUs < 10000 ? "02" : "00";
    return std::string("2000 0000 0000 0000 00 00 ffffffff ") + pszMultiplier + " 01 " + szRpi + " 0a40 " + szRpi +
           " 0a40 08 00 12 09 31302e37372e302e32 00 20 02 24 01 0000 0000 0000 6500 0000 0000000000000000";
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t CountOf(const std::string& s, const std::string& strText)
{
    std::size_t n = 0;
    for (std::size_t p = s.find(strText); p != std::string::npos; p = s.find(strText, p + 1))
        ++n;
    return n;
}

// CPU time (ticks) of the busiest thread of a process: the stack's scanner thread.
long BusiestThreadTicks(pid_t pid)
{
    long lMax = 0;
    const std::string strTasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& e : fs::directory_iterator(strTasks)) {
        std::ifstream in(e.path() / "stat");
        std::string s;
        std::getline(in, s);
        const std::size_t nClose = s.rfind(')');
        if (nClose == std::string::npos)
            continue;
        std::istringstream rest(s.substr(nClose + 2));
        std::string f;
        long lUser = 0, lSys = 0;
        for (int i = 3; i <= 15 && rest >> f; ++i) {
            if (i == 14)
                lUser = std::stol(f);
            if (i == 15)
                lSys = std::stol(f);
        }
        lMax = std::max(lMax, lUser + lSys);
    }
    return lMax;
}

void IoConnections(benchmark::State& state)
{
    const int nConnections = static_cast<int>(state.range(0));
    const std::uint32_t dwRpiUs = static_cast<std::uint32_t>(state.range(1));
    for (auto _ : state) {
        CNetLab lab;
        if (!lab.Ok()) {
            state.SkipWithError("no namespace lab");
            return;
        }
        const fs::path dir = fs::temp_directory_path() / ("nethra-iobench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        lab.SpawnOnPeer({NETHRA_IO_PEER, "--lock", "--scan"}, (dir / "b.out").string());
        std::vector<std::string> args{NETHRA_IO_PEER};
        for (int i = 0; i < nConnections; ++i) {
            args.push_back("--instance");
            args.push_back(Instance(dwRpiUs));
        }
        if (!lab.WaitForPeerPort(44818)) {
            state.SkipWithError("peer stack did not start");
            return;
        }
        args.push_back("--scan");
        const pid_t pidA = lab.SpawnOnThisHost(args, (dir / "a.out").string());
        // Every connection open (one Forward_Open every 70 ms).
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (CountOf(Read(dir / "a.out"), "list 4 ot 54") < static_cast<std::size_t>(nConnections) &&
               std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (CountOf(Read(dir / "a.out"), "list 4 ot 54") < static_cast<std::size_t>(nConnections)) {
            state.SkipWithError("connections did not open");
            return;
        }
        const double dSeconds = nConnections == 1 ? 2000.0 * dwRpiUs / 1e6 + 1.0 : 3.0;
        CCapture cap("tvlab0", (dir / "bench.pcapng").string(), "udp port 2222 and src host 10.77.0.1");
        const long lTicks0 = BusiestThreadTicks(pidA);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(dSeconds * 1000)));
        const long lTicks1 = BusiestThreadTicks(pidA);
        cap.Stop();
        std::istringstream in(cap.Decode("-Y \"enip.cpf.sai.connid\" -T fields -e enip.cpf.sai.connid -e frame.time_epoch"));
        std::map<std::string, std::vector<double>> times;
        std::size_t nDatagrams = 0;
        double dFirst = 1e300, dLast = 0;
        for (std::string strId, strTime; in >> strId >> strTime;) {
            const double d = std::stod(strTime);
            times[strId].push_back(d);
            dFirst = std::min(dFirst, d);
            dLast = std::max(dLast, d);
            ++nDatagrams;
        }
        std::vector<double> intervals;
        for (auto& [id, v] : times)
            for (std::size_t i = 1; i < v.size(); ++i)
                intervals.push_back((v[i] - v[i - 1]) * 1000.0);
        std::sort(intervals.begin(), intervals.end());
        if (intervals.empty()) {
            state.SkipWithError("no datagrams captured");
            return;
        }
        double dSum = 0, dSq = 0;
        for (double d : intervals) {
            dSum += d;
            dSq += d * d;
        }
        const double dMean = dSum / static_cast<double>(intervals.size());
        std::vector<double> deviations;
        for (double d : intervals)
            deviations.push_back(std::fabs(d - dwRpiUs / 1000.0));
        std::sort(deviations.begin(), deviations.end());
        state.counters["mean_ms"] = dMean;
        state.counters["p99_dev_ms"] = deviations[std::min(deviations.size() - 1, deviations.size() * 99 / 100)];
        state.counters["intervals"] = static_cast<double>(intervals.size());
        state.counters["median_ms"] = intervals[intervals.size() / 2];
        state.counters["p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
        state.counters["max_ms"] = intervals.back();
        state.counters["lateness_ms"] = dMean - dwRpiUs / 1000.0;
        state.counters["jitter_ms"] = std::sqrt(std::max(0.0, dSq / static_cast<double>(intervals.size()) - dMean * dMean));
        // Over the span the capture saw (its start and stop take their own time).
        state.counters["datagrams_per_s"] = dLast > dFirst ? static_cast<double>(nDatagrams) / (dLast - dFirst) : 0;
        state.counters["connections_seen"] = static_cast<double>(times.size());
        state.counters["cpu_us_per_conn_s"] = static_cast<double>(lTicks1 - lTicks0) * 1e6 /
                                              static_cast<double>(::sysconf(_SC_CLK_TCK)) / dSeconds / nConnections;
        state.counters["tick_ms"] = 7;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

} // namespace

BENCHMARK(IoConnections)
    ->ArgsProduct({{1, 32, 128}, {10000, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
