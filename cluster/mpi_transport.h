// The messages of a cluster run and thin wrappers over the MPI calls that carry
// them: every failure becomes an exception, and every wait sleeps between checks.
#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace rt {

// A failed MPI call; the job cannot go on.
struct MpiFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws MpiFailure naming `call` unless `code` is MPI_SUCCESS.
void checkMpi(int code, const char* call);

// What rank 0 tells every rank before the render: go (status EXIT_RENDERED) or
// the exit status to end with, the seed and jitter clock all ranks use, and the
// size of the scene that follows.
struct JobStart {
    std::int32_t status = 0;
    std::uint32_t seed = 0;
    std::uint64_t sceneBytes = 0;
};

// Messages between rank 0 and the other ranks during the render.
enum MessageTag : int {
    REQUEST_TAG = 1, // rank -> 0: one int32, the rank's thread count; asks for rows
    ASSIGN_TAG = 2,  // 0 -> rank: two int32, rows [first, end); empty when all are dealt
    RESULT_TAG = 3,  // rank -> 0: a BlockHeader, the block's float colours for a
                     // floating-point picture, then its RGB rows; asks for more
    STOPPED_TAG = 4, // rank -> 0: one int32, the exit status of a signal that stopped the rank
};

struct BlockHeader {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::uint64_t raysTraced = 0;
};

// A waiting process sleeps this long between checks, leaving its cores to the render.
void pauseBriefly();

// Waits for `request` to complete; returns false, with the request still pending,
// as soon as `abandon()` says so.
bool waitPolitely(MPI_Request& request, const std::function<bool()>& abandon);

// Broadcasts `size` bytes from rank 0 (in pieces that fit MPI's int counts);
// false once `abandon()` says so.
bool broadcastBytes(void* data, std::size_t size, const std::function<bool()>& abandon);

// A barrier waited for politely, so that ranks done early do not spin in
// MPI_Finalize while rank 0 writes the picture.
void meetAllRanks();

} // namespace rt
