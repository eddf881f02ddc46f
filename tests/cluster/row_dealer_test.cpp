// The row dealer of raytracer-render-mpi: every row dealt once, in ascending
// order, in blocks that shrink with the rows left but never below one row a thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "cluster/row_blocks.h"

namespace rt {
namespace {

// Every block until the dealer runs dry, asked for by takers of `threads` threads.
std::vector<RowRange> dealAll(RowDealer& dealer, int threads) {
    std::vector<RowRange> blocks;
    for (RowRange block = dealer.next(threads); block.count() > 0; block = dealer.next(threads)) {
        blocks.push_back(block);
    }
    return blocks;
}

struct Deal {
    int rows;
    int takers;
    int threads;
    std::size_t rowBytes;
};

class Dealing : public ::testing::TestWithParam<Deal> {};

TEST_P(Dealing, CoversEveryRowOnceInAscendingBlocksOfSensibleSize) {
    const Deal deal = GetParam();
    RowDealer dealer(deal.rows, deal.takers, deal.rowBytes);
    const std::vector<RowRange> blocks = dealAll(dealer, deal.threads);
    ASSERT_FALSE(blocks.empty());
    int next = 0;
    const int maxRows = static_cast<int>(RowDealer::MAX_BLOCK_BYTES / deal.rowBytes);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const RowRange block = blocks[i];
        EXPECT_EQ(block.first, next) << "block " << i;
        EXPECT_LE(block.count(), std::max(maxRows, 1)) << "block " << i;
        // Only the very last block may be smaller than one row a thread.
        if (i + 1 < blocks.size() && maxRows >= deal.threads) {
            EXPECT_GE(block.count(), deal.threads) << "block " << i;
        }
        if (i > 0) {
            EXPECT_LE(block.count(), blocks[i - 1].count()) << "blocks grow at " << i;
        }
        next = block.end;
    }
    EXPECT_EQ(next, deal.rows);
    EXPECT_EQ(dealer.next(deal.threads).count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Dealing,
                         ::testing::Values(Deal{1, 1, 1, 3}, Deal{27, 3, 1, 108},
                                           Deal{4320, 8, 32, 23040}, Deal{4320, 512, 1, 23040},
                                           Deal{100, 1000, 4, 30},
                                           // rows so wide that a block holds only a few
                                           Deal{5000, 2, 16, std::size_t{8} << 20}));

TEST(Dealing, TheFirstBlockIsAShareOfTheRowsForEveryTaker) {
    RowDealer dealer(4320, 8, 23040);
    EXPECT_EQ(dealer.next(1).count(), 4320 / (RowDealer::SHARE_DIVISOR * 8));
}

TEST(Dealing, TakersOnSeveralThreadsGetDisjointBlocks) {
    RowDealer dealer(20000, 4, 30);
    std::vector<std::vector<RowRange>> taken(4);
    std::vector<std::thread> takers;
    for (auto& blocks : taken) {
        takers.emplace_back([&dealer, &blocks] { blocks = dealAll(dealer, 2); });
    }
    for (std::thread& taker : takers) {
        taker.join();
    }
    std::vector<int> dealtTimes(20000, 0);
    for (const auto& blocks : taken) {
        for (const RowRange block : blocks) {
            for (int row = block.first; row < block.end; ++row) {
                ++dealtTimes[static_cast<std::size_t>(row)];
            }
        }
    }
    EXPECT_EQ(std::count(dealtTimes.begin(), dealtTimes.end(), 1), 20000);
}

} // namespace
} // namespace rt
