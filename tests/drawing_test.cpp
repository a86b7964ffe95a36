// Drawing primitives and bitmap-font text on hand-made images: a record of the
// image table is filled in by the test and pointed at the test's own memory.
#include "core/platform.h"

#include "image/image.h"
#include "imgproc/imgproc.h"
#include "imgproc/pure/bitmap_font.h"
#include "support/plain_pbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<int, int>;
using PointSet = std::set<Point>;

PointSet Rect(int x0, int y0, int x1, int y1) {
  PointSet s;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) s.insert({x, y});
  return s;
}

class Drawing : public ::testing::Test {
 protected:
  static constexpr unsigned kImage = 201;
  static constexpr unsigned kOther = 202;

  void SetUp() override {
    for (unsigned n : {kImage, kOther}) {
      saved_[n - kImage] = vnx_images[n];
      saved32_[n - kImage] = vnx_pixels32[n];
      saved8_[n - kImage] = vnx_pixels8[n];
    }
    saved_current_ = vnx_current_image;
    ResetDrawingState();
  }
  void TearDown() override {
    for (unsigned n : {kImage, kOther}) {
      vnx_images[n] = saved_[n - kImage];
      vnx_pixels32[n] = saved32_[n - kImage];
      vnx_pixels8[n] = saved8_[n - kImage];
    }
    vnx_current_image = saved_current_;
    ResetDrawingState();
  }

  // A current image of the given depth, every pixel (padding included) `fill`.
  void Make(int bits, int w, int h, uint32_t fill = 0, unsigned n = kImage) {
    ImageRecord r;
    memset(&r, 0, sizeof r);
    r.in_use = 1;
    r.bits = uint32_t(bits);
    r.width = w;
    r.height = h;
    r.zoom = 100;
    vnx_images[n] = r;
    auto& b32 = n == kImage ? p32_ : other32_;
    auto& b8 = n == kImage ? p8_ : other8_;
    if (bits == 32) {
      b32.assign(size_t(w) * h, fill);
      vnx_pixels32[n] = b32.data();
      vnx_pixels8[n] = reinterpret_cast<uint8_t*>(b32.data());
    } else {
      b8.assign(size_t(ImageStride8(w)) * h, uint8_t(fill));
      vnx_pixels8[n] = b8.data();
      vnx_pixels32[n] = reinterpret_cast<uint32_t*>(b8.data());
    }
    vnx_current_image = kImage;
    bits_ = bits;
    w_ = w;
    h_ = h;
  }

  uint32_t At(int x, int y) const {
    return bits_ == 32 ? p32_[size_t(y) * w_ + x] : p8_[size_t(y) * ImageStride8(w_) + x];
  }
  uint32_t& At32(int x, int y) { return p32_[size_t(y) * w_ + x]; }
  uint8_t& At8(int x, int y) { return p8_[size_t(y) * ImageStride8(w_) + x]; }

  // Pixels that no longer hold `background`.
  PointSet Changed(uint32_t background = 0) const {
    PointSet s;
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++)
        if (At(x, y) != background) s.insert({x, y});
    return s;
  }
  PointSet WithValue(uint32_t value) const {
    PointSet s;
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++)
        if (At(x, y) == value) s.insert({x, y});
    return s;
  }
  std::vector<uint8_t> Bytes() const {
    if (bits_ == 8) return p8_;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p32_.data());
    return std::vector<uint8_t>(b, b + p32_.size() * 4);
  }
  void Randomise(std::mt19937& rng) {
    for (auto& p : p32_) p = rng();
    for (auto& p : p8_) p = uint8_t(rng());
  }
  Point LastPoint() const { return {vnx_lastx, vnx_lasty}; }

  std::vector<uint32_t> p32_, other32_;
  std::vector<uint8_t> p8_, other8_;
  int bits_ = 32, w_ = 0, h_ = 0;

 private:
  ImageRecord saved_[2];
  uint32_t* saved32_[2];
  uint8_t* saved8_[2];
  unsigned saved_current_ = 0;
};

// ---- pixels -------------------------------------------------------------------

TEST_F(Drawing, StartUpState) {
  vnx_color = 1, vnx_tc = 2, vnx_tttc = 3, vnx_tx = vnx_ty = vnx_tx0 = 4, vnx_lastx = vnx_lasty = 5;
  ResetDrawingState();
  EXPECT_EQ(vnx_color, 0x00FFFFFFu);
  EXPECT_EQ(vnx_tc, 0u);
  EXPECT_EQ(vnx_tttc, 0x00FFFFFFu);
  EXPECT_EQ(vnx_tx, 0);
  EXPECT_EQ(vnx_ty, 0);
  EXPECT_EQ(vnx_tx0, 0);
  EXPECT_EQ(LastPoint(), Point(0, 0));
}

TEST_F(Drawing, PutAndGetPixelOnBothDepths) {
  struct Case {
    int bits;
    uint32_t stored;  // what 0x00FF8040 leaves in the pixel
  } cases[] = {{32, 0x00FF8040u}, {8, 0x40u}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Make(c.bits, 7, 5);
    VNX_PutPixel(2, 1, 0x00FF8040u);
    EXPECT_EQ(At(2, 1), c.stored);
    EXPECT_EQ(Changed(), PointSet({{2, 1}}));
    EXPECT_EQ(VNX_GetPixel(2, 1), c.stored);
    EXPECT_EQ(GetPixelOrNone(2, 1), c.stored);
    for (Point p : {Point{-1, 0}, Point{7, 0}, Point{0, -1}, Point{0, 5}, Point{INT_MIN, INT_MAX}}) {
      EXPECT_EQ(VNX_GetPixel(p.first, p.second), 0u);
      EXPECT_EQ(GetPixelOrNone(p.first, p.second), 0xFFFFFFFFu);
      VNX_PutPixel(p.first, p.second, 0x123456);
      VNX_XorPixel(p.first, p.second);
    }
    EXPECT_EQ(Changed(), PointSet({{2, 1}}));
  }
}

TEST_F(Drawing, LastPointIsRecordedByTheRecordingFormsOnly) {
  Make(32, 4, 4);
  VNX_PutPixel(-9, 12, 1);  // outside, still recorded
  EXPECT_EQ(LastPoint(), Point(-9, 12));
  PlotPixel(1, 1, 1);
  XorPlotPixel(2, 2);
  EXPECT_EQ(LastPoint(), Point(-9, 12));
  VNX_XorPixel(3, 0);
  EXPECT_EQ(LastPoint(), Point(3, 0));
  EXPECT_EQ(Changed(), PointSet({{1, 1}, {2, 2}, {3, 0}}));
}

TEST_F(Drawing, InversionKeepsTheTopByteAndFlipsAllEightBits) {
  Make(32, 2, 1, 0xAB123456u);
  VNX_XorPixel(0, 0);
  XorPlotPixel(1, 0);
  EXPECT_EQ(At(0, 0), 0xABEDCBA9u);
  EXPECT_EQ(At(1, 0), 0xABEDCBA9u);
  Make(8, 2, 1, 0x12);
  VNX_XorPixel(0, 0);
  EXPECT_EQ(At(0, 0), 255u - 0x12u);
}

TEST_F(Drawing, EightBitRowPaddingIsNeverWritten) {
  Make(8, 5, 3, 0x77);  // stride 8: bytes 5..7 of each row are padding
  VNX_Line(-3, 1, 10, 1, 0x01);
  VNX_FillCircle(4, 1, 6);
  VNX_XorFillBox(-2, -2, 20, 20);
  for (int y = 0; y < 3; y++)
    for (int x = 5; x < 8; x++) EXPECT_EQ(p8_[size_t(y) * 8 + x], 0x77) << x << "," << y;
}

TEST_F(Drawing, NothingIsDrawnWithoutACurrentImage) {
  Make(32, 8, 8, 0x5555);
  std::vector<uint8_t> before = Bytes();
  for (int variant = 0; variant < 3; variant++) {
    if (variant == 0) vnx_current_image = 256;
    if (variant == 1) vnx_current_image = 0xFFFFFFFFu;
    if (variant == 2) {
      vnx_current_image = kImage;
      vnx_images[kImage].in_use = 0;
    }
    VNX_PutPixel(1, 1, 0);
    VNX_XorPixel(1, 1);
    VNX_Line(0, 0, 7, 7, 0);
    VNX_XorLine(0, 7, 7, 0);
    VNX_Box(0, 0, 7, 7);
    VNX_FillBox(0, 0, 7, 7);
    VNX_XorBox(0, 0, 7, 7);
    VNX_XorFillBox(0, 0, 7, 7);
    VNX_Circle(3, 3, 3, 0);
    VNX_XorCircle(3, 3, 2);
    VNX_FillCircle(3, 3, 3);
    VNX_XorFillCircle(3, 3, 3);
    VNX_Paint(1, 1);
    vnx_ty = 20;
    VNX_PutString("AB");
    EXPECT_EQ(VNX_GetPixel(1, 1), 0u);
    EXPECT_EQ(GetPixelOrNone(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(), before);
  }
  // Width 0: every character wraps.
  EXPECT_EQ(vnx_ty, 20 + 16 + 16);
}

TEST_F(Drawing, ClearImageZeroesTheWholeBufferOfTheNamedImage) {
  Make(8, 5, 3, 0x99, kOther);  // not current
  Make(32, 4, 2, 0x42);
  VNX_ClearImage(kOther);
  for (uint8_t b : other8_) EXPECT_EQ(b, 0);  // padding too: height x stride bytes
  EXPECT_EQ(WithValue(0x42).size(), 8u);      // the current image is untouched
  VNX_ClearImage(kImage);
  EXPECT_EQ(Changed().size(), 0u);

  Make(32, 4, 2, 0x42);
  vnx_images[kOther].in_use = 0;
  other8_.assign(other8_.size(), 0x99);
  VNX_ClearImage(kOther);
  VNX_ClearImage(256);
  VNX_ClearImage(0xFFFFFFFFu);
  for (uint8_t b : other8_) EXPECT_EQ(b, 0x99);
  EXPECT_EQ(WithValue(0x42).size(), 8u);
}

// Every pixel of a 32-bit image, of any size, and not one word past its end.
TEST_F(Drawing, ClearImageOfEverySizeStopsAtTheLastPixel) {
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 1}, {7, 5}, {640, 300}, {300, 480}, {641, 3}};
  for (const auto& size : sizes) {
    const size_t pixels = size_t(size.first) * size.second;
    Make(32, size.first, size.second, 0x00ABCDEFu);
    p32_.resize(pixels + 8, 0xDEADBEEFu);  // guard words after the image
    vnx_pixels32[kImage] = p32_.data();
    vnx_pixels8[kImage] = reinterpret_cast<uint8_t*>(p32_.data());
    VNX_ClearImage(kImage);
    EXPECT_EQ(size_t(std::count(p32_.begin(), p32_.begin() + pixels, 0u)), pixels) << size.first << "x" << size.second;
    EXPECT_EQ(std::count(p32_.begin() + pixels, p32_.end(), 0xDEADBEEFu), 8) << size.first << "x" << size.second;
  }
}

// ---- lines --------------------------------------------------------------------

TEST_F(Drawing, LinePixelSetsAndLastPoint) {
  struct Case {
    int x0, y0, x1, y1;
    PointSet pixels;
  } cases[] = {
      {3, 4, 3, 4, {{3, 4}}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // right to left: same pixels
      {1, 3, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {-5, 2, 5, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},  // clipped at the left
      {6, 9, 6, 5, {{6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}}},
  };
  for (int bits : {32, 8}) {
    for (auto& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + ": " + std::to_string(c.x0) + "," + std::to_string(c.y0) +
                   " - " + std::to_string(c.x1) + "," + std::to_string(c.y1));
      Make(bits, 10, 10);
      VNX_Line(c.x0, c.y0, c.x1, c.y1, 0x00C0FFEEu);
      EXPECT_EQ(Changed(), c.pixels);
      EXPECT_EQ(WithValue(bits == 32 ? 0x00C0FFEEu : 0xEEu), c.pixels);
      EXPECT_EQ(LastPoint(), Point(c.x1, c.y1));
      VNX_XorLine(c.x0, c.y0, c.x1, c.y1);
      EXPECT_EQ(LastPoint(), Point(c.x1, c.y1));
    }
  }
}

TEST_F(Drawing, LinesWithFarAwayEndPointsDrawOnlyTheirVisiblePart) {
  Make(32, 16, 12);
  VNX_Line(INT_MIN, 3, INT_MAX, 3, 7);
  EXPECT_EQ(Changed(), Rect(0, 3, 15, 3));
  EXPECT_EQ(LastPoint(), Point(INT_MAX, 3));
  Make(32, 16, 12);
  VNX_Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 7);  // the main diagonal
  PointSet diagonal;
  for (int i = 0; i < 12; i++) diagonal.insert({i, i});
  EXPECT_EQ(Changed(), diagonal);
  Make(32, 16, 12);
  VNX_XorLine(5, INT_MAX, 5, INT_MIN);
  EXPECT_EQ(Changed(), Rect(5, 0, 5, 11));
}

// ---- boxes --------------------------------------------------------------------

TEST_F(Drawing, BoxesInTheDrawingColour) {
  vnx_color = 0x00102030u;
  Make(32, 12, 12);
  VNX_Box(8, 6, 2, 1);  // any corner order
  PointSet outline;
  for (Point p : Rect(2, 1, 8, 6))
    if (p.first == 2 || p.first == 8 || p.second == 1 || p.second == 6) outline.insert(p);
  EXPECT_EQ(WithValue(0x00102030u), outline);
  EXPECT_EQ(Changed(), outline);
  EXPECT_EQ(LastPoint(), Point(8, 6));  // the fourth line ends at the first corner given

  for (auto box : {std::vector<int>{2, 1, 8, 6}, {8, 6, 2, 1}, {3, 3, 4, 4}, {5, 2, 5, 9}, {-4, -4, 20, 3}}) {
    Make(32, 12, 12);
    VNX_FillBox(box[0], box[1], box[2], box[3]);
    int x0 = std::max(std::min(box[0], box[2]), 0), x1 = std::min(std::max(box[0], box[2]), 11);
    int y0 = std::max(std::min(box[1], box[3]), 0), y1 = std::min(std::max(box[1], box[3]), 11);
    EXPECT_EQ(Changed(), Rect(x0, y0, x1, y1)) << box[0] << "," << box[1] << " " << box[2] << "," << box[3];
    EXPECT_EQ(WithValue(0x00102030u), Rect(x0, y0, x1, y1));
  }
}

TEST_F(Drawing, InvertedBoxesInvertEachPixelOnce) {
  for (auto box : {std::vector<int>{2, 1, 8, 6}, {8, 6, 2, 1}, {3, 3, 4, 4}, {1, 5, 9, 5}, {2, 2, 3, 7}, {4, 4, 4, 4}}) {
    SCOPED_TRACE(std::to_string(box[0]) + "," + std::to_string(box[1]) + " " + std::to_string(box[2]) +
                 "," + std::to_string(box[3]));
    int x0 = std::min(box[0], box[2]), x1 = std::max(box[0], box[2]);
    int y0 = std::min(box[1], box[3]), y1 = std::max(box[1], box[3]);
    PointSet outline;
    for (Point p : Rect(x0, y0, x1, y1))
      if (p.first == x0 || p.first == x1 || p.second == y0 || p.second == y1) outline.insert(p);
    // On an 8-bit image of zeros a pixel inverted twice would read 0 again.
    Make(8, 12, 12);
    VNX_XorFillBox(box[0], box[1], box[2], box[3]);
    EXPECT_EQ(Changed(), Rect(x0, y0, x1, y1));
    EXPECT_EQ(WithValue(255), Rect(x0, y0, x1, y1));
    if (x0 != x1) {
      Make(8, 12, 12);
      VNX_XorBox(box[0], box[1], box[2], box[3]);
      EXPECT_EQ(Changed(), outline);
      EXPECT_EQ(WithValue(255), outline);
    }
  }
}

// ---- circles ------------------------------------------------------------------

TEST_F(Drawing, CirclesOfSmallRadius) {
  const size_t counts[] = {1, 4, 12, 16};
  for (int r = 0; r <= 3; r++) {
    Make(32, 11, 11);
    VNX_Circle(5, 5, r, 0x00ABCDEFu);
    EXPECT_EQ(WithValue(0x00ABCDEFu).size(), counts[r]) << "r=" << r;
    EXPECT_EQ(Changed().size(), counts[r]) << "r=" << r;
  }
  Make(32, 11, 11);
  VNX_Circle(5, 5, 1, 9);
  EXPECT_EQ(Changed(), PointSet({{4, 5}, {6, 5}, {5, 4}, {5, 6}}));
  VNX_Circle(5, 5, 0, 9);
  EXPECT_EQ(LastPoint(), Point(5, 5));
  Make(32, 11, 11, 0x00404040u);
  VNX_XorCircle(5, 5, 0);  // the centre is inverted four times
  EXPECT_EQ(Changed(0x00404040u).size(), 0u);
  VNX_Circle(5, 5, -3, 9);
  VNX_XorCircle(5, 5, -3);
  VNX_FillCircle(5, 5, -3);
  VNX_XorFillCircle(5, 5, -3);
  EXPECT_EQ(Changed(0x00404040u).size(), 0u);
}

TEST_F(Drawing, FilledCircleOfRadiusThreeRowByRow) {
  std::map<int, std::pair<int, int>> rows = {{-3, {-1, 1}}, {-2, {-2, 2}}, {-1, {-3, 3}}, {0, {-3, 3}},
                                             {1, {-3, 3}},  {2, {-2, 2}},  {3, {-1, 1}}};
  PointSet disc;
  for (auto& r : rows)
    for (int x = r.second.first; x <= r.second.second; x++) disc.insert({10 + x, 8 + r.first});
  vnx_color = 0x00336699u;
  Make(32, 20, 16);
  VNX_FillCircle(10, 8, 3);
  EXPECT_EQ(Changed(), disc);
  EXPECT_EQ(WithValue(0x00336699u), disc);
  // Each pixel inverted once: on zeros every disc pixel reads 255.
  Make(8, 20, 16);
  VNX_XorFillCircle(10, 8, 3);
  EXPECT_EQ(WithValue(255), disc);
  EXPECT_EQ(Changed(), disc);
}

TEST_F(Drawing, FilledDiscsMatchTheirOutlineAndInvertOnce) {
  for (int r : {0, 1, 2, 4, 5, 7, 10, 13, 20, 31}) {
    SCOPED_TRACE("r=" + std::to_string(r));
    Make(32, 70, 70);
    VNX_Circle(35, 35, r, 1);
    std::map<int, std::pair<int, int>> extent;
    for (Point p : Changed()) {
      auto it = extent.find(p.second);
      if (it == extent.end())
        extent[p.second] = {p.first, p.first};
      else
        it->second = {std::min(it->second.first, p.first), std::max(it->second.second, p.first)};
    }
    PointSet disc;
    for (auto& e : extent)
      for (int x = e.second.first; x <= e.second.second; x++) disc.insert({x, e.first});
    Make(32, 70, 70);
    VNX_FillCircle(35, 35, r);
    EXPECT_EQ(Changed(), disc);
    Make(8, 70, 70);
    VNX_XorFillCircle(35, 35, r);
    EXPECT_EQ(WithValue(255), disc);
  }
}

// ---- exclusive-or shapes drawn twice restore the image --------------------------

TEST_F(Drawing, EveryInvertedShapeDrawnTwiceRestoresTheImage) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> coord(-30, 90);
  std::uniform_int_distribution<int> radius(1, 50);
  for (int bits : {32, 8}) {
    Make(bits, 61, 47);
    Randomise(rng);
    for (int i = 0; i < 600; i++) {
      const std::vector<uint8_t> before = Bytes();
      int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng), r = radius(rng);
      if (x1 == x0) x1++;  // a zero-width inverted box cancels its own columns
      for (int twice = 0; twice < 2; twice++) {
        switch (i % 6) {
          case 0: VNX_XorLine(x0, y0, x1, y1); break;
          case 1: VNX_XorBox(x0, y0, x1, y1); break;
          case 2: VNX_XorFillBox(x0, y0, x1, y1); break;
          case 3: VNX_XorCircle(x0, y0, r); break;
          case 4: VNX_XorFillCircle(x0, y0, r); break;
          case 5: VNX_XorPixel(x0, y0); break;
        }
        // Shapes through a point inside change something (a circle may miss the image).
        if (twice == 0 && i % 6 != 3 && x0 >= 0 && x0 < 61 && y0 >= 0 && y0 < 47) {
          EXPECT_NE(Bytes(), before) << "shape " << i % 6 << " drew nothing";
        }
      }
      ASSERT_EQ(Bytes(), before) << "bits " << bits << ", shape " << i % 6 << " at " << x0 << ","
                                 << y0 << " " << x1 << "," << y1 << " r " << r;
    }
  }
}

// ---- flood fill ---------------------------------------------------------------

// The 4-connected region of the seed's value, found breadth first.
PointSet Region(const std::vector<uint32_t>& px, int w, int h, int sx, int sy) {
  PointSet s;
  uint32_t target = px[size_t(sy) * w + sx];
  std::deque<Point> todo = {{sx, sy}};
  s.insert({sx, sy});
  while (!todo.empty()) {
    Point p = todo.front();
    todo.pop_front();
    const Point next[4] = {{p.first - 1, p.second}, {p.first + 1, p.second}, {p.first, p.second - 1},
                           {p.first, p.second + 1}};
    for (Point q : next) {
      if (q.first < 0 || q.first >= w || q.second < 0 || q.second >= h) continue;
      if (px[size_t(q.second) * w + q.first] != target || s.count(q)) continue;
      s.insert(q);
      todo.push_back(q);
    }
  }
  return s;
}

TEST_F(Drawing, PaintFillsExactlyTheFourConnectedRegion) {
  std::mt19937 rng(7);
  for (int bits : {32, 8}) {
    for (int trial = 0; trial < 40; trial++) {
      const int w = 20 + trial % 17, h = 15 + trial % 11;
      Make(bits, w, h);
      std::vector<uint32_t> values(size_t(w) * h);
      std::bernoulli_distribution wall(0.25 + 0.01 * (trial % 20));
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          uint32_t v = wall(rng) ? 0x00112233u : 0x00445566u;
          values[size_t(y) * w + x] = bits == 32 ? v : (v & 0xFF);
          if (bits == 32) At32(x, y) = v; else At8(x, y) = uint8_t(v);
        }
      int sx = int(rng() % unsigned(w)), sy = int(rng() % unsigned(h));
      PointSet region = Region(values, w, h, sx, sy);
      vnx_color = 0x00ABCDEFu;
      VNX_Paint(sx, sy);
      const uint32_t fill = bits == 32 ? 0x00ABCDEFu : 0xEFu;
      ASSERT_EQ(WithValue(fill), region) << "bits " << bits << ", trial " << trial;
    }
  }
}

TEST_F(Drawing, PaintOnAnAlreadyFilledSeedChangesNothing) {
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    Make(bits, 9, 9, bits == 32 ? 0x00FF8040u : 0x40u);
    VNX_Line(0, 4, 8, 4, 0x11);
    vnx_color = 0x00FF8040u;  // on an 8-bit image the fill would store 0x40
    vnx_lastx = vnx_lasty = -3;
    const std::vector<uint8_t> before = Bytes();
    VNX_Paint(2, 2);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(LastPoint(), Point(-3, -3));  // ended at once, drew no span
    VNX_Paint(-1, 2);
    VNX_Paint(2, 9);
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(Drawing, PaintStaysInsideAWhiteRegionWhoseTopByteIsSet) {
  // 0xFFFFFFFF is also what "outside" reads as; the fill must not run off the image.
  Make(32, 12, 8, 0xFFFFFFFFu);
  VNX_Line(0, 5, 11, 5, 0);
  vnx_color = 0x00FF0000u;
  VNX_Paint(3, 2);
  EXPECT_EQ(WithValue(0x00FF0000u), Rect(0, 0, 11, 4));
  EXPECT_EQ(WithValue(0xFFFFFFFFu), Rect(0, 6, 11, 7));
}

TEST_F(Drawing, PaintWithAnOverflowingSeedStackEndsAndFillsWhatItReached) {
  // A comb: row 0 is a corridor, below it 5000 teeth two rows deep, walls between.
  // The corridor's span offers one seed per tooth; the first 4000 fit the stack.
  const int teeth = 5000, w = 2 * teeth;
  Make(8, w, 3);
  for (int x = 1; x < w; x += 2) {
    At8(x, 1) = 9;
    At8(x, 2) = 9;
  }
  vnx_color = 5;
  VNX_Paint(0, 0);
  for (int x = 0; x < w; x++) ASSERT_EQ(At(x, 0), 5u) << x;
  for (int t = 0; t < teeth; t++) {
    uint32_t expected = t < 4000 ? 5u : 0u;
    ASSERT_EQ(At(2 * t, 1), expected) << "tooth " << t;
    ASSERT_EQ(At(2 * t, 2), expected) << "tooth " << t;
  }

  // A random maze far larger than the stack: the fill ends, and everything it
  // filled belongs to the region.
  std::mt19937 rng(99);
  Make(32, 400, 300);
  std::vector<uint32_t> values(size_t(400) * 300);
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 400; x++) values[size_t(y) * 400 + x] = At32(x, y) = (rng() % 100 < 38) ? 1 : 0;
  int sx = 0, sy = 0;
  while (At32(sx, sy) != 0) sx++;
  PointSet region = Region(values, 400, 300, sx, sy);
  vnx_color = 7;
  VNX_Paint(sx, sy);
  PointSet filled = WithValue(7);
  EXPECT_FALSE(filled.empty());
  for (Point p : filled) ASSERT_TRUE(region.count(p)) << p.first << "," << p.second;
}

// ---- text ---------------------------------------------------------------------

// Pixels a glyph sets with its cell's top-left corner at (x, y).
PointSet GlyphPixels(int code, int x, int y) {
  PointSet s;
  const uint8_t* g = BitmapFontGlyph(code);
  for (int r = 0; r < FONT_CELL_HEIGHT; r++)
    for (int c = 0; c < FONT_CELL_WIDTH; c++)
      if (g[r] & (0x80 >> c)) s.insert({x + c, y + r});
  return s;
}

TEST_F(Drawing, ThirteenLettersWrapAfterTwelveOnAHundredPixelImage) {
  Make(32, 100, 40);
  vnx_tc = 0x00FF00FFu;
  vnx_tx = vnx_tx0 = 0;
  vnx_ty = 14;
  VNX_PutString("MMMMMMMMMMMMM");
  PointSet expected;
  for (int i = 0; i < 12; i++) {
    PointSet g = GlyphPixels('M', 8 * i, 0);  // x = 0 to 88
    expected.insert(g.begin(), g.end());
  }
  PointSet g = GlyphPixels('M', 0, 16);
  expected.insert(g.begin(), g.end());
  EXPECT_EQ(WithValue(0x00FF00FFu), expected);
  EXPECT_EQ(Changed(), expected);
  EXPECT_EQ(vnx_tx, 8);
  EXPECT_EQ(vnx_ty, 30);
}

TEST_F(Drawing, WrapReturnsToTheMargin) {
  Make(32, 60, 40);
  vnx_tc = 1;
  vnx_tx = vnx_tx0 = 20;
  vnx_ty = 14;
  VNX_PutString("Hello!");  // cells at 20 .. 52 fill the line; "!" goes to the margin
  EXPECT_EQ(vnx_tx, 28);
  EXPECT_EQ(vnx_ty, 30);
  PointSet expected;
  const char* text = "Hello";
  for (int i = 0; i < 5; i++) {
    PointSet g = GlyphPixels(text[i], 20 + 8 * i, 0);
    expected.insert(g.begin(), g.end());
  }
  PointSet bang = GlyphPixels('!', 20, 16);
  expected.insert(bang.begin(), bang.end());
  EXPECT_EQ(Changed(), expected);
}

TEST_F(Drawing, LineFeedCarriageReturnAndTabInPrintfText) {
  Make(32, 200, 60);
  vnx_tc = 0x0040FF80u;
  vnx_tx = vnx_tx0 = 0;
  vnx_ty = 20;
  VNX_ImagePrintf("max: %3d, min: %3d\n", 255, 3);
  EXPECT_EQ(vnx_tx, 0);
  EXPECT_EQ(vnx_ty, 36);
  VNX_ImagePrintf(" dx: %3d,  dy: %3d\n", 41, 40);
  EXPECT_EQ(vnx_tx, 0);
  EXPECT_EQ(vnx_ty, 52);
  // Two text lines: rows 6..19 and 22..35 only.
  for (Point p : Changed()) {
    EXPECT_TRUE((p.second >= 6 && p.second <= 19) || (p.second >= 22 && p.second <= 35)) << p.second;
    EXPECT_EQ(At(p.first, p.second), 0x0040FF80u);
  }
  EXPECT_EQ(At(0, 6), 0u);
  PointSet m = GlyphPixels('m', 0, 6);
  for (Point p : m) EXPECT_EQ(At(p.first, p.second), 0x0040FF80u);

  // "\r" and "\t" are skipped without moving; bytes above 0x7F likewise.
  Make(32, 200, 30);
  vnx_tc = 3;
  vnx_tx = vnx_tx0 = 4;
  vnx_ty = 20;
  VNX_ImagePrintf("A\r\tB%c", 0xE9);
  std::vector<uint8_t> skipped = Bytes();
  EXPECT_EQ(vnx_tx, 20);
  EXPECT_EQ(vnx_ty, 20);
  Make(32, 200, 30);
  vnx_tx = vnx_tx0 = 4;
  VNX_PutString("AB");
  EXPECT_EQ(Bytes(), skipped);
  vnx_tx = 30;
  vnx_tx0 = 7;
  VNX_PutChar('\n');
  EXPECT_EQ(vnx_tx, 7);
  EXPECT_EQ(vnx_ty, 36);
}

TEST_F(Drawing, TextNearTheTopIsClipped) {
  Make(32, 40, 20);
  vnx_tc = 2;
  vnx_tx = vnx_tx0 = 8;
  vnx_ty = 6;  // cell rows -8..5
  VNX_PutChar('g');
  PointSet expected;
  for (Point p : GlyphPixels('g', 8, -8))
    if (p.second >= 0) expected.insert(p);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(Changed(), expected);
  EXPECT_EQ(vnx_tx, 16);
  // The last point is the glyph's last set pixel (bottom row of the descender).
  EXPECT_EQ(LastPoint(), Point(8 + 5, 5));
}

TEST_F(Drawing, OverlongPrintfOutputIsCutAt4095Characters) {
  std::string text(5000, 'x');
  vnx_current_image = 256;  // no image: width 0, every character wraps one line
  vnx_tx = vnx_tx0 = 0;
  vnx_ty = 0;
  VNX_ImagePrintf("%s", text.c_str());
  EXPECT_EQ(vnx_ty, 4095 * 16);
}

TEST_F(Drawing, WholeFontPrintedMatchesTheReferencePicture) {
  int w = 0, h = 0;
  std::vector<int> ref;
  ASSERT_TRUE(ReadPlainPbm(std::string(VNX_TEST_DATA_DIR) + "/font8x14.pbm", &w, &h, &ref));
  for (int bits : {32, 8}) {
    Make(bits, w, h, 0x00202020u);
    vnx_tc = 0x00F0E0D0u;
    vnx_tx = vnx_tx0 = 0;
    vnx_ty = 14;
    std::string all;
    for (int c = 0x20; c <= 0x7F; c++) all += char(c);
    VNX_PutString(all.c_str());  // 16 cells fill the 128-pixel line, then it wraps
    const uint32_t ink = bits == 32 ? 0x00F0E0D0u : 0xD0u, paper = bits == 32 ? 0x00202020u : 0x20u;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        ASSERT_EQ(At(x, y), ref[size_t(y) * w + x] ? ink : paper)
            << "bits " << bits << ", glyph 0x" << std::hex << 0x20 + (y / 16) * 16 + x / 8;
  }
}

// ---- colour dialog ------------------------------------------------------------

TEST_F(Drawing, DialogColourBecomesAllThreeDrawingColours) {
  struct Case {
    COLORREF chosen;
    uint32_t rgb;
  } cases[] = {
      {RGB(0x12, 0x34, 0x56), 0x00123456u},
      {RGB(0xFF, 0x80, 0x40), 0x00FF8040u},
      {RGB(0, 0, 0xFF), 0x000000FFu},
      {0x01000000u | RGB(1, 2, 3), 0x00010203u},  // a palette-relative flag is dropped
  };
  for (auto& c : cases) {
    SetDrawingColoursFromDialog(c.chosen);
    EXPECT_EQ(vnx_color, c.rgb);
    EXPECT_EQ(vnx_tttc, c.rgb);
    EXPECT_EQ(vnx_tc, c.rgb);
  }
  // On an 8-bit image the dialog's blue ends up as the stored index.
  SetDrawingColoursFromDialog(RGB(0xFF, 0x80, 0x40));
  Make(8, 4, 4);
  VNX_FillBox(0, 0, 3, 3);
  EXPECT_EQ(WithValue(0x40).size(), 16u);
}

}  // namespace
