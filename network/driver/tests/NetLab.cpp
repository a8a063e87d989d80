#include "NetLab.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace nethra::test {

namespace {

bool System(const std::string& strCommand)
{
    int iStatus = 0;
    RunCommand(strCommand + " >/dev/null 2>&1", &iStatus);
    return iStatus == 0;
}

pid_t SpawnIn(int iNetNsFd, const std::vector<std::string>& vecArgs, const std::string& strStdout = "/dev/null",
              const std::string& strStderr = "/dev/null")
{
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Nothing a test starts outlives it, even when the test crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (iNetNsFd >= 0 && ::setns(iNetNsFd, CLONE_NEWNET) != 0)
        ::_exit(126);
    int iOut = ::open(strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int iErr = ::open(strStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int iNull = ::open("/dev/null", O_RDONLY);
    if (iOut >= 0)
        ::dup2(iOut, 1);
    if (iErr >= 0)
        ::dup2(iErr, 2);
    if (iNull >= 0)
        ::dup2(iNull, 0);
    std::vector<char*> argv;
    for (const auto& s : vecArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

void Reap(pid_t pid, int iSignal)
{
    if (pid <= 0)
        return;
    ::kill(pid, iSignal);
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
}

} // namespace

std::string RunCommand(const std::string& strCommand, int* piStatus)
{
    std::string strOut;
    FILE* p = ::popen(strCommand.c_str(), "r");
    if (!p) {
        if (piStatus)
            *piStatus = -1;
        return strOut;
    }
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        strOut.append(buf.data(), n);
    const int iStatus = ::pclose(p);
    if (piStatus)
        *piStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return strOut;
}

namespace {

// The driver's named mutexes are lock files shared by every process of the user, as a named
// mutex is on the machine. Tests running side by side would then queue on one another's stacks:
// each test process gets lock files of its own (the folder goes at exit).
void UsePrivateLockFolder()
{
    static std::string s_strDir;
    if (!s_strDir.empty())
        return;
    char szTemplate[] = "/tmp/nethra-test-locks-XXXXXX";
    if (::mkdtemp(szTemplate) == nullptr)
        return;
    s_strDir = szTemplate;
    ::setenv("XDG_RUNTIME_DIR", s_strDir.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(s_strDir, ec);
    });
}

} // namespace

bool EnterIsolatedHost()
{
    static int s_iState = 0; // 0 not tried, 1 inside, -1 failed
    if (s_iState == 0) {
        UsePrivateLockFolder();
        s_iState = ::unshare(CLONE_NEWNET) == 0 && System("ip link set lo up") ? 1 : -1;
    }
    return s_iState == 1;
}

pid_t CNetLab::NewHolder()
{
    int aiPipe[2];
    if (::pipe(aiPipe) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(aiPipe[0]);
        // The holder must not keep the test's output pipes open.
        int iNull = ::open("/dev/null", O_RDWR);
        ::dup2(iNull, 0);
        ::dup2(iNull, 1);
        ::dup2(iNull, 2);
        char c = ::unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(aiPipe[1], &c, 1);
        ::close(aiPipe[1]);
        for (;;)
            ::pause();
    }
    ::close(aiPipe[1]);
    char c = 0;
    const bool bChild = pid > 0 && ::read(aiPipe[0], &c, 1) == 1 && c == 'y';
    ::close(aiPipe[0]);
    if (!bChild) {
        Reap(pid, SIGKILL);
        return -1;
    }
    return pid;
}

namespace {

// Waits until a link of this host is up (no duplicate address detection for IPv4).
bool WaitLinkUp(const std::string& strLink)
{
    for (int i = 0; i < 1000; ++i) {
        if (RunCommand("ip -br link show dev " + strLink + " 2>/dev/null").find(" UP ") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

CNetLab::CNetLab()
{
    if (!EnterIsolatedHost())
        return;
    m_pidHolder = NewHolder();
    if (m_pidHolder <= 0)
        return;
    const std::string strPid = std::to_string(m_pidHolder);
    const std::string strPeer = "nsenter -t " + strPid + " -n ";
    m_bOk = System("ip link add tvlab0 type veth peer name tvlab1 netns " + strPid) &&
            System(std::string("ip addr add ") + kLocalAddress + "/24 dev tvlab0") && System("ip link set tvlab0 up") &&
            System(strPeer + "ip link set lo up") &&
            System(strPeer + "ip addr add " + kPeerAddress + "/24 dev tvlab1") &&
            System(strPeer + "ip link set tvlab1 up");
    m_bOk = m_bOk && WaitLinkUp("tvlab0");
}

int CNetLab::AddHost()
{
    if (!m_bOk)
        return 0;
    const pid_t pid = NewHolder();
    if (pid <= 0)
        return 0;
    m_vecHosts.push_back(pid);
    const int nHost = static_cast<int>(m_vecHosts.size());
    const std::string strNet = "10.77." + std::to_string(nHost);
    const std::string strLink = "tvhost" + std::to_string(nHost);
    const std::string strHost = "nsenter -t " + std::to_string(pid) + " -n ";
    const bool bOk = System("ip link add " + strLink + " type veth peer name tvlab1 netns " + std::to_string(pid)) &&
                     System("ip addr add " + strNet + ".1/24 dev " + strLink) &&
                     System("ip link set " + strLink + " up") && System(strHost + "ip link set lo up") &&
                     System(strHost + "ip addr add " + HostAddress(nHost) + "/24 dev tvlab1") &&
                     System(strHost + "ip link set tvlab1 up") && WaitLinkUp(strLink);
    return bOk ? nHost : 0;
}

pid_t CNetLab::HostPid(int nHost) const
{
    return nHost >= 1 && static_cast<std::size_t>(nHost) <= m_vecHosts.size() ? m_vecHosts[nHost - 1] : -1;
}

CNetLab::~CNetLab()
{
    for (auto it = m_vecChildren.rbegin(); it != m_vecChildren.rend(); ++it)
        Reap(*it, SIGKILL);
    Reap(m_pidHolder, SIGKILL);
    for (std::size_t i = 0; i < m_vecHosts.size(); ++i) {
        Reap(m_vecHosts[i], SIGKILL);
        System("ip link del tvhost" + std::to_string(i + 1));
    }
    System("ip link del tvlab0");
}

pid_t CNetLab::SpawnInNamespaceOf(pid_t pidHolder, const std::vector<std::string>& vecArgs,
                                  const std::string& strStdout)
{
    const std::string strNs = "/proc/" + std::to_string(pidHolder) + "/ns/net";
    int iFd = ::open(strNs.c_str(), O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
        return -1;
    pid_t pid = SpawnIn(iFd, vecArgs, strStdout);
    ::close(iFd);
    if (pid > 0)
        m_vecChildren.push_back(pid);
    return pid;
}

pid_t CNetLab::SpawnOnPeer(const std::vector<std::string>& vecArgs, const std::string& strStdout)
{
    return SpawnInNamespaceOf(m_pidHolder, vecArgs, strStdout);
}

pid_t CNetLab::SpawnOnHost(int nHost, const std::vector<std::string>& vecArgs, const std::string& strStdout)
{
    const pid_t pidHolder = HostPid(nHost);
    return pidHolder > 0 ? SpawnInNamespaceOf(pidHolder, vecArgs, strStdout) : -1;
}

pid_t CNetLab::SpawnOnThisHost(const std::vector<std::string>& vecArgs, const std::string& strStdout,
                                const std::string& strStderr)
{
    pid_t pid = SpawnIn(-1, vecArgs, strStdout, strStderr);
    if (pid > 0)
        m_vecChildren.push_back(pid);
    return pid;
}

bool CNetLab::StartResponder(const std::vector<std::string>& vecExtra)
{
    std::vector<std::string> vecArgs{"/usr/bin/python3", NETHRA_RESPONDER_PATH, "--address", kPeerAddress};
    vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
    if (SpawnOnPeer(vecArgs) <= 0)
        return false;
    return WaitForPeerPort(44818);
}

// A readiness wait: it ends when the port answers, so its bound only matters to a peer that never
// comes; a starved machine may take a python peer well over ten seconds to start.
bool CNetLab::WaitForPeerPort(unsigned short wPort, int iTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (std::chrono::steady_clock::now() < tEnd) {
        int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(wPort);
        ::inet_pton(AF_INET, kPeerAddress, &sa.sin_addr);
        const bool bOk = ::connect(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        ::close(iFd);
        if (bOk)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void CNetLab::Kill(pid_t pid)
{
    for (auto it = m_vecChildren.begin(); it != m_vecChildren.end(); ++it) {
        if (*it == pid) {
            m_vecChildren.erase(it);
            Reap(pid, SIGKILL);
            return;
        }
    }
}

CCapture::CCapture(const std::string& strInterface, const std::string& strFile, const std::string& strFilter,
                   const std::string& strMarkTo)
    : m_strFile(strFile), m_strMarkTo(strMarkTo)
{
    const std::string strLog = strFile + ".log";
    std::vector<std::string> vecArgs{"tshark", "-q", "-i", strInterface, "-w", strFile};
    if (!strFilter.empty()) {
        vecArgs.push_back("-f");
        vecArgs.push_back("(" + strFilter + ") or udp dst port 9");
    }
    m_pid = SpawnIn(-1, vecArgs, "/dev/null", strLog);
    // A readiness wait, not a measure: a starved machine may take tshark half a minute and more to
    // load its dissectors, and the wait ends as soon as it captures.
    for (int i = 0; i < 3600; ++i) {
        std::ifstream log(strLog);
        std::stringstream ss;
        ss << log.rdbuf();
        if (ss.str().find("Capturing on") != std::string::npos) {
            // Said before the capture is live: it is once a mark shows in the file.
            m_bOk = Mark("capture-live");
            break;
        }
        int iStatus = 0;
        if (::waitpid(m_pid, &iStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

CCapture::~CCapture()
{
    Stop();
}

bool CCapture::Mark(const std::string& strText) const
{
    int iFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(9);
    ::inet_pton(AF_INET, m_strMarkTo.c_str(), &sa.sin_addr);
    // The capture writes its file when a packet comes some time after its last write: a mark goes
    // out on each round until the file holds one. Only a mark's packet carries its text, so the
    // file's bytes tell; a decoder started each round would cost more than the whole wait on a
    // loaded machine.
    bool bSeen = false;
    for (int i = 0; i < 1200 && !bSeen; ++i) {
        ::sendto(iFd, strText.data(), strText.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(m_strFile, std::ios::binary);
        const std::string strFile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bSeen = strFile.find(strText) != std::string::npos;
    }
    ::close(iFd);
    return bSeen;
}

void CCapture::Stop()
{
    if (m_pid <= 0)
        return;
    // Once the mark sent after the test's traffic is in the file, all that traffic is.
    if (m_bOk)
        Mark("capture-end");
    Reap(m_pid, SIGINT);
    m_pid = -1;
}

std::string CCapture::Decode(const std::string& strArgs) const
{
    return RunCommand("tshark -r " + m_strFile + " " + strArgs + " 2>/dev/null");
}

} // namespace nethra::test
