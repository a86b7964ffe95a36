// Colour readings on real images: rows, profile and Cb/Cr plots, and the
// views that land in new images.
#include "core/platform.h"
#include "image/image.h"
#include "imgproc/colour_readings.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class ColourReadings : public testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    DestroyAll();
  }
  void TearDown() override { DestroyAll(); }
  static void DestroyAll() {
    for (unsigned n = 0; n < 256; n++)
      if (vnx_images[n].in_use) VNX_DestroyImage(n);
    PumpMessages();
  }
  // Image n filled with `fill` (32-bit) or index `fill` (8-bit).
  static void Make(unsigned n, int w, int h, int bits, uint32_t fill = 0) {
    ASSERT_EQ(CreateImage(n, "src", 0, 0, w, h, bits, 100), 0) << w << "x" << h;
    GdiFlush();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (bits == 32) vnx_pixels32[n][y * w + x] = fill;
        else vnx_pixels8[n][y * ImageStride8(w) + x] = uint8_t(fill);
      }
  }
  static uint32_t At(unsigned n, int x, int y) {
    GdiFlush();
    return vnx_pixels32[n][y * vnx_images[n].width + x] & 0xFFFFFF;
  }
  // Rows of column x (of the current image) holding `colour`.
  static std::vector<int> RowsWith(unsigned n, int x, uint32_t colour) {
    std::vector<int> rows;
    for (int y = 0; y < vnx_images[n].height; y++)
      if (At(n, x, y) == colour) rows.push_back(y);
    return rows;
  }
  static bool AnyPixelIn(unsigned n, int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (At(n, x, y) == colour) return true;
    return false;
  }
};

TEST_F(ColourReadings, HsvFunctions) {
  struct Case {
    uint32_t colour;
    int h, s, v;
  } cases[] = {{0xFF0000, 0, 255, 255}, {0x00FF00, 120, 255, 255}, {0x0000FF, 240, 255, 255},
               {0x00FFFF, 180, 255, 255}, {0xFFFF00, 60, 255, 255}, {0xFF00FF, 300, 255, 255},
               {0x808080, 0, 0, 128}, {0xFFFFFF, 0, 0, 255}};
  for (const auto& c : cases) {
    int h = -1, s = -1, v = -1;
    VNX_RgbToHsv(c.colour, &h, &s, &v);
    EXPECT_EQ(h, c.h) << std::hex << c.colour;
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(VNX_GetHue(c.colour), c.h);
    EXPECT_EQ(VNX_GetSaturation(c.colour), c.s);
    EXPECT_EQ(VNX_GetHsvValue(c.colour), c.v);
  }
  EXPECT_EQ(VNX_HsvToRgb(255, 255, 60), 0xFFFF00u);
  EXPECT_EQ(VNX_HsvToRgb(255, 300, 0), 0xFF0000u);
}

TEST_F(ColourReadings, ReadImageRow32And8) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 5, 3, 32));
  for (int x = 0; x < 5; x++) vnx_pixels32[0][1 * 5 + x] = 0x100 + x;
  uint32_t words[8];
  std::memset(words, 0xEE, sizeof words);
  ReadImageRow(1, words, 8);  // beyond the width reads 0
  const uint32_t expect[8] = {0x100, 0x101, 0x102, 0x103, 0x104, 0, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(words[i], expect[i]) << i;
  ReadImageRow(-1, words, 3);  // row outside (unsigned compare): zeros
  EXPECT_EQ(words[0] | words[1] | words[2], 0u);
  ReadImageRow(3, words, 3);
  EXPECT_EQ(words[0] | words[1] | words[2], 0u);

  ASSERT_NO_FATAL_FAILURE(Make(1, 5, 2, 8));
  for (int x = 0; x < 5; x++) vnx_pixels8[1][8 + x] = uint8_t(10 + x);
  uint8_t bytes[7];
  std::memset(bytes, 0xEE, sizeof bytes);
  ReadImageRow(1, bytes, 7);
  const uint8_t expect8[7] = {10, 11, 12, 13, 14, 0, 0};
  for (int i = 0; i < 7; i++) EXPECT_EQ(bytes[i], expect8[i]) << i;

  // No image in use: nothing is written.
  VNX_DestroyImage(1);
  std::memset(words, 0xEE, sizeof words);
  ReadImageRow(0, words, 4);
  EXPECT_EQ(words[0], 0xEEEEEEEEu);
  vnx_current_image = 300;
  ReadImageRow(0, words, 4);
  EXPECT_EQ(words[0], 0xEEEEEEEEu);
  vnx_current_image = 0;
}

TEST_F(ColourReadings, ProfileRowsByChannel) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 128, 128, 32));
  // Full scale on row 0, 0 on row 127, hue 180 on row 64, Cr 128 on row 0.
  const uint32_t red = 0xFF0000, cyan = 0x00FFFF;
  PlotProfile(&red, 0, 1, PROFILE_R | PROFILE_DOTS, 0x111111);
  PlotProfile(&red, 1, 1, PROFILE_G | PROFILE_DOTS, 0x222222);
  PlotProfile(&cyan, 2, 1, PROFILE_H | PROFILE_DOTS, 0x333333);
  PlotProfile(&red, 3, 1, PROFILE_CR | PROFILE_DOTS, 0x444444);
  const uint8_t byte = 128;
  PlotProfile(&byte, 4, 1, PROFILE_BYTE | PROFILE_DOTS, 0x555555);
  EXPECT_EQ(RowsWith(0, 0, 0x111111), std::vector<int>{0});
  EXPECT_EQ(RowsWith(0, 1, 0x222222), std::vector<int>{127});
  EXPECT_EQ(RowsWith(0, 2, 0x333333), std::vector<int>{64});
  EXPECT_EQ(RowsWith(0, 3, 0x444444), std::vector<int>{0});
  EXPECT_EQ(RowsWith(0, 4, 0x555555), std::vector<int>{64});
  EXPECT_EQ(vnx_lastx, 4);
  EXPECT_EQ(vnx_lasty, 64);
}

TEST_F(ColourReadings, ProfileStyles) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 128, 128, 32));
  const uint32_t samples[2] = {0x000000, 0xFF0000};  // R 0 then 255
  // Lines join the samples: column 1 is covered from row 127 up to row 0.
  PlotProfile(samples, 0, 2, PROFILE_R | PROFILE_LINES, 0xFF0000);
  EXPECT_EQ(RowsWith(0, 0, 0xFF0000).front(), 64);
  EXPECT_EQ(RowsWith(0, 0, 0xFF0000).back(), 127);
  EXPECT_EQ(RowsWith(0, 1, 0xFF0000).front(), 0);
  // Dots: one pixel per sample.
  PlotProfile(samples, 2, 2, PROFILE_R | PROFILE_DOTS, 0x00FF00);
  EXPECT_EQ(RowsWith(0, 2, 0x00FF00), std::vector<int>{127});
  EXPECT_EQ(RowsWith(0, 3, 0x00FF00), std::vector<int>{0});
  // Neither style, or no channel: nothing.
  vnx_lastx = vnx_lasty = -7;
  PlotProfile(samples, 2, 2, PROFILE_R, 0x0000FF);
  PlotProfile(samples, 2, 2, PROFILE_LINES, 0x0000FF);
  PlotProfile(nullptr, 2, 2, PROFILE_R | PROFILE_LINES, 0x0000FF);
  EXPECT_FALSE(AnyPixelIn(0, 0, 0, 3, 127, 0x0000FF));
  EXPECT_EQ(vnx_lastx, -7);
}

TEST_F(ColourReadings, CrCbLineFrameAndAlternatingPath) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 256, 256, 32));
  // Three samples: grey (128,128), red (86,0), green (45,234).
  const uint32_t samples[3] = {0x808080, 0xFF0000, 0x00FF00};
  PlotCrCbLine(samples, 3);
  // Axes in grey away from the path; the labels in their colours.
  EXPECT_EQ(At(0, 200, 128), 0x808080u);
  EXPECT_EQ(At(0, 128, 200), 0x808080u);
  EXPECT_TRUE(AnyPixelIn(0, 110, 2, 125, 15, 0xFF8888));  // "Cr"
  EXPECT_TRUE(AnyPixelIn(0, 238, 130, 253, 143, 0x8888FF));  // "Cb"
  // grey -> red is the second sample's segment: magenta; red -> green is
  // white again and starts on the red point.
  EXPECT_TRUE(AnyPixelIn(0, 100, 64, 112, 64, 0xFF00FF));  // middle of (128,128)-(86,0)
  EXPECT_FALSE(AnyPixelIn(0, 100, 64, 112, 64, 0xFFFFFF));
  EXPECT_EQ(At(0, 86, 0), 0xFFFFFFu);
  EXPECT_TRUE(AnyPixelIn(0, 60, 117, 70, 117, 0xFFFFFF));  // middle of (86,0)-(45,234)
  EXPECT_EQ(At(0, 45, 234), 0xFFFFFFu);
  EXPECT_EQ(vnx_lastx, 45);
  EXPECT_EQ(vnx_lasty, 234);
}

TEST_F(ColourReadings, CrCbAreaRowsAreNotJoined) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 256, 256, 32));
  // Row 0: red then red (one point), row 1: green then green.
  const uint32_t block[4] = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00};
  PlotCrCbArea(2, block, 2);
  EXPECT_EQ(At(0, 86, 0), 0xFFFFFFu);
  EXPECT_EQ(At(0, 45, 234), 0xFFFFFFu);
  // The middle of red -> green would be about (65, 117): nothing there.
  EXPECT_FALSE(AnyPixelIn(0, 60, 100, 70, 125, 0xFFFFFF));
  // Pure blue (x = 256) is outside the view: no crash, nothing drawn.
  const uint32_t blue = 0x0000FF;
  PlotCrCbArea(1, &blue, 1);
}

TEST_F(ColourReadings, LineViewBecomesLowestFreeNumber) {
  for (unsigned n = 0; n < 3; n++) ASSERT_NO_FATAL_FAILURE(Make(n, 100, 10, 32, 0xFF0000));
  VNX_SelectImage(1);
  const int view = DrawLineView(IDM_IW_LINE_RGB, 5);
  ASSERT_EQ(view, 3);
  EXPECT_EQ(vnx_current_image, 3u);
  EXPECT_EQ(vnx_images[3].width, 112);
  EXPECT_EQ(vnx_images[3].height, 128);
  EXPECT_EQ(vnx_images[3].bits, 32u);
  EXPECT_STREQ(vnx_images[3].title, "RGB(Y=5)");
  EXPECT_EQ(WindowTextOf(vnx_images[3].window), "RGB(Y=5)(100%)");
  // Red at full scale on row 0, green and blue on row 127 (blue drawn last).
  for (int x = 12; x < 112; x += 11) {
    EXPECT_EQ(At(3, x, 0), 0xFF0000u) << x;
    EXPECT_EQ(At(3, x, 127), 0x0000FFu) << x;
  }
  EXPECT_EQ(At(3, 11, 0), 0u) << "graphs start at x0 = 12";
  EXPECT_TRUE(AnyPixelIn(3, 2, 26, 9, 39, 0xFF0000));    // "R"
  EXPECT_TRUE(AnyPixelIn(3, 2, 58, 9, 71, 0x00FF00));    // "G"
  EXPECT_TRUE(AnyPixelIn(3, 2, 90, 9, 103, 0x0000FF));   // "B"
  EXPECT_EQ(vnx_tc, 0x0000FFu);  // the last label's state stays
  EXPECT_EQ(vnx_ty, 104);
}

TEST_F(ColourReadings, LineViewSizesAndTitles) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 100, 4, 32, 0x808080));
  struct Case {
    int command;
    const char* title;
    int w, h;
  } cases[] = {{IDM_IW_LINE_RGB, "RGB(Y=2)", 112, 128},
               {IDM_IW_LINE_HSV, "HSV(Y=2)", 112, 128},
               {IDM_IW_LINE_YCRCB, "YCrCb(Y=2)", 120, 128},
               {IDM_IW_LINE_CRCB, "CrCb(Y=2)", 256, 256}};
  for (const auto& c : cases) {
    VNX_SelectImage(0);
    const int view = DrawLineView(c.command, 2);
    ASSERT_GT(view, 0) << c.title;
    EXPECT_STREQ(vnx_images[view].title, c.title);
    EXPECT_EQ(vnx_images[view].width, c.w) << c.title;
    EXPECT_EQ(vnx_images[view].height, c.h) << c.title;
  }
  // YCrCb of grey: Y at row 127 - 128*127/255 = 64, Cr and Cb (128) likewise.
  const int ycc = 3;
  EXPECT_EQ(At(ycc, 20, 64), 0x8888FFu);  // Cb drawn last
  EXPECT_TRUE(AnyPixelIn(ycc, 4, 26, 11, 39, 0xFFFFFF));  // "Y" at x 4
  // CrCb of grey: the whole path is the centre point, last drawn by the
  // 100th sample, whose colour is magenta (white, magenta, white, ...).
  EXPECT_EQ(At(4, 128, 128), 0xFF00FFu);
}

TEST_F(ColourReadings, LumiViewOnlyFor8Bit) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 50, 4, 8, 200));
  EXPECT_EQ(DrawLineView(IDM_IW_LINE_RGB, 1), -1) << "a word view would overrun a byte row";
  EXPECT_EQ(vnx_images[1].in_use, 0u);
  VNX_SelectImage(0);
  const int view = DrawLineView(IDM_IW_LINE_LUMI, 1);
  ASSERT_EQ(view, 1);
  EXPECT_STREQ(vnx_images[1].title, "Luminance(Y=1)");
  EXPECT_EQ(vnx_images[1].width, 62);
  EXPECT_EQ(vnx_images[1].height, 128);
  EXPECT_EQ(vnx_images[1].bits, 32u);
  const int row = 127 - 200 * 127 / 255;
  EXPECT_EQ(At(1, 12, row), 0xFFFFFFu);
  EXPECT_EQ(At(1, 61, row), 0xFFFFFFu);

  ASSERT_NO_FATAL_FAILURE(Make(2, 20, 2, 32));
  EXPECT_EQ(DrawLineView(IDM_IW_LINE_LUMI, 0), -1) << "a byte view of a word row";
  EXPECT_EQ(DrawAreaCrCbView(0, 0, 1, 1), 3) << "32-bit source works";
  VNX_SelectImage(0);
  EXPECT_EQ(DrawAreaCrCbView(0, 0, 1, 1), -1) << "8-bit has no chroma to plot";
  EXPECT_EQ(DrawLineView(12345, 0), -1);
}

TEST_F(ColourReadings, NothingHappensWithAllNumbersInUse) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 20, 3, 32, 0xFF0000));
  // Every other number is taken (records only: creation refuses them).
  for (unsigned n = 1; n < 256; n++) vnx_images[n].in_use = 1;
  const int view = DrawLineView(IDM_IW_LINE_RGB, 0);
  const int area = DrawAreaCrCbView(0, 0, 3, 1);
  for (unsigned n = 1; n < 256; n++) vnx_images[n].in_use = 0;
  EXPECT_EQ(view, -1);
  EXPECT_EQ(area, -1);
  EXPECT_EQ(vnx_current_image, 0u);
}

TEST_F(ColourReadings, AreaViewTitleAndPlot) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 10, 10, 32, 0x808080));
  vnx_pixels32[0][3 * 10 + 4] = 0xFF0000;
  const int view = DrawAreaCrCbView(4, 3, 5, 6);  // includes the red pixel
  ASSERT_EQ(view, 1);
  EXPECT_EQ(vnx_current_image, 1u);
  EXPECT_STREQ(vnx_images[1].title, "CrCb(4,3)-(5,6)");
  EXPECT_EQ(vnx_images[1].width, 256);
  EXPECT_EQ(vnx_images[1].height, 256);
  EXPECT_EQ(At(1, 86, 0), 0xFFFFFFu);    // red
  EXPECT_EQ(At(1, 128, 128), 0xFFFFFFu);  // grey
  // Swapped corners are put in order.
  VNX_SelectImage(0);
  const int again = DrawAreaCrCbView(5, 6, 4, 3);
  ASSERT_EQ(again, 2);
  EXPECT_STREQ(vnx_images[2].title, "CrCb(4,3)-(5,6)");
}

// Everything printed to console 0 while it logs, read back from its log file.
std::string LoggedText() {
  FILE* f = vnx_text_windows[0].log_file;
  if (!f) return "";
  fflush(f);
  fseek(f, 0, SEEK_SET);
  std::string text;
  for (int c; (c = fgetc(f)) != EOF;) text += char(c);
  fseek(f, 0, SEEK_END);
  return text;
}

TEST_F(ColourReadings, PixelReadingPrintsItsLines) {
  ASSERT_NO_FATAL_FAILURE(Make(0, 4, 4, 32, 0xFF0000));
  ASSERT_NO_FATAL_FAILURE(Make(1, 4, 4, 8, 0x17));
  ASSERT_EQ(VNX_OpenTextWindow(0, -1, -1, -1, -1), 0);
  ASSERT_EQ(VNX_StartLog(0), 0);
  VNX_SelectImage(0);
  PrintPixelReading(1, 2);
  VNX_SelectImage(1);
  PrintPixelReading(3, 0);
  const std::string text = LoggedText();
  VNX_CloseTextWindow(0);
  PumpMessages();
  EXPECT_EQ(text,
            "(X,Y)=(1,2)\n"
            "(R,G,B)=(255,0,0)\n"
            "(H,S,V)=(0,255,255)\n"
            "(Y,Cr,Cb)=(76,128,-42)\n"
            "(Y,u,v)=(76,-36,157)\n"
            "(Y,I,Q)=(76,152,53)\n\n"
            "(X,Y)=(3,0)\n"
            "(Luminance)=(23)\n\n");
}

TEST_F(ColourReadings, CommandsOnFreeNumbersDoNothing) {
  CommandPixelReading(7);
  CommandLineView(7, IDM_IW_LINE_RGB);
  CommandAreaCrCb(300);
  for (unsigned n = 0; n < 256; n++) EXPECT_EQ(vnx_images[n].in_use, 0u);
}

}  // namespace
