#include "core/import/name_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kestrin {
namespace {

// Many names, each coming back several times, through many growths of the table: the index keeps
// the order of first use and finds exactly the names added.
TEST(NameIndex, KeepsFirstUseOrderThroughGrowth) {
    NameIndex index;
    std::vector<std::string> expected;
    std::set<std::string> seen;
    for (int i = 0; i < 30000; ++i) {
        const std::string name = "m" + std::to_string((i * 7919) % 10007) + (i % 3 == 0 ? "" : "_");
        const bool added = seen.insert(name).second;
        if (added) expected.push_back(name);
        EXPECT_EQ(index.Add(name), added) << name;
    }
    EXPECT_EQ(index.Names(), expected);
    for (const std::string& name : expected) EXPECT_TRUE(index.Contains(name));
    for (const std::string absent : {"", "m", "m10007", "m1__", "M1"}) EXPECT_FALSE(index.Contains(absent)) << absent;
}

TEST(NameIndex, EmptyAndOddNames) {
    NameIndex index;
    EXPECT_FALSE(index.Contains(""));
    EXPECT_TRUE(index.Add(""));
    EXPECT_FALSE(index.Add(""));
    EXPECT_TRUE(index.Add(std::string("a\0b", 3)));
    EXPECT_TRUE(index.Add("a"));
    EXPECT_TRUE(index.Contains(std::string("a\0b", 3)));
    EXPECT_EQ(index.Names().size(), 3u);
}

}  // namespace
}  // namespace kestrin
