// A peer for the network tests: one stack on its scanner thread in the host it is started in,
// until SIGTERM. Prints "ready" once the stack runs.
#include "stack/StackScanner.h"

#include "platform/Sync.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // the scanner thread inherits the mask

    eip::CStackScanner scanner("RovevEvaz-peer-" + std::to_string(::getpid()));
    if (scanner.Start(5000) != eip::STAT_OK) {
        std::fputs("stack start failed\n", stderr);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    int nSignal = 0;
    sigwait(&set, &nSignal);
    scanner.Stop();
    return 0;
}
