// MPI's blocking calls spin on a core while they wait; these waits test a
// non-blocking request instead and sleep in between.
#include "cluster/mpi_transport.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

namespace rt {

// Turns a failed MPI code into an MpiFailure whose message is `call`, a colon and the text
// MPI_Error_string gives for the code; `length` bounds the copied text.
void checkMpi(int code, const char* call) {
    if (code == MPI_SUCCESS) {
        return;
    }
    char text[MPI_MAX_ERROR_STRING] = {};
    int length = 0;
    MPI_Error_string(code, text, &length);
    throw MpiFailure(std::string(call) + ": " +
                     std::string(text, static_cast<std::size_t>(length)));
}

void pauseBriefly() {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

bool waitPolitely(MPI_Request& request, const std::function<bool()>& abandon) {
    for (;;) {
        int done = 0;
        checkMpi(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "MPI_Test");
        // A request found complete wins over `abandon`, which is asked only after a test that
        // found it still pending.
        if (done) {
            return true;
        }
        if (abandon()) {
            return false;
        }
        pauseBriefly();
    }
}

bool broadcastBytes(void* data, std::size_t size, const std::function<bool()>& abandon) {
    auto* bytes = static_cast<char*>(data);
    for (std::size_t sent = 0; sent < size;) {
        // MPI counts are int, so each piece holds at most INT_MAX bytes: 3 GiB goes as INT_MAX
        // bytes, then the remaining 1073741825.
        const std::size_t piece = std::min<std::size_t>(size - sent, INT_MAX);
        MPI_Request request;
        checkMpi(MPI_Ibcast(bytes + sent, static_cast<int>(piece), MPI_BYTE, 0, MPI_COMM_WORLD,
                            &request),
                 "MPI_Ibcast");
        // Leaving here means the later pieces are never broadcast.
        if (!waitPolitely(request, abandon)) {
            return false;
        }
        sent += piece;
    }
    return true;
}

void meetAllRanks() {
    MPI_Request request;
    checkMpi(MPI_Ibarrier(MPI_COMM_WORLD, &request), "MPI_Ibarrier");
    // `abandon` is never true, so this returns only once every rank has reached the barrier.
    waitPolitely(request, [] { return false; });
}

} // namespace rt
