// A test network: this process moves into a network namespace of its own, and a second host
// (another namespace) is joined to it by a veth pair. Nothing reaches the machine's interfaces.
//   this host:  10.77.0.1/24 on "tvlab0" (and lo)
//   peer host:  10.77.0.2/24 on "tvlab1" (and lo)
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace nethra::test {

constexpr const char* kLocalAddress = "10.77.0.1";
constexpr const char* kPeerAddress = "10.77.0.2";
constexpr unsigned kLocalIp = 0x0A4D0001;
constexpr unsigned kPeerIp = 0x0A4D0002;
// An explicit request: Get_Attribute_Single of the Identity object's instance, its product name.
inline constexpr unsigned char kGetProductName[] = {0x0E, 0x03, 0x20, 0x01, 0x24, 0x01, 0x30, 0x07};

// Moves this process (its calling thread; call it before any thread starts) into a new network
// namespace with lo up. Returns false when namespaces cannot be made here.
bool EnterIsolatedHost();

// Runs a command and gives its standard output; the exit status in *piStatus.
std::string RunCommand(const std::string& strCommand, int* piStatus = nullptr);

class CNetLab {
public:
    CNetLab();
    ~CNetLab();
    bool Ok() const { return m_bOk; }
    // Starts a program inside the peer host; its pid. Killed when the lab ends. Its standard
    // output goes to strStdout.
    pid_t SpawnOnPeer(const std::vector<std::string>& vecArgs, const std::string& strStdout = "/dev/null");
    // Starts a program in this host (this process's namespace); killed when the lab ends.
    pid_t SpawnOnThisHost(const std::vector<std::string>& vecArgs, const std::string& strStdout = "/dev/null",
                          const std::string& strStderr = "/dev/null");
    // Starts the EtherNet/IP responder on the peer with extra arguments; waits until it listens.
    bool StartResponder(const std::vector<std::string>& vecExtra = {});
    // Waits until a TCP port of the peer accepts connections.
    bool WaitForPeerPort(unsigned short wPort, int iTimeoutMs = 180000);
    void Kill(pid_t pid);
    pid_t PeerPid() const { return m_pidHolder; }
    // One more host, on a veth pair of its own to this one: it is 10.77.<n>.2/24 on "tvlab1", this
    // host 10.77.<n>.1/24 on "tvhost<n>", n counting from 1. Gives n, 0 when it cannot be made.
    int AddHost();
    static std::string HostAddress(int nHost) { return "10.77." + std::to_string(nHost) + ".2"; }
    // Starts a program inside host n (of AddHost); killed when the lab ends.
    pid_t SpawnOnHost(int nHost, const std::vector<std::string>& vecArgs, const std::string& strStdout = "/dev/null");
    pid_t HostPid(int nHost) const;

private:
    // A process waiting in a network namespace of its own, with lo up: the namespace lives as long
    // as it does. -1 when none could be made.
    static pid_t NewHolder();
    pid_t SpawnInNamespaceOf(pid_t pidHolder, const std::vector<std::string>& vecArgs, const std::string& strStdout);

    bool m_bOk = false;
    pid_t m_pidHolder = -1;
    std::vector<pid_t> m_vecHosts; // holders of the hosts of AddHost
    std::vector<pid_t> m_vecChildren;
};

// A tshark capture on an interface of this host, written to a file. Its start and its stop each
// send a mark (a UDP datagram to port 9 of strMarkTo, over the captured interface) and wait until
// the file holds it: the capture is then live, or holds everything the test sent before.
class CCapture {
public:
    CCapture(const std::string& strInterface, const std::string& strFile, const std::string& strFilter = "",
             const std::string& strMarkTo = kPeerAddress);
    ~CCapture();
    bool Ok() const { return m_bOk; }
    // Stops the capture and waits until the file is complete.
    void Stop();
    // tshark -r file with the given arguments; standard output.
    std::string Decode(const std::string& strArgs) const;

private:
    bool Mark(const std::string& strText) const;

    bool m_bOk = false;
    pid_t m_pid = -1;
    std::string m_strFile;
    std::string m_strMarkTo;
};

} // namespace nethra::test
