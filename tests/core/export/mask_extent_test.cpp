/*
 * Checks which materials have a mask that may be written once instead of repeating, judged by the
 * texture coordinates their faces use after the map's scale and offset. One helper builds a small
 * model with a masked and an unmasked material, another builds the map options, and the table
 * varies one influence at a time.
 */
#include "core/export/mask_extent.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/model_builder.h"

namespace kestrin {
namespace {

// A quad of the masked material over texture vertices (0,0)..(top,top), and a second material
// whose texture vertices reach 3 and which has no mask.
SceneModel MaskedQuad(float top, const MapOptions& mask, bool masked = true) {
    test::ModelBuilder builder;
    MaterialRecord card;
    card.Name = "card";
    // The file name below is set either way, so the "no mask" case depends on this flag alone.
    card.HasMask = masked ? 1 : 0;
    card.MaskFile = "mask.png";
    card.MaskOptions = mask;
    MaterialRecord other;
    other.Name = "other";
    builder.model.MaterialList = {card, other};
    for (int i = 0; i < 4; ++i) builder.model.VertexList.push_back({static_cast<float>(i), 0, 0});
    builder.model.TexCoordList = {{0, 0}, {top, 0}, {top, top}, {0, top}, {3, 3}};
    // Each corner gives vertex, texture vertex and normal, counted from 1, with 0 for none. The
    // four corners thus use the first four texture vertices, and the fifth, (3,3), is left to the
    // other material.
    builder.Face(builder.Run("card", "card"), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}});
    builder.Face(builder.Run("other", "other"), {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}});
    return builder.model;
}

MapOptions Placed(float scale, float offset, bool clamp = false) {
    MapOptions options;
    options.ScaleU = options.ScaleV = scale;
    options.OffsetU = options.OffsetV = offset;
    options.Clamp = clamp ? 1 : 0;
    return options;
}

TEST(MaskExtent, AMaskIsWrittenOnceOnlyWhereItsFacesStayWithinThePicture) {
    const struct {
        const char* what;
        float top;
        MapOptions mask;
        bool masked;
        bool once;
        // clang-format off
    } cases[] = {
        {"0..1",                     1.0f,      Placed(1, 0),       true,  true},
        {"a hair over 1",            1.000001f, Placed(1, 0),       true,  true},
        {"past the edge",            1.5f,      Placed(1, 0),       true,  false},
        {"-s 2 repeats it",          1.0f,      Placed(2, 0),       true,  false},
        {"-s 0.5 -o 0.25 inside",    1.0f,      Placed(0.5f, 0.25f), true, true},
        {"-o 0.5 pushes it out",     1.0f,      Placed(1, 0.5f),    true,  false},
        {"-clamp on says it itself", 1.0f,      Placed(1, 0, true), true,  false},
        {"no mask",                  1.0f,      Placed(1, 0),       false, false},
    };
    // clang-format on
    for (const auto& row : cases) {
        // The result has one flag per material in list order; the second is expected false in
        // every row because that material has no mask.
        const std::vector<bool> once = MasksWithinTheirPicture(MaskedQuad(row.top, row.mask, row.masked));
        EXPECT_EQ(once, (std::vector<bool>{row.once, false})) << row.what;
    }
}

}  // namespace
}  // namespace kestrin
