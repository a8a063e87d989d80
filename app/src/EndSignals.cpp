/*
 * Turns SIGTERM and SIGHUP into a call on the event loop. The handler writes one byte to a pipe,
 * and a socket notifier on the pipe's read end drains it. The end function then runs once no save
 * transaction is current.
 */
#include "EndSignals.h"

#include "platform/SaveTransaction.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A signal handler may only write: the byte wakes the event loop, which does the rest.
int g_anPipe[2] = {-1, -1};

struct ST_END_STATE {
    std::function<void()> fnEnd;
    std::unique_ptr<QSocketNotifier> pNotifier;
    bool bEnding = false;
};

ST_END_STATE& State()
{
    static ST_END_STATE s_state;
    return s_state;
}

void OnSignal(int nSignal)
{
    // errno is kept so the interrupted code sees its own value after the write.
    const int nErrno = errno;
    const char c = static_cast<char>(nSignal);
    [[maybe_unused]] ssize_t n = ::write(g_anPipe[1], &c, 1);
    errno = nErrno;
}

void EndWhenNoSave()
{
    // A save that pumps events (a progress window) is let finish or roll back first.
    if (CSaveTransaction::Current()) {
        // Polled every 50 ms until the transaction is gone.
        QTimer::singleShot(50, [] { EndWhenNoSave(); });
        return;
    }
    if (State().fnEnd)
        State().fnEnd();
}

void OnPipeReadable()
{
    char buf[64];
    // The read end is non-blocking, so the loop stops once the pipe is empty instead of waiting.
    while (::read(g_anPipe[0], buf, sizeof buf) > 0) {
    }
    if (State().bEnding)
        return;
    // Signals that arrive while ending is under way are drained but start nothing new.
    State().bEnding = true;
    EndWhenNoSave();
}

}

bool InstallEndSignals(std::function<void()> fnEnd)
{
    ST_END_STATE& state = State();
    state.fnEnd = std::move(fnEnd);
    state.bEnding = false;
    // The pipe is made once and RemoveEndSignals keeps it open; it is non-blocking so the handler
    // never waits on a full pipe.
    if (g_anPipe[0] < 0 && ::pipe2(g_anPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (!state.pNotifier) {
        state.pNotifier = std::make_unique<QSocketNotifier>(g_anPipe[0], QSocketNotifier::Read);
        QObject::connect(state.pNotifier.get(), &QSocketNotifier::activated, [] { OnPipeReadable(); });
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

void RemoveEndSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ST_END_STATE& state = State();
    state.pNotifier.reset();
    state.fnEnd = nullptr;
    state.bEnding = false;
}
