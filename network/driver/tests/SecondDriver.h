// A second process running the driver: nethra-cli idling in a detection wait, in a network
// namespace of its own. It shares this process's lock files ($XDG_RUNTIME_DIR is inherited), so
// the two drivers take turns on one stack mutex, as two programs on one machine do.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace nethra::test {

class CSecondDriver {
public:
    CSecondDriver() = default;
    CSecondDriver(const CSecondDriver&) = delete;
    CSecondDriver& operator=(const CSecondDriver&) = delete;
    ~CSecondDriver() { Stop(); }

    // Starts it and waits until its scanner runs; false when it did not.
    bool Start()
    {
        if (m_pid > 0)
            return true;
        m_strLog = "/tmp/nethra-second-driver-" + std::to_string(::getpid()) + ".log";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::unshare(CLONE_NEWNET) != 0)
                ::_exit(126);
            const int iOut = ::open(m_strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (iOut < 0)
                ::_exit(126);
            ::dup2(iOut, 1);
            ::dup2(iOut, 2);
            ::execl("/bin/sh", "sh", "-c", "ip link set lo up && exec \"$0\" scan 600000", NETHRA_CLI,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; m_pid > 0 && i < 1000; ++i) {
            if (Log().find("ThreadScanner is Started") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return false;
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int iStatus = 0;
        ::waitpid(m_pid, &iStatus, 0);
        m_pid = -1;
        ::unlink(m_strLog.c_str());
    }
    std::string Log() const
    {
        std::ifstream in(m_strLog);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    pid_t m_pid = -1;
    std::string m_strLog;
};

} // namespace nethra::test
