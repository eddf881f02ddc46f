// RowDealer: hands out the rows of a picture in ascending blocks to the processes
// of a cluster run, large while many rows are left and smaller towards the end.
#pragma once

#include <mutex>

#include "render/parallel_frame.h"

namespace rt {

class RowDealer {
public:
    // `takers`: how many processes ask for rows; `rowBytes`: the size of one finished row.
    RowDealer(int rows, int takers, std::size_t rowBytes);

    // The next block for a taker drawing with `threads` threads: at least one row
    // per thread while rows last, never more than a message should carry. Empty
    // once every row has been dealt. Safe to call from several threads.
    RowRange next(int threads);

    // Blocks shrink with the rows left, so that the last blocks are small and a slow
    // taker holds up the end little: a share of 1 / (SHARE_DIVISOR x takers) of them.
    static constexpr int SHARE_DIVISOR = 4;
    // Bytes of finished rows in one block at most (one row is always allowed).
    static constexpr std::size_t MAX_BLOCK_BYTES = std::size_t{32} << 20;

private:
    std::mutex mutex_;
    int nextRow_ = 0;
    int rows_;
    int takers_;
    int maxBlockRows_;
};

} // namespace rt
