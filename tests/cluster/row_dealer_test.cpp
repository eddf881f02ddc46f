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

struct BlockSizes {
    const char* name;
    Deal deal;
    std::vector<int> sizes;
};

class ExactBlocks : public ::testing::TestWithParam<BlockSizes> {};

// A share that does not come out even is rounded up, so the first takers get a
// row more and the dealing never ends in a long tail of single rows.
TEST_P(ExactBlocks, RoundTheShareUp) {
    const BlockSizes& c = GetParam();
    RowDealer dealer(c.deal.rows, c.deal.takers, c.deal.rowBytes);
    std::vector<int> sizes;
    for (const RowRange block : dealAll(dealer, c.deal.threads)) {
        sizes.push_back(block.count());
    }
    EXPECT_EQ(sizes, c.sizes);
}

std::vector<int> blocks(std::initializer_list<int> first, int ones) {
    std::vector<int> sizes(first);
    sizes.insert(sizes.end(), static_cast<std::size_t>(ones), 1);
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, ExactBlocks,
    ::testing::Values(
        // 27 / (4 x 3) = 2.25 rows: 3 first, then 2 while more than 12 are left.
        BlockSizes{
            "TwentySevenRowsThreeTakers", {27, 3, 1, 108}, blocks({3, 2, 2, 2, 2, 2, 2}, 12)},
        // 13 / 4 = 3.25: 4, then 9 / 4 gives 3, 6 / 4 gives 2.
        BlockSizes{"ThirteenRowsOneTaker", {13, 1, 1, 108}, blocks({4, 3, 2}, 4)},
        // One row per thread at least, the last block what is left.
        BlockSizes{"FourThreadsEach", {27, 3, 4, 108}, {4, 4, 4, 4, 4, 4, 3}},
        // Rows so wide that two fill a message.
        BlockSizes{
            "TwoRowsAMessage", {9, 1, 1, RowDealer::MAX_BLOCK_BYTES / 2}, blocks({2, 2, 2}, 3)}),
    [](const ::testing::TestParamInfo<BlockSizes>& info) { return std::string(info.param.name); });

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
