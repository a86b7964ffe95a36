#include "imgproc/pure/colour_space.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinearCase {
  uint32_t colour;
  int y, cr, cb, u, v, i, q;
};

// Reference readings; greys read 0 in every chroma (for Cr and Cb the sum is
// exactly 32768, which truncates to 0).
const LinearCase kLinear[] = {
    {0xFF0000, 76, 128, -42, -36, 157, 152, 53},
    {0x00FF00, 150, -106, -83, -73, -130, -69, -126},
    {0x0000FF, 29, -20, 128, 111, -25, -81, 74},
    {0x000000, 0, 0, 0, 0, 0, 0, 0},
    {0x808080, 128, 0, 0, 0, 0, 0, 0},
    {0xFFFFFF, 255, 0, 0, 0, 0, 0, 0},
    {0x010101, 1, 0, 0, 0, 0, 0, 0},
};

TEST(ColourSpace, LinearConversions) {
  for (const auto& c : kLinear) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour);
    EXPECT_EQ(ColourY(c.colour), c.y);
    EXPECT_EQ(ColourCr(c.colour), c.cr);
    EXPECT_EQ(ColourCb(c.colour), c.cb);
    EXPECT_EQ(ColourU(c.colour), c.u);
    EXPECT_EQ(ColourV(c.colour), c.v);
    EXPECT_EQ(ColourI(c.colour), c.i);
    EXPECT_EQ(ColourQ(c.colour), c.q);
  }
}

TEST(ColourSpace, NegativeSumsTruncateTowardZero) {
  // Cr of green is -6969532 / 65536 = -106.3: toward zero gives -106, not -107.
  EXPECT_EQ(ColourCr(0x00FF00), -106);
  // A tiny negative chroma reads 0 rather than -1.
  EXPECT_EQ(ColourCb(0x020200), ((1 * 32768) - 11076 * 2 - 21692 * 2) / 65536);
  EXPECT_EQ(ColourCb(0x020200), 0);
}

TEST(ColourSpace, ChannelsIgnoreTheTopByte) {
  EXPECT_EQ(ColourY(0xFF00FF00), ColourY(0x0000FF00));
  int h, s, v;
  RgbToHsv(0xAB0000FF, &h, &s, &v);
  EXPECT_EQ(h, 240);
}

struct HsvCase {
  uint32_t colour;
  int h, s, v;
};

const HsvCase kHsv[] = {
    {0xFF0000, 0, 255, 255},    // case 1
    {0xFFFF00, 60, 255, 255},   // case 1, G - B = S
    {0x00FF00, 120, 255, 255},  // case 2
    {0x80FF00, 60 + 60 * (255 - 128) / 255, 255, 255},
    {0x00FFFF, 180, 255, 255},  // case 3
    {0x0000FF, 240, 255, 255},  // case 4
    {0xFF00FF, 300, 255, 255},  // case 5
    {0xFF0064, 300 + 60 * 155 / 255, 255, 255},  // case 6
    {0xFF8080, 0, 127, 255},    // R max, G = B min: case 1
    {0x000000, 0, 0, 0},
    {0x7F7F7F, 0, 0, 127},
    {0xFFFFFF, 0, 0, 255},
    {0x204060, 180 + 60 * (0x60 - 0x40) / 0x40, 0x40, 0x60},
};

TEST(ColourSpace, RgbToHsvCases) {
  for (const auto& c : kHsv) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour);
    int h = -1, s = -1, v = -1;
    RgbToHsv(c.colour, &h, &s, &v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
  }
}

TEST(ColourSpace, HueStaysBelow360) {
  for (uint32_t r = 0; r < 256; r += 5)
    for (uint32_t g = 0; g < 256; g += 5)
      for (uint32_t b = 0; b < 256; b += 5) {
        int h, s, v;
        RgbToHsv((r << 16) | (g << 8) | b, &h, &s, &v);
        ASSERT_GE(h, 0);
        ASSERT_LT(h, 360);
      }
}

struct InverseCase {
  int v, s, h;
  uint32_t colour;
};

const InverseCase kInverse[] = {
    {255, 255, 60, 0xFFFF00},
    {255, 300, 0, 0xFF0000},    // min clamps to 0
    {255, 255, 0, 0xFF0000},
    {255, 255, 120, 0x00FF00},
    {255, 255, 180, 0x00FFFF},
    {255, 255, 240, 0x0000FF},
    {255, 255, 300, 0xFF00FF},
    {255, 0, 200, 0xFFFFFF},    // no chroma: white
    {0, 0, 100, 0x000000},
    {200, 100, 30, 0xC89664},   // min 100, G = 100 + 100*30/60
    {255, 255, 359, 0xFF0004},  // 255*1/60 = 4
    {255, 255, 90, 0x7FFF00},   // 255*30/60 = 127
};

TEST(ColourSpace, HsvToRgbCases) {
  for (const auto& c : kInverse) {
    SCOPED_TRACE(testing::Message() << c.v << "," << c.s << "," << c.h);
    EXPECT_EQ(HsvToRgb(c.v, c.s, c.h), c.colour);
  }
}

TEST(ColourSpace, HsvToRgbOutOfRangeStaysInItsChannels) {
  // A negative hue counts as the first range; the green ramp would go
  // negative and must not borrow from red.
  EXPECT_EQ(HsvToRgb(255, 255, -60), 0xFF0000u);
  EXPECT_EQ(HsvToRgb(255, 255, 720), 0xFF0000u);
  EXPECT_EQ(HsvToRgb(400, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(HsvToRgb(-5, 0, 0), 0x000000u);
}

TEST(ColourSpace, RoundTripOfSaturatedHues) {
  for (int h = 0; h < 360; ++h) {
    const uint32_t c = HsvToRgb(255, 255, h);
    int h2, s2, v2;
    RgbToHsv(c, &h2, &s2, &v2);
    EXPECT_EQ(s2, 255);
    EXPECT_EQ(v2, 255);
    EXPECT_NEAR(h2, h, 1) << h;
  }
}

struct ProfileCase {
  uint32_t sample;
  int flags;
  int value;
  int full_scale;
};

const ProfileCase kProfile[] = {
    {0x123456, PROFILE_R | PROFILE_LINES, 0x12, 255},
    {0x123456, PROFILE_G | PROFILE_DOTS, 0x34, 255},
    {0x123456, PROFILE_B, 0x56, 255},
    {0x00FFFF, PROFILE_H, 180, 359},
    {0x804020, PROFILE_S, 0x60, 255},
    {0x804020, PROFILE_V, 0x80, 255},
    {0xFF0000, PROFILE_Y, 76, 255},
    {0xFF0000, PROFILE_CR, 256, 255},
    {0x0000FF, PROFILE_CB, 256, 255},
    {0x808080, PROFILE_CR, 128, 255},
    {0xABCDEF, PROFILE_BYTE, 0xEF, 255},
    {0x123456, PROFILE_G | PROFILE_R, 0x12, 255},     // first bit in table order wins
    {0x123456, PROFILE_BYTE | PROFILE_B, 0x56, 255},
    {0x123456, PROFILE_LINES | PROFILE_DOTS, -1, 255},  // no channel: nothing to plot
};

TEST(ColourSpace, ProfileChannels) {
  for (const auto& c : kProfile) {
    SCOPED_TRACE(testing::Message() << std::hex << c.sample << " flags " << c.flags);
    int scale = 0;
    EXPECT_EQ(ProfileChannelValue(c.sample, c.flags, &scale), c.value);
    EXPECT_EQ(scale, c.full_scale);
  }
}

TEST(ColourSpace, ProfileRows) {
  EXPECT_EQ(ProfileRow(255, 255), 0);
  EXPECT_EQ(ProfileRow(0, 255), 127);
  EXPECT_EQ(ProfileRow(180, 359), 64);  // 180*127/359 truncates to 63
  EXPECT_EQ(ProfileRow(256, 255), 0);   // Cr 128
  EXPECT_EQ(ProfileRow(128, 255), 64);
  EXPECT_EQ(ProfileRow(359, 359), 0);
}

TEST(ColourSpace, CrCbPlanePoints) {
  EXPECT_EQ(CrCbPlaneX(0x808080), 128);
  EXPECT_EQ(CrCbPlaneY(0x808080), 128);
  EXPECT_EQ(CrCbPlaneX(0x0000FF), 256);  // pure blue falls just outside 256 x 256
  EXPECT_EQ(CrCbPlaneY(0xFF0000), 0);
  EXPECT_EQ(CrCbPlaneX(0xFF0000), 128 - 42);
}

TEST(ColourSpace, PixelReadingText32) {
  char text[512];
  const int n = FormatPixelReading(text, sizeof text, 3, 4, 0xFF0000, 32);
  const std::string expect =
      "(X,Y)=(3,4)\n"
      "(R,G,B)=(255,0,0)\n"
      "(H,S,V)=(0,255,255)\n"
      "(Y,Cr,Cb)=(76,128,-42)\n"
      "(Y,u,v)=(76,-36,157)\n"
      "(Y,I,Q)=(76,152,53)\n\n";
  EXPECT_EQ(std::string(text), expect);
  EXPECT_EQ(n, int(expect.size()));
}

TEST(ColourSpace, PixelReadingText8) {
  char text[128];
  FormatPixelReading(text, sizeof text, 0, 9, 0x17, 8);
  EXPECT_STREQ(text, "(X,Y)=(0,9)\n(Luminance)=(23)\n\n");
}

TEST(ColourSpace, PixelReadingTruncatesSafely) {
  char text[8];
  const int n = FormatPixelReading(text, sizeof text, 1000, 1000, 0xFFFFFF, 32);
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(text, "(X,Y)=(");
  EXPECT_EQ(FormatPixelReading(nullptr, 10, 0, 0, 0, 32), 0);
}

}  // namespace
