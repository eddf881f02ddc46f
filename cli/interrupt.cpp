// Signal handling for a clean stop. The handler does only what is safe in a
// signal handler: loads and stores of lock-free atomics, write and _exit.
#include "cli/interrupt.h"

#include "cli/messages.h"

#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace rt {

namespace {

std::atomic<bool> exitAtOnce{true};
std::atomic<bool> interrupted{false};
std::atomic<int> signalNumber{0};
std::atomic<const char*> stoppedLineText{INTERRUPTED_MESSAGE};
std::atomic<std::size_t> stoppedLineLength{sizeof INTERRUPTED_MESSAGE - 1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
    if (exitAtOnce.load()) {
        // Nothing has been written yet, so there is nothing to clean up.
        if (messagesShown()) {
            const ssize_t ignored =
                write(STDERR_FILENO, stoppedLineText.load(), stoppedLineLength.load());
            (void)ignored;
        }
        _exit(128 + signal);
    }
    int none = 0;
    signalNumber.compare_exchange_strong(none, signal);
    interrupted.store(true);
}

} // namespace

void installInterruptHandlers(const char* stoppedLine) {
    stoppedLineText.store(stoppedLine);
    stoppedLineLength.store(std::strlen(stoppedLine));
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) end a run as cleanly as Ctrl-C.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }
    // Past a file-size limit a write then fails and is reported, and the temporary
    // file is removed, instead of the process being killed in the middle of it.
    signal(SIGXFSZ, SIG_IGN);
}

void deferInterrupts() {
    exitAtOnce.store(false);
}

const std::atomic<bool>& interruptRequested() {
    return interrupted;
}

int interruptExitStatus() {
    return 128 + signalNumber.load();
}

} // namespace rt
