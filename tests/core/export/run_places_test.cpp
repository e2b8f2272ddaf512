#include "core/export/run_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace kestrin {
namespace {

// A run's entries given places in first-use order, against a plain map, for a run whose entries
// lie together (a direct table) and ones spread across a large model (the open-addressing table),
// over several runs so that a table left from the run before would show.
TEST(RunPlacesTest, GivesEachEntryOnePlaceInFirstUseOrder) {
    struct Case {
        const char* label;
        std::size_t modelSize;
        std::size_t first;   // where the run's entries start
        std::size_t spread;  // the span they are drawn from
        std::size_t uses;
    };
    // clang-format off
    const Case cases[] = {
        {"together", 2'000'000, 500'000, 3'000, 9'000},
        {"spread over the model", 2'000'000, 0, 2'000'000, 5'000},
        {"a few far apart", 2'000'000, 0, 2'000'000, 3},
        {"one entry", 10, 7, 1, 4},
        {"dense at the model's end", 1'000, 0, 1'000, 50'000},
    };
    // clang-format on
    std::mt19937 random(7);
    RunPlaces places;
    for (const Case& c : cases) {
        for (int run = 0; run < 3; ++run) {
            std::vector<std::size_t> used;
            std::uniform_int_distribution<std::size_t> pick(c.first, c.first + c.spread - 1);
            for (std::size_t i = 0; i < c.uses; ++i) used.push_back(pick(random));
            std::size_t lowest = used[0], highest = used[0];
            for (std::size_t entry : used) {
                lowest = std::min(lowest, entry);
                highest = std::max(highest, entry);
            }
            places.Reset(lowest, highest, used.size());
            std::unordered_map<std::size_t, std::uint32_t> expected;
            std::uint32_t next = 0;
            for (std::size_t entry : used) {
                std::uint32_t& place = places[entry];
                const auto [it, added] = expected.emplace(entry, next);
                if (added) {
                    ASSERT_EQ(place, RunPlaces::kNoPlace) << c.label << ": entry " << entry << " new in run " << run;
                    place = next++;
                } else {
                    ASSERT_EQ(place, it->second) << c.label << ": entry " << entry << " in run " << run;
                }
            }
        }
    }
}

TEST(RunPlacesTest, AnEmptyRunTakesNoRoom) {
    RunPlaces places;
    places.Reset(1, 0, 0);  // no entries: the last before the first
    places.Reset(5, 5, 1);
    EXPECT_EQ(places[5], RunPlaces::kNoPlace);
}

}  // namespace
}  // namespace kestrin
