// The picture loader on GDI+: the status of each kind of file that gives no
// picture, the caller's limits by side and by pixel count, small BMP and PNG
// files decoded to their exact pixels (into a caller's rows too), grey and
// saturation of known colours, and a metafile opened for drawing.
#include "core/platform.h"
#include "picture/picture_loader.h"

#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Colours that say which way the rows run and where each channel sits.
const std::vector<uint32_t> kColours = {Rgb(255, 0, 0), Rgb(0, 255, 0),   Rgb(0, 0, 255),
                                        Rgb(10, 10, 10), Rgb(100, 50, 200), Rgb(254, 254, 254)};
constexpr int kW = 3, kH = 2;

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void Put32(std::vector<uint8_t>* out, uint32_t v, bool big_endian) {
  for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i)));
}

// A 24-bit BMP of w x h pixels (rows top-down in `pixels`), written byte by byte.
std::vector<uint8_t> Bmp(int w, int h, const std::vector<uint32_t>& pixels) {
  const uint32_t row_bytes = uint32_t(w * 3 + 3) & ~3u;
  std::vector<uint8_t> f = {'B', 'M'};
  Put32(&f, 54 + row_bytes * uint32_t(h), false);
  Put32(&f, 0, false);
  Put32(&f, 54, false);
  for (uint32_t v : {40u, uint32_t(w), uint32_t(h), 1u | 24u << 16, 0u, row_bytes * uint32_t(h), 2835u, 2835u, 0u, 0u})
    Put32(&f, v, false);
  for (int y = h - 1; y >= 0; y--) {  // bottom row first
    for (int x = 0; x < w; x++)
      for (int shift : {0, 8, 16}) f.push_back(uint8_t(pixels[size_t(y) * w + x] >> shift));
    f.resize(f.size() + (row_bytes - uint32_t(w) * 3), 0);
  }
  return f;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void Chunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, uint32_t(data.size()), true);
  const size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  Put32(png, Crc32(png->data() + start, png->size() - start), true);
}

// An 8-bit RGB PNG whose zlib stream holds one stored (uncompressed) block.
std::vector<uint8_t> Png(int w, int h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < h; y++) {
    rows.push_back(0);  // filter: none
    for (int x = 0; x < w; x++)
      for (int shift : {16, 8, 0}) rows.push_back(uint8_t(pixels[size_t(y) * w + x] >> shift));
  }
  std::vector<uint8_t> header;
  Put32(&header, uint32_t(w), true);
  Put32(&header, uint32_t(h), true);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  std::vector<uint8_t> z = {0x78, 0x01, 0x01, uint8_t(rows.size()), uint8_t(rows.size() >> 8),
                            uint8_t(~rows.size()), uint8_t(~rows.size() >> 8)};
  z.insert(z.end(), rows.begin(), rows.end());
  uint32_t a = 1, b = 0;
  for (uint8_t c : rows) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(&z, b << 16 | a, true);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&png, "IHDR", header);
  Chunk(&png, "IDAT", z);
  Chunk(&png, "IEND", {});
  return png;
}

class PictureLoader : public ::testing::Test {
 protected:
  void SetUp() override { VnxTestInit(); }
};

TEST_F(PictureLoader, FilesThatGiveNoPictureSayWhy) {
  CreateDirectoryW(L"a folder.png", nullptr);
  WriteBytes(L"text.png", {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'});
  std::vector<uint8_t> cut = Png(kW, kH, kColours);
  cut.resize(cut.size() - 30);  // into the pixel data
  WriteBytes(L"truncated.png", cut);
  struct Case {
    const wchar_t* path;
    PictureStatus want;
  } cases[] = {{L"missing.png", PictureStatus::kFileNotFound},
               {L"a folder.png", PictureStatus::kNotAnImage},
               {L"text.png", PictureStatus::kNotAnImage},
               {L"truncated.png", PictureStatus::kNotAnImage}};
  for (const Case& c : cases) {
    Picture picture;
    picture.width = 7;
    EXPECT_EQ(c.want, LoadPicture(c.path, PictureLimits{}, &picture)) << c.path;
    EXPECT_TRUE(picture.width == 0 && picture.height == 0 && picture.pixels.empty()) << c.path;
    PictureFile file;
    EXPECT_EQ(c.want, file.Open(c.path, PictureLimits{}, PictureUse::kDrawing)) << c.path << " for drawing";
  }
}

TEST_F(PictureLoader, TooLargeBySideOrByPixelCountBeforeAnyPixel) {
  WriteBytes(L"five by four.bmp", Bmp(5, 4, std::vector<uint32_t>(20, Rgb(1, 2, 3))));
  struct Case {
    PictureLimits limits;
    PictureStatus want;
  } cases[] = {{{5, 20}, PictureStatus::kOk},
               {{4, 100}, PictureStatus::kTooLarge},
               {{100, 19}, PictureStatus::kTooLarge}};
  for (const Case& c : cases) {
    Picture picture;
    EXPECT_EQ(c.want, LoadPicture(L"five by four.bmp", c.limits, &picture)) << c.limits.max_side;
    EXPECT_EQ(c.want == PictureStatus::kOk ? 20u : 0u, picture.pixels.size());
    PictureFile file;
    EXPECT_EQ(c.want, file.Open(L"five by four.bmp", c.limits, PictureUse::kDrawing)) << c.limits.max_side;
  }
}

TEST_F(PictureLoader, BmpAndPngDecodeToTheirExactPixels) {
  WriteBytes(L"colours.bmp", Bmp(kW, kH, kColours));
  WriteBytes(L"colours.png", Png(kW, kH, kColours));
  for (const wchar_t* path : {L"colours.bmp", L"colours.png"}) {
    Picture picture;
    ASSERT_EQ(PictureStatus::kOk, LoadPicture(path, PictureLimits{3, 6}, &picture)) << path;
    EXPECT_EQ(kW, picture.width) << path;
    EXPECT_EQ(kH, picture.height) << path;
    EXPECT_EQ(kColours, picture.pixels) << path;
  }
}

TEST_F(PictureLoader, DecodesIntoTheCallersRows) {
  WriteBytes(L"colours.png", Png(kW, kH, kColours));
  PictureFile file;
  ASSERT_EQ(PictureStatus::kOk, file.Open(L"colours.png", PictureLimits{}, PictureUse::kPixels));
  EXPECT_EQ(kW, file.Width());
  EXPECT_EQ(kH, file.Height());
  const uint32_t mark = 0xDEADBEEFu;
  std::vector<uint32_t> rows(2 * 5, mark);
  ASSERT_EQ(PictureStatus::kOk, file.Decode(rows.data(), 5));
  EXPECT_EQ(rows, (std::vector<uint32_t>{kColours[0], kColours[1], kColours[2], mark, mark,  //
                                         kColours[3], kColours[4], kColours[5], mark, mark}));
  EXPECT_EQ(PictureStatus::kNotAnImage, file.Decode(rows.data(), 2)) << "rows shorter than the picture's";
}

TEST_F(PictureLoader, GreyAndSaturationOfADecodedPicture) {
  WriteBytes(L"colours.bmp", Bmp(kW, kH, kColours));
  Picture picture;
  ASSERT_EQ(PictureStatus::kOk, LoadPicture(L"colours.bmp", PictureLimits{}, &picture));
  uint8_t grey[kW * kH], saturated[kW * kH];
  // Red, green and blue at 255 are saturated; 254 grey is not.
  EXPECT_EQ(3u, PictureToGrey(picture.pixels.data(), kW, kH, kW, grey, saturated));
  const uint8_t want_grey[] = {77, 149, 29, 10, 82, 254}, want_saturated[] = {1, 1, 1, 0, 0, 0};
  for (int i = 0; i < kW * kH; i++) {
    EXPECT_EQ(want_grey[i], grey[i]) << i;
    EXPECT_EQ(want_saturated[i], saturated[i]) << i;
  }
}

// Image files draw a metafile's records; opened for drawing it is a picture.
TEST_F(PictureLoader, MetafileOpensForDrawingAndDraws) {
  const RECT frame = {0, 0, 1000, 1000};  // 10 mm square
  HDC recorder = CreateEnhMetaFileW(nullptr, L"square.emf", &frame, nullptr);
  ASSERT_NE(recorder, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all = {0, 0, 10000, 10000};
  FillRect(recorder, &all, red);
  DeleteObject(red);
  DeleteEnhMetaFile(CloseEnhMetaFile(recorder));

  PictureFile file;
  ASSERT_EQ(PictureStatus::kOk, file.Open(L"square.emf", PictureLimits{}, PictureUse::kDrawing));
  ASSERT_GT(file.Width(), 2);
  ASSERT_GT(file.Height(), 2);
  Gdiplus::Bitmap canvas(file.Width(), file.Height(), PixelFormat32bppRGB);
  ASSERT_EQ(Gdiplus::Ok, canvas.GetLastStatus());
  {
    Gdiplus::Graphics surface(&canvas);
    ASSERT_EQ(Gdiplus::Ok, surface.GetLastStatus());
    surface.Clear(Gdiplus::Color(255, 255, 255));
    EXPECT_TRUE(file.Draw(&surface, 0, 0));
  }
  Gdiplus::Color middle;
  ASSERT_EQ(Gdiplus::Ok, canvas.GetPixel(file.Width() / 2, file.Height() / 2, &middle));
  EXPECT_EQ(Rgb(255, 0, 0), middle.GetValue() & 0x00FFFFFFu);
}

}  // namespace
