// Guided block sizes: the share of the rows left, between one row per thread and
// the largest block a message should carry.
#include "cluster/row_blocks.h"

#include <algorithm>

namespace rt {

RowDealer::RowDealer(int rows, int takers, std::size_t rowBytes)
    : rows_(std::max(rows, 0)), takers_(std::max(takers, 1)),
      maxBlockRows_(static_cast<int>(
          std::clamp<std::size_t>(MAX_BLOCK_BYTES / std::max<std::size_t>(rowBytes, 1), 1,
                                  static_cast<std::size_t>(std::max(rows, 1))))) {}

RowRange RowDealer::next(int threads) {
    const std::lock_guard lock(mutex_);
    const int left = rows_ - nextRow_;
    const int share = (left + SHARE_DIVISOR * takers_ - 1) / (SHARE_DIVISOR * takers_);
    const int size = std::min({std::max(share, std::max(threads, 1)), maxBlockRows_, left});
    const RowRange block{nextRow_, nextRow_ + size};
    nextRow_ = block.end;
    return block;
}

} // namespace rt
