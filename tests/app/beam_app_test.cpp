// The beam application in-process with the simulated camera: the set-up's
// windows, then runs of the main function stopped after a number of frames.
// Every analysed pass is recorded (the state it found and the frame it took),
// and images 0 to 2 are compared pixel by pixel with the plain maths.
#include "core/platform.h"

#include "app/beam_app.h"
#include "boxes/boxes.h"
#include "capture/capture.h"
#include "capture/capture_private.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/bitmap_font.h"
#include "support/beam_run.h"
#include "support/test_runtime.h"
#include "text/line_input_seam.h"
#include "text/text_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---- what the loop did, pass by pass ----

struct Pass {
  BeamRun state;                    // as the pass found it
  std::vector<uint32_t> frame;      // the frame it copied into image 0
  std::vector<uint32_t> image1;     // images 1 and 2 as the previous pass left them
  std::vector<uint32_t> image2;
  std::string captions[4];
};

std::vector<Pass> g_passes;
std::function<void(int pass)> g_script;   // acts as the user, once per pass

std::vector<uint32_t> PixelsNow(unsigned n) {
  const ImageRecord& r = vnx_images[n];
  if (!r.in_use || r.bits != 32) return {};
  return std::vector<uint32_t>(vnx_pixels32[n], vnx_pixels32[n] + size_t(r.width) * r.height);
}

void Observe(const BeamRun& state, const uint32_t* frame) {
  Pass p;
  p.state = state;
  p.frame.assign(frame, frame + 640 * 480);
  p.image1 = PixelsNow(1);
  p.image2 = PixelsNow(2);
  for (int i = 0; i < 4; ++i) p.captions[i] = WindowTextOf(vnx_button_windows[i]);
  g_passes.push_back(std::move(p));
  if (g_script) g_script(int(g_passes.size()) - 1);
}

// ---- expected pictures from the plain maths ----

// The bitmap font as the library draws it: glyph rows ty - 14 .. ty - 1, bit 7
// leftmost, advance 8, a line feed back to the margin and 16 rows down.
void RenderText(uint32_t* img, int width, int height, int tx, int ty, const char* text, uint32_t colour) {
  const int tx0 = tx;
  for (const char* c = text; *c; ++c) {
    int code = static_cast<unsigned char>(*c);
    if (code == '\n') {
      tx = tx0;
      ty += FONT_LINE_PITCH;
      continue;
    }
    const uint8_t* glyph = BitmapFontGlyph(code);
    if (!glyph) continue;
    for (int row = 0; row < FONT_CELL_HEIGHT; ++row)
      for (int col = 0; col < FONT_CELL_WIDTH; ++col) {
        int x = tx + col, y = ty - FONT_CELL_HEIGHT + row;
        if ((glyph[row] & (0x80 >> col)) && x >= 0 && x < width && y >= 0 && y < height)
          img[y * width + x] = colour;
      }
    tx += FONT_CELL_WIDTH;
    if (tx > width - FONT_CELL_WIDTH) {
      tx = tx0;
      ty += FONT_LINE_PITCH;
    }
  }
}

struct Expected {
  BeamRun after;
  std::vector<uint32_t> image1, image2;
  std::string text;
};

Expected ExpectedPass(const Pass& p) {
  Expected e;
  e.after = p.state;
  ReferenceMeasureFrame(&e.after, p.frame.data());
  e.image1.assign(640 * 300, 0);
  e.image2.assign(300 * 480, 0);
  char text[128];
  std::snprintf(text, sizeof text, "max: %3d, min: %3d\n dx: %3d,  dy: %3d\n", e.after.max, e.after.min,
                p.state.dx, p.state.dy);
  e.text = text;
  RenderText(e.image1.data(), 640, 300, 0, 20, text, kColourReadings);
  ReferenceMeasureBands(&e.after, p.frame.data());
  ReferenceDrawPlotX(e.after, e.image1.data());
  ReferenceDrawPlotY(e.after, e.image2.data());
  return e;
}

// First differing pixel, for a readable failure.
::testing::AssertionResult SamePixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                                      int width) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure() << "pixel (" << i % width << ", " << i / width << ") is 0x" << std::hex
                                           << got[i] << ", expected 0x" << want[i];
  return ::testing::AssertionSuccess();
}

void PressButton(int index) {
  HWND b = vnx_button_windows[index];
  RECT r;
  GetClientRect(b, &r);
  LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(b, WM_LBUTTONUP, 0, at);
}

void TypeLines(const char* text) {
  for (const char* c = text; *c; ++c) AppendTypedUnit(*c == '\n' ? L'\r' : wchar_t(*c));
}

// Runs the main function as Start does, with a frame limit, recording every pass.
std::string RunMain(int frames) {
  g_passes.clear();
  std::string console = RunMain(frames, Observe);
  g_script = nullptr;
  return console;
}

POINT WindowCorner(HWND w) {
  RECT r, work;
  GetWindowRect(w, &r);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return POINT{r.left - work.left, r.top - work.top};
}

// The console's pixels, read from its off-screen bitmap.
std::vector<uint32_t> ConsolePixels(int n) {
  const TextWindowRecord& r = vnx_text_windows[n];
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.width;
  bi.bmiHeader.biHeight = -r.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(r.memory_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(r.memory_dc);
  HGDIOBJ old = SelectObject(dc, dib);
  BitBlt(dc, 0, 0, r.width, r.height, r.memory_dc, 0, 0, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> out(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + r.width * r.height);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return out;
}

class BeamApp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpProfilerOnSimulatedCamera(); }
  void SetUp() override {
    vgr_sim_fault.store(kSimNoFault);
    ClearTypedRing();
  }
};

}  // namespace

TEST_F(BeamApp, SetUpLaysOutTheWindowsAndButtons) {
  struct {
    unsigned n;
    const char* title;
    int x, y, width, height;
  } images[] = {{0, "beam cross-section", 0, 0, 640, 480},
                {1, "along x", 0, 516, 640, 300},
                {2, "along y", 650, 0, 300, 480}};
  for (auto& im : images) {
    const ImageRecord& r = vnx_images[im.n];
    ASSERT_TRUE(r.in_use) << im.n;
    EXPECT_EQ(r.bits, 32u);
    EXPECT_EQ(r.zoom, 100);
    EXPECT_EQ(r.width, im.width);
    EXPECT_EQ(r.height, im.height);
    EXPECT_STREQ(r.title, im.title);
    POINT at = WindowCorner(r.window);
    EXPECT_EQ(at.x, im.x) << im.title;
    EXPECT_EQ(at.y, im.y) << im.title;
    SIZE client = ClientSizeOf(r.window);
    EXPECT_EQ(client.cx, im.width);
    EXPECT_EQ(client.cy, im.height);
    for (uint32_t px : PixelsNow(im.n)) ASSERT_EQ(px, 0u) << "image " << im.n << " is black before Start";
  }
  EXPECT_EQ(vnx_current_text_window, 0);
  HWND console = vnx_text_windows[0].window;
  ASSERT_TRUE(vnx_text_windows[0].in_use);
  POINT at = WindowCorner(console);
  EXPECT_EQ(at.x, 650);
  EXPECT_EQ(at.y, 516);
  EXPECT_EQ(ClientSizeOf(console).cx, 300);
  EXPECT_EQ(ClientSizeOf(console).cy, 200);

  ASSERT_TRUE(vnx_button_box != nullptr);
  EXPECT_EQ(vnx_button_count, 4);
  at = WindowCorner(vnx_button_box);
  EXPECT_EQ(at.x, 650);
  EXPECT_EQ(at.y, 752);
  EXPECT_EQ(ClientSizeOf(vnx_button_box).cx, 300);
  EXPECT_EQ(ClientSizeOf(vnx_button_box).cy, 64);
  const char* captions[] = {"Save", "gc off", "gamma", "gc  2.20"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WindowTextOf(vnx_button_windows[i]), captions[i]) << i;

  // The console shows the key guide: the same pixels as printing it into a
  // fresh console of the same size.
  std::vector<uint32_t> shown = ConsolePixels(0);
  ASSERT_EQ(VNX_OpenTextWindow(9, 0, 0, 300, 200), 0);
  VNX_Printf("S: Start\nC: Stop\nX: Exit\n");
  std::vector<uint32_t> guide = ConsolePixels(9);
  VNX_CloseTextWindow(9);
  VNX_SelectTextWindow(0);
  EXPECT_TRUE(SamePixels(shown, guide, 300));
}

TEST_F(BeamApp, EveryPassMatchesThePlainMaths) {
  const int kFrames = 6;
  std::string console = RunMain(kFrames);
  ASSERT_EQ(int(g_passes.size()), kFrames);

  // The opening lines: the simulated camera's gamma sits at 20 percent (1.00).
  double gamma = -9, exposure = -9;
  int gamma_mode = -1, exposure_mode = -1;
  ASSERT_EQ(std::sscanf(console.c_str(), "initializing...started\ngamma: %lf mode: %d\nexposure: %lf mode: %d\n",
                        &gamma, &gamma_mode, &exposure, &exposure_mode),
            4)
      << console;
  EXPECT_DOUBLE_EQ(gamma, 1.0);
  EXPECT_GE(exposure, 0.0);
  EXPECT_LE(exposure, 100.0);
  EXPECT_TRUE(gamma_mode == 0 || gamma_mode == 1);
  EXPECT_NE(console.find("\nstopped\n"), std::string::npos) << console;
  EXPECT_EQ(console.substr(console.size() - 8), "stopped\n");

  // A run starts afresh: the first pass has no centre and no widths yet.
  const BeamRun& first = g_passes[0].state;
  EXPECT_EQ(first.centreValid, 0);
  EXPECT_EQ(first.max, 0);
  EXPECT_EQ(first.min, 0);
  EXPECT_EQ(first.dx, 0);
  EXPECT_EQ(first.dy, 0);
  EXPECT_EQ(first.gcOn, 0);
  EXPECT_EQ(first.gc, 2.2);

  for (int k = 0; k < kFrames; ++k) {
    Expected e = ExpectedPass(g_passes[k]);
    if (k == 0) {
      EXPECT_EQ(e.after.cx, 320);
      EXPECT_EQ(e.after.cy, 240);
      EXPECT_NE(e.text.find(" dx:   0,  dy:   0\n"), std::string::npos) << e.text;
    }
    if (k + 1 < kFrames) {
      // The next pass found what this one left: the state and both plots.
      const Pass& next = g_passes[k + 1];
      EXPECT_EQ(next.state.max, e.after.max) << k;
      EXPECT_EQ(next.state.min, e.after.min) << k;
      EXPECT_EQ(next.state.cx, e.after.cx) << k;
      EXPECT_EQ(next.state.cy, e.after.cy) << k;
      EXPECT_EQ(next.state.dx, e.after.dx) << k;
      EXPECT_EQ(next.state.dy, e.after.dy) << k;
      EXPECT_EQ(next.state.centreValid, 1) << k;
      EXPECT_TRUE(SamePixels(next.image1, e.image1, 640)) << "image 1 after pass " << k;
      EXPECT_TRUE(SamePixels(next.image2, e.image2, 300)) << "image 2 after pass " << k;
    } else {
      EXPECT_TRUE(SamePixels(PixelsNow(1), e.image1, 640)) << "image 1 after the last pass";
      EXPECT_TRUE(SamePixels(PixelsNow(2), e.image2, 300)) << "image 2 after the last pass";
      std::vector<uint32_t> image0 = g_passes[k].frame;
      DrawCentreCross(image0.data(), e.after.cx, e.after.cy);
      EXPECT_TRUE(SamePixels(PixelsNow(0), image0, 640)) << "image 0 after the last pass";

      // The same, spelled out for the last pass.
      const BeamRun& a = e.after;
      const uint32_t* im0 = vnx_pixels32[0];
      const uint32_t* im1 = vnx_pixels32[1];
      const uint32_t* im2 = vnx_pixels32[2];
      for (int x = 0; x < 640; ++x) EXPECT_EQ(im0[a.cy * 640 + x], kColourTeal) << "cross row at x " << x;
      for (int y = 0; y < 480; ++y) EXPECT_EQ(im0[y * 640 + a.cx], kColourTeal) << "cross column at y " << y;
      EXPECT_EQ(im1[2 * 640 + a.left], kColourOlive);
      EXPECT_EQ(im1[2 * 640 + a.right], kColourOlive);
      EXPECT_EQ(im2[a.top * 300 + 2], kColourOlive);
      EXPECT_EQ(im2[a.bottom * 300 + 2], kColourOlive);
      for (int x = 0; x < 640; ++x)
        EXPECT_EQ(im1[(299 - int(a.profileX[x] / 3840)) * 640 + x], kColourWhite) << "x profile at " << x;
      for (int y = 0; y < 480; ++y)
        EXPECT_EQ(im2[y * 300 + 299 - int(a.profileY[y] / 3840)], kColourWhite) << "y profile at " << y;
      // The model's peak under the centre, unless the profile lies on it there.
      int peak = ModelPosition(ModelGauss(0, a.dx), a.max, a.min);
      if (299 - int(a.profileX[a.cx] / 3840) != peak && a.cx != a.left && a.cx != a.right) {
        EXPECT_EQ(im1[peak * 640 + a.cx], kColourPurple);
      }
      int level_purple = 0;
      for (int x = 0; x < 640; ++x) level_purple += im1[(299 - a.half) * 640 + x] == kColourPurple;
      EXPECT_GT(level_purple, 500);
      int text_pixels = 0;
      for (int y = 6; y < 36; ++y)
        for (int x = 0; x < 160; ++x) text_pixels += im1[y * 640 + x] == kColourReadings;
      EXPECT_GT(text_pixels, 100);
      // A beam is there: the simulated camera's spot is bright and found.
      EXPECT_GT(a.max, 100);
      EXPECT_GT(a.dx, 5);
      EXPECT_LT(a.dx, 639);
    }
  }
}

TEST_F(BeamApp, ButtonsSwitchTheCorrectionAndSetExponentAndGamma) {
  ResetSimulatedCameraSettings();
  // Presses are made during pass k and served in pass k + 1; each console
  // question takes the next typed line.
  TypeLines("0.05\n20\n0.04\n7\nabc\n20.5\n2.5\n0.05\n20\nxyz\n1\n");
  const int press_at[] = {1, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2};
  const int kPresses = int(sizeof press_at / sizeof press_at[0]);
  std::vector<long> camera_gamma;
  g_script = [&](int pass) {
    camera_gamma.push_back(vgr_sim_gamma.load());
    if (pass < kPresses) PressButton(press_at[pass]);
  };
  std::string console = RunMain(kPresses + 2);
  ASSERT_EQ(int(g_passes.size()), kPresses + 2);

  // Pass p + 2 shows the effect of the press made in pass p.
  auto after = [&](int p) -> const Pass& { return g_passes[p + 2]; };
  EXPECT_EQ(g_passes[1].state.gcOn, 0);
  EXPECT_EQ(g_passes[1].captions[1], "gc off");
  EXPECT_EQ(after(0).state.gcOn, 1);
  EXPECT_EQ(after(0).captions[1], "gc on");
  struct {
    double gc;
    const char* caption;
  } exponents[] = {{0.05, "gc  0.05"}, {20.0, "gc 20.00"}, {2.2, "gc  2.20"},
                   {7.0, "gc  7.00"},  {7.0, "gc  7.00"},  {2.2, "gc  2.20"}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(after(1 + i).state.gc, exponents[i].gc) << i;
    EXPECT_EQ(after(1 + i).captions[3], exponents[i].caption) << i;
    uint8_t table[256];
    BuildGcTable(exponents[i].gc, table);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(after(1 + i).state.gcTable[v], table[v]) << i;
  }
  struct {
    long device;
    const char* caption;
  } gammas[] = {{250, "gamma  2.50"}, {250, "gamma  2.50"}, {250, "gamma  2.50"}, {250, "gamma  2.50"},
                {100, "gamma  1.00"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(camera_gamma[size_t(7 + i + 2)], gammas[i].device) << i;
    EXPECT_EQ(after(7 + i).captions[2], gammas[i].caption) << i;
  }
  EXPECT_NE(console.find("gc is now  2.20\nInput gc: 0.05\n"), std::string::npos) << console;
  EXPECT_NE(console.find("gc is now  0.05\nInput gc: 20\n"), std::string::npos) << console;
  EXPECT_NE(console.find("gamma is now  1.00\nInput gamma: 2.5\n"), std::string::npos) << console;
  EXPECT_NE(console.find("gamma is now  2.50\nInput gamma: xyz\n"), std::string::npos) << console;

  // With the correction on the pictures still follow the plain maths.
  for (int k = 2; k + 1 < int(g_passes.size()); ++k) {
    Expected e = ExpectedPass(g_passes[k]);
    EXPECT_TRUE(SamePixels(g_passes[k + 1].image1, e.image1, 640)) << "image 1 after pass " << k;
    EXPECT_TRUE(SamePixels(g_passes[k + 1].image2, e.image2, 300)) << "image 2 after pass " << k;
  }

  // Start again: the switch is off and the exponent 2.2, and the captions say so.
  EXPECT_EQ(WindowTextOf(vnx_button_windows[1]), "gc on");
  g_script = nullptr;
  RunMain(1);
  ASSERT_EQ(g_passes.size(), 1u);
  EXPECT_EQ(g_passes[0].state.gcOn, 0);
  EXPECT_EQ(g_passes[0].state.gc, 2.2);
  EXPECT_EQ(g_passes[0].captions[1], "gc off");
  EXPECT_EQ(g_passes[0].captions[3], "gc  2.20");
  EXPECT_EQ(g_passes[0].captions[2], "gamma  1.00");
  ResetSimulatedCameraSettings();
}

TEST_F(BeamApp, ImagesOfOtherSizesOrDepthsAreLeftUndrawn) {
  // The user made image 1 smaller and image 2 an 8-bit image.
  ASSERT_EQ(VNX_DestroyImage(1), 0);
  ASSERT_EQ(VNX_CreateImage(1, "along x", 0, 516, 320, 200, 100), 0);
  ASSERT_EQ(VNX_DestroyImage(2), 0);
  ASSERT_EQ(VNX_CreateImage8(2, "along y", 650, 0, 300, 480, 100), 0);
  for (int i = 0; i < 320 * 200; ++i) vnx_pixels32[1][i] = 0x00123456;
  RunMain(3);
  EXPECT_EQ(g_passes.size(), 3u);
  // Cleared by every pass, and nothing drawn after.
  for (int i = 0; i < 320 * 200; ++i) ASSERT_EQ(vnx_pixels32[1][i], 0u) << i;
  for (int i = 0; i < 300 * 480; ++i) ASSERT_EQ(vnx_pixels8[2][i], 0u) << i;
  // Image 0 still carries the frame and its cross.
  Expected e = ExpectedPass(g_passes[2]);
  std::vector<uint32_t> image0 = g_passes[2].frame;
  DrawCentreCross(image0.data(), e.after.cx, e.after.cy);
  EXPECT_TRUE(SamePixels(PixelsNow(0), image0, 640));
  ASSERT_EQ(VNX_DestroyImage(1), 0);
  ASSERT_EQ(VNX_CreateImage(1, "along x", 0, 516, 640, 300, 100), 0);
  ASSERT_EQ(VNX_DestroyImage(2), 0);
  ASSERT_EQ(VNX_CreateImage(2, "along y", 650, 0, 300, 480, 100), 0);
}

namespace {
int g_ticks_running = 0;
void CALLBACK StopAfterFrames(HWND, UINT, UINT_PTR id, DWORD) {
  if (captureSlots[0].running.load() && ++g_ticks_running >= 8) {
    vnx_stop_request.store(1);
    KillTimer(nullptr, id);
  }
}
}  // namespace

TEST_F(BeamApp, FramesThatDoNotFitImage0AreSkipped) {
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 320, 240, 100), 0);
  for (int i = 0; i < 320 * 240; ++i) vnx_pixels32[0][i] = 0x00ABCDEF;
  g_ticks_running = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, StopAfterFrames);
  std::string console = RunMain(3);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_passes.empty());
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(vnx_pixels32[0][i], 0x00ABCDEFu) << i;
  EXPECT_EQ(console.substr(console.size() - 8), "stopped\n") << console;
  ASSERT_EQ(VNX_DestroyImage(0), 0);
  ASSERT_EQ(VNX_CreateImage(0, "beam cross-section", 0, 0, 640, 480, 100), 0);
}

TEST_F(BeamApp, FailedOpenReportsTheCodeAndReturns) {
  vgr_sim_fault.store(kSimNoStreamConfig);
  std::string console = RunMain(3);
  vgr_sim_fault.store(kSimNoFault);
  EXPECT_EQ(console, "initializing...Error 11\n");
  EXPECT_TRUE(g_passes.empty());
  EXPECT_EQ(captureSlots[0].running.load(), 0);
}

// The gamma and gc buttons ask on the console; with console 0 closed (Ctrl+Q)
// they open it again and wait for the line, rather than read a line nobody
// typed.
TEST_F(BeamApp, GammaAndGcPromptsReopenAClosedConsole) {
  struct Case {
    int button;
    int caption_slot;
    const char* caption;
    long camera_gamma;  // percent x 100 of the simulated camera
  } cases[] = {{2, 2, "gamma  1.50", 150}, {3, 3, "gc  1.50", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ResetSimulatedCameraSettings();
    ASSERT_EQ(VNX_CloseTextWindow(0), 0);
    TypeLines("1.5\n");
    g_script = [&](int pass) {
      if (pass == 0) PressButton(c.button);
    };
    RunMain(3);
    ASSERT_EQ(g_passes.size(), 3u);
    EXPECT_TRUE(vnx_text_windows[0].in_use) << "the prompt had no console";
    EXPECT_EQ(g_passes[2].captions[c.caption_slot], c.caption);
    EXPECT_EQ(TypedUnitCount(), 0) << "the typed line was not taken";
    EXPECT_EQ(vgr_sim_gamma.load(), c.camera_gamma);
  }
  ResetSimulatedCameraSettings();
}
