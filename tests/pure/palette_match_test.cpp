/*
 * Tests the palette helpers: CollectPalette gathers up to 256 distinct colours in first-seen order
 * with the top byte ignored, UniformPalette fills a fixed 252-entry table, and NearestIndex and
 * MapToIndexes pick the closest entry, preferring exact matches and the lowest index on ties.
 */
#include "image/pure/palette_match.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PaletteMatch, CollectsDistinctColoursInOrder) {
  // 0xFF112233 counts as 0x112233, so five pixels give three colours.
  const uint32_t pixels[] = {0x112233, 0xFF112233, 0x000000, 0x112233, 0xFFFFFF};
  uint32_t palette[256];
  ASSERT_EQ(3, CollectPalette(pixels, 5, palette));
  EXPECT_EQ(0x112233u, palette[0]);
  EXPECT_EQ(0x000000u, palette[1]);
  EXPECT_EQ(0xFFFFFFu, palette[2]);

  std::vector<uint32_t> many;
  for (uint32_t i = 0; i < 256; i++) many.push_back(i * 0x010101u);
  EXPECT_EQ(256, CollectPalette(many.data(), many.size(), palette));
  many.push_back(0x123456);
  // One colour past 256 gives 0, not a partial palette.
  EXPECT_EQ(0, CollectPalette(many.data(), many.size(), palette)) << "257 colours";
  // No pixels also gives 0.
  EXPECT_EQ(0, CollectPalette(nullptr, 0, palette));
}

TEST(PaletteMatch, UniformTableHoldsBlackWhiteAndPrimaries) {
  uint32_t palette[256];
  ASSERT_EQ(252, UniformPalette(palette));
  for (uint32_t c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x660099u})
    EXPECT_EQ(c, palette[NearestIndex(palette, 252, c)]) << std::hex << c;
}

TEST(PaletteMatch, NearestIsExactFirstAndLowestOnTies) {
  // Neighbours one step apart, and a duplicate: exact colours map to themselves.
  const uint32_t palette[] = {0xE020DF, 0xE721DE, 0x000000, 0xE020DF};
  EXPECT_EQ(0, NearestIndex(palette, 4, 0xE020DF));
  EXPECT_EQ(1, NearestIndex(palette, 4, 0xE721DE));
  // 0xE621DE is one step from entry 1, so it maps there rather than to entry 0.
  EXPECT_EQ(1, NearestIndex(palette, 4, 0xE621DE));
  EXPECT_EQ(2, NearestIndex(palette, 4, 0x101010));
  const uint32_t pair[] = {0x000010, 0x000030};
  EXPECT_EQ(0, NearestIndex(pair, 2, 0x000020)) << "tie: lowest index";

  // 0xFF000000 maps to black at index 2, since only the low 24 bits are matched.
  const uint32_t pixels[] = {0xE020DF, 0xE721DE, 0x050505, 0xE020DF, 0xFF000000};
  uint8_t out[5];
  MapToIndexes(palette, 4, pixels, 5, out);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 0, 2}), std::vector<uint8_t>(out, out + 5));
}

}  // namespace
