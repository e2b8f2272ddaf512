/*
 * Runs OrderedBlocks with several thread counts and checks that they change nothing in the result.
 * Workers format blocks into text in whatever order they finish, while the take callback gets the
 * texts in block order and the optional begin callback comes before each take. An exception from a
 * worker or from a take ends the run and reaches the caller of Run, after which the same object
 * has to work again.
 */
#include "core/parallel/ordered_blocks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {
namespace {

// Uneven work, so later blocks often finish before earlier ones.
void FormatBlock(std::size_t block, std::string& text) {
    // Block 0 adds no letters, block 1 adds 7919 % 3000 = 1919 and block 2 adds 838, less than
    // half the work of block 1.
    for (std::size_t i = 0; i < (block * 7919) % 3000; ++i) text += static_cast<char>('a' + i % 26);
    text += '#';
    text += std::to_string(block);
}

TEST(OrderedBlocks, HandsEveryBlockOverInOrderWhateverTheThreadCount) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        OrderedBlocks blocks(threads);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{500}}) {
            std::vector<std::size_t> begun;
            std::string joined;
            std::string expected;
            for (std::size_t b = 0; b < count; ++b) FormatBlock(b, expected);
            std::vector<unsigned> workersSeen;
            blocks.Run(
                count,
                [&](unsigned worker, std::size_t block, std::string& text) {
                    // The worker number stays below States(), so it can serve as an index into
                    // that many states. The text has to arrive empty, with nothing left from an
                    // earlier block.
                    EXPECT_LT(worker, blocks.States());
                    EXPECT_TRUE(text.empty());
                    FormatBlock(block, text);
                },
                [&](std::size_t block, std::string_view text) {
                    // When block b is taken, it has been begun and block b + 1 has not: begin and
                    // take alternate strictly.
                    EXPECT_EQ(begun.size(), block + 1);
                    joined += text;
                },
                [&](std::size_t block, std::string_view) { begun.push_back(block); });
            EXPECT_EQ(joined, expected) << threads << " threads, " << count << " blocks";
        }
    }
}

// The failure of a block comes after the blocks before it, and nothing after it is taken; the
// workers then serve the next run as before.
TEST(OrderedBlocks, AFailingBlockIsRethrownInItsTurn) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        OrderedBlocks blocks(threads);
        std::vector<std::size_t> taken;
        std::vector<std::size_t> begun;
        try {
            blocks.Run(
                200,
                [](unsigned, std::size_t block, std::string& text) {
                    // Block 120 may fail while earlier blocks are still waiting; its error must
                    // not replace that of block 37, the first in order.
                    if (block == 37 || block == 120) throw std::runtime_error("block " + std::to_string(block));
                    text = std::to_string(block);
                },
                [&](std::size_t block, std::string_view text) {
                    EXPECT_EQ(text, std::to_string(block));
                    taken.push_back(block);
                },
                [&](std::size_t block, std::string_view) { begun.push_back(block); });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "block 37");
        }
        ASSERT_EQ(taken.size(), 37u) << threads << " threads";
        EXPECT_EQ(taken.back(), 36u);
        EXPECT_EQ(begun.size(), 38u) << "the failing block is begun before its failure is told";

        // A take that throws (a full disk) ends the run as well.
        EXPECT_THROW(blocks.Run(
                         100, [](unsigned, std::size_t, std::string& text) { text = "x"; },
                         [](std::size_t block, std::string_view) {
                             if (block == 3) throw std::runtime_error("full");
                         }),
                     std::runtime_error);

        std::string joined;
        // A full run on the same object after two failed ones: text or an error left over from
        // them would show here.
        blocks.Run(
            50, [](unsigned, std::size_t block, std::string& text) { text = std::to_string(block) + ","; },
            [&](std::size_t, std::string_view text) { joined += text; });
        std::string expected;
        for (int b = 0; b < 50; ++b) expected += std::to_string(b) + ",";
        EXPECT_EQ(joined, expected);
    }
}

}  // namespace
}  // namespace kestrin
