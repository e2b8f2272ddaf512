/*
 * Checks how LightTable keeps its entries and its count in step. Entries are numbered from 1 and
 * exist up to the capacity whatever the count is, so an entry above the count can still be read.
 * AddLight fills the next entry with defaults and a free name, RemoveLight closes the gap, and
 * ReplaceAll overwrites entries from the first on and sets the count. Several tests compare
 * against copies taken before a change or against the imported list.
 */
#include "core/model/camera_light_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestrin {
namespace {

// LightType 0 differs from the 1 a new light gets, so an imported value left over after AddLight
// shows up.
LightRecord ImportedLight(const char* name, double x) {
    LightRecord light;
    light.Name = name;
    light.PositionX = x;
    light.LightType = 0;
    light.LightOn = 1;
    return light;
}

TEST(LightTableTest, NewLightGetsDefaultsAndNumberedName) {
    LightTable table;
    ASSERT_TRUE(table.AddLight());
    EXPECT_EQ(table.LightCount(), 1);
    const LightRecord& light = table.Light(1);
    EXPECT_EQ(light.Name, "NewLIGHT1");
    EXPECT_EQ(light.PositionX, 1);
    EXPECT_EQ(light.PositionY, 1);
    EXPECT_EQ(light.PositionZ, 1);
    EXPECT_EQ(light.Rotation, 0);
    EXPECT_EQ(light.Elevation, 45);
    EXPECT_EQ(light.Roll, 0);
    EXPECT_EQ(light.Color, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(light.SpotRadius, 40);
    EXPECT_EQ(light.SpotFalloff, 70);
    EXPECT_EQ(light.LightType, 1);
    EXPECT_EQ(light.CastsShadow, 1);
}

TEST(LightTableTest, HundredthNameIsCutAndHundredFirstIsRefused) {
    LightTable table;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(table.AddLight()) << "light " << i + 1;
    EXPECT_EQ(table.Light(99).Name, "NewLIGHT99");
    // NewLIGHT100 has 11 characters and is cut to 10, which makes it the same as the name of entry
    // 10.
    EXPECT_EQ(table.Light(100).Name, "NewLIGHT10");

    const LightRecord before = table.Light(100);
    EXPECT_FALSE(table.AddLight());
    EXPECT_EQ(table.LightCount(), 100);
    EXPECT_EQ(table.Light(100), before);
}

TEST(LightTableTest, RemovingALightMovesTheLaterOnesDown) {
    LightTable table;
    const std::vector<LightRecord> imported{ImportedLight("A", 1), ImportedLight("B", 2), ImportedLight("C", 3)};
    table.ReplaceAll(imported);
    // A number without a light in use gives false here, whereas Light() throws for a number
    // outside 1 to 100.
    EXPECT_FALSE(table.RemoveLight(0));
    EXPECT_FALSE(table.RemoveLight(4));
    ASSERT_TRUE(table.RemoveLight(2));
    EXPECT_EQ(table.LightCount(), 2);
    EXPECT_EQ(table.Light(1), imported[0]);
    EXPECT_EQ(table.Light(2), imported[2]);
    ASSERT_TRUE(table.RemoveLight(2));
    ASSERT_TRUE(table.RemoveLight(1));
    EXPECT_EQ(table.LightCount(), 0);
    EXPECT_FALSE(table.RemoveLight(1));
    // The freed entries hold nothing of the removed lights.
    EXPECT_EQ(table.Light(1), LightRecord{});
}

TEST(LightTableTest, ANewLightAfterADeleteTakesANameNotInUse) {
    LightTable table;
    for (int i = 0; i < 3; ++i) table.AddLight();
    ASSERT_TRUE(table.RemoveLight(1));  // NewLIGHT2 and NewLIGHT3 are left
    ASSERT_TRUE(table.AddLight());
    // Two lights are left, so the new one is entry 3, but NewLIGHT3 is still in use by entry 2;
    // the number goes up to 4.
    EXPECT_EQ(table.Light(3).Name, "NewLIGHT4");
    ASSERT_TRUE(table.RemoveLight(3));
    ASSERT_TRUE(table.RemoveLight(2));  // NewLIGHT2 alone
    ASSERT_TRUE(table.AddLight());
    EXPECT_EQ(table.Light(2).Name, "NewLIGHT3");
}

TEST(LightTableTest, NewLightAfterImportIsNumberedByItsEntry) {
    LightTable table;
    const std::vector<LightRecord> imported{ImportedLight("Light 1", 5), ImportedLight("Light 2", 6),
                                            ImportedLight("Light 3", 7)};
    table.ReplaceAll(imported);
    ASSERT_TRUE(table.AddLight());
    EXPECT_EQ(table.LightCount(), 4);
    EXPECT_EQ(table.Light(4).Name, "NewLIGHT4");
    EXPECT_EQ(table.Light(3), imported[2]);
}

TEST(LightTableTest, SmallerImportKeepsEntriesAboveTheCount) {
    LightTable table;
    for (int i = 0; i < 5; ++i) table.AddLight();
    // A value that no default gives, so entry 4 shows whether the import has reset it.
    table.Light(4).PositionX = 44;
    const LightRecord fourth = table.Light(4);
    const LightRecord fifth = table.Light(5);

    const std::vector<LightRecord> imported{ImportedLight("Key", -1), ImportedLight("Fill", -2)};
    // Entries 1 and 2 are overwritten; 3 to 5 keep their old content, unlike entries freed by
    // RemoveLight, which are cleared.
    table.ReplaceAll(imported);
    EXPECT_EQ(table.LightCount(), 2);
    EXPECT_EQ(table.Light(1), imported[0]);
    EXPECT_EQ(table.Light(2), imported[1]);
    EXPECT_EQ(table.Light(3).Name, "NewLIGHT3");
    EXPECT_EQ(table.Light(4), fourth);
    EXPECT_EQ(table.Light(5), fifth);

    // A reused entry gets a new light's defaults again, not the imported values.
    table.ReplaceAll({});
    EXPECT_EQ(table.LightCount(), 0);
    ASSERT_TRUE(table.AddLight());
    EXPECT_EQ(table.Light(1).Name, "NewLIGHT1");
    EXPECT_EQ(table.Light(1).PositionX, 1);
    EXPECT_EQ(table.Light(1).LightType, 1);
}

TEST(LightTableTest, ImportTakesAtMostTheCapacity) {
    LightTable table;
    std::vector<LightRecord> imported(kLightCapacity + 5, ImportedLight("Many", 3));
    // The 105th light gets its own name, so taking the last hundred instead of the first would
    // show.
    imported.back().Name = "Last";
    table.ReplaceAll(imported);
    EXPECT_EQ(table.LightCount(), kLightCapacity);
    EXPECT_EQ(table.Light(kLightCapacity).Name, "Many");
}

TEST(LightTableTest, NumbersOutsideOneToHundredAreIndexErrors) {
    LightTable table;
    const LightTable& constTable = table;
    for (int number : {0, -1, 101}) {
        EXPECT_THROW(table.Light(number), std::out_of_range) << number;
        EXPECT_THROW(constTable.Light(number), std::out_of_range) << number;
    }
    // The bound is the capacity, not the count: the table is empty here and entry 1 can still be
    // read.
    EXPECT_NO_THROW(table.Light(1));
    EXPECT_NO_THROW(constTable.Light(100));
}

}  // namespace
}  // namespace kestrin
