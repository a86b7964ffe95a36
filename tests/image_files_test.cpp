// Image files: saving and loading through the platform's codecs for both
// depths and all five formats, loading bigger and smaller pictures, palettes
// into 8-bit images, extensions and result codes, the file dialogs driven as
// a user would, dropped files, and the main window's drop through the mailbox.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "support/test_runtime.h"

#include <shlobj.h>  // DROPFILES

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// True only for an existing path that is not a folder, so a directory of that name counts as
// absent; a missing or unreadable path gives INVALID_FILE_ATTRIBUTES and so false.
bool FileExists(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<uint8_t> ReadBytes(const std::string& name) {
  // A file that cannot be opened leaves the stream failed, so the iterator starts at its end and
  // the result is empty rather than an error.
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string CurrentDirectory() {
  // Tests append a backslash to this and build the absolute names that the dialogs and the drops
  // are given.
  char buffer[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// A colour that every codec keeps: channels from the 6-level web palette.
uint32_t WebColour(int x, int y) {
  // Each channel is a multiple of 0x33 between 0 and 0xFF. For x = 1, y = 2: r = 9 % 6 = 3, g = 11
  // % 6 = 5, b = 7 % 6 = 1, giving 0x99FF33.
  int r = (x * 7 + y) % 6, g = (x + y * 5) % 6, b = (x * 3 + y * 2) % 6;
  return uint32_t(r * 0x33) << 16 | uint32_t(g * 0x33) << 8 | uint32_t(b * 0x33);
}

// Red is the low byte of x, green the low byte of y, blue their xor, and the top byte is always 0;
// for (18, 8) this gives 0x12081A, so within 256 x 256 no two pixels match.
uint32_t Pattern(int x, int y) { return uint32_t((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF)); }

// A 32-bit picture file written through GDI+ (for the loads).
void WritePicture(const std::wstring& name, int width, int height, uint32_t (*colour)(int, int)) {
  // ASSERT_EQ in a void helper returns from the helper at once, leaving no file behind for the
  // load that follows.
  Gdiplus::Bitmap picture(width, height, PixelFormat32bppRGB);
  ASSERT_EQ(Gdiplus::Ok, picture.GetLastStatus());
  Gdiplus::BitmapData data;
  Gdiplus::Rect all(0, 0, width, height);
  ASSERT_EQ(Gdiplus::Ok, picture.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppRGB, &data));
  for (int y = 0; y < height; y++) {
    // Rows are stepped by data.Stride, which GDI+ chooses, not by width * 4.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < width; x++) row[x] = colour(x, y);
  }
  picture.UnlockBits(&data);
  // FindImageEncoder leaves the class id unchanged when nothing matches, so a missing PNG encoder
  // keeps CLSID_NULL and the Save check fails.
  CLSID png = CLSID_NULL;
  FindImageEncoder(L"image/png", &png);
  ASSERT_EQ(Gdiplus::Ok, picture.Save(name.c_str(), &png, nullptr));
}

// An 8-bit BMP with a 16-entry colour table, written byte by byte.
void WriteSixteenColourBmp(const char* name, int width, int height) {
  // Rows of a BMP are padded to 4 bytes: width 7 gives a stride of 8. The pixels start after the
  // 14-byte file header, the 40-byte info header and 16 four-byte table entries, at byte 118.
  const int stride = (width + 3) & ~3;
  const uint32_t bits_offset = 14 + 40 + 16 * 4;
  std::vector<uint8_t> f;
  auto u16 = [&](uint16_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) f.push_back(uint8_t(v >> (8 * i))); };
  f.push_back('B');
  f.push_back('M');
  // File size: for the 7 x 4 file, 118 + 8 * 4 = 150 bytes.
  u32(bits_offset + uint32_t(stride * height));
  u32(0);
  u32(bits_offset);
  u32(40);
  u32(uint32_t(width));
  // A positive height marks the rows as stored bottom-up, which is why the pixel loop below runs
  // from the last row to the first.
  u32(uint32_t(height));
  // One plane, 8 bits per pixel, no compression, then the pixel data size and the horizontal and
  // vertical resolution in pixels per metre.
  u16(1);
  u16(8);
  u32(0);
  u32(uint32_t(stride * height));
  u32(2834);
  u32(2834);
  // 16 table entries are used, and 0 important colours means all of them.
  u32(16);
  u32(0);
  // Entry i has red i * 8 + 100, green 255 - i * 16 and blue i * 16; for i = 3 that is red 124,
  // green 207, blue 48.
  for (int i = 0; i < 16; i++) {  // blue, green, red, reserved
    f.push_back(uint8_t(i * 16));
    f.push_back(uint8_t(255 - i * 16));
    f.push_back(uint8_t(i * 8 + 100));
    f.push_back(0);
  }
  for (int y = height - 1; y >= 0; y--) {
    // Pixel (x, y) holds index (x + y) % 16, and the stride padding is written as 0.
    for (int x = 0; x < stride; x++) f.push_back(x < width ? uint8_t((x + y) % 16) : 0);
  }
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// The same table entry as 0xRRGGBB, so it compares directly with what VNX_GetColorTable returns.
uint32_t SixteenColour(int i) { return uint32_t(i * 8 + 100) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 16); }

class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Unlike a suite-wide setup, every test starts from reset tables and a JPEG quality of 100,
    // because several tests change the quality or the images.
    VnxTestInit();
    ResetImageTables();
    vnx_jpeg_quality = 100;
  }
  void TearDown() override {
    // Each of the 256 numbers is destroyed, in use or not, so the next test finds every slot free.
    for (unsigned n = 0; n < 256; n++) VNX_DestroyImage(n);
    PumpFor(10);
  }
  // 32-bit rows are indexed by the width alone, while 8-bit rows use ImageStride8.
  static uint32_t Pixel32(unsigned n, int x, int y) { return vnx_pixels32[n][y * vnx_images[n].width + x]; }
  static uint8_t Index8(unsigned n, int x, int y) { return vnx_pixels8[n][y * ImageStride8(vnx_images[n].width) + x]; }
  // Looks the pixel's index up in the memory DC's DIB colour table and returns 0xRRGGBB, so an
  // 8-bit pixel can be compared as a colour even when a load chose other indices.
  static uint32_t Colour8(unsigned n, int x, int y) {
    RGBQUAD table[256];
    GetDIBColorTable(vnx_images[n].memory_dc, 0, 256, table);
    const RGBQUAD& c = table[Index8(n, x, y)];
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
  }
  static void Fill32(unsigned n, uint32_t (*colour)(int, int)) {
    for (int y = 0; y < vnx_images[n].height; y++)
      for (int x = 0; x < vnx_images[n].width; x++) vnx_pixels32[n][y * vnx_images[n].width + x] = colour(x, y);
  }
  static void FillConstant(unsigned n, uint32_t value) {
    for (int i = 0; i < vnx_images[n].width * vnx_images[n].height; i++) vnx_pixels32[n][i] = value;
  }
  // Largest absolute difference over red, green and blue, ignoring the top byte: 0x102030 against
  // 0x0F2535 gives 1, 5 and 5, so 5.
  static int MaxChannelError(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
  }
};

// ---- saving and loading ------------------------------------------------------------

bool HaveEncoder(const wchar_t* mime) {
  // Works because FindImageEncoder leaves the id at CLSID_NULL when no encoder has that MIME type.
  CLSID id = CLSID_NULL;
  FindImageEncoder(mime, &id);
  return id != CLSID_NULL;
}

// Smooth colours for the lossy format.
uint32_t Gradient(int x, int y) { return uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0x80u; }

TEST_F(ImageFiles, EncodersAreFoundByExactMimeType) {
  // The match must be exact and case-sensitive: a prefix and the upper-case form both leave the
  // earlier id in place.
  CLSID id = CLSID_NULL;
  FindImageEncoder(L"image/png", &id);
  EXPECT_NE(CLSID_NULL, id);
  CLSID untouched = id;
  FindImageEncoder(L"image/pn", &id);
  EXPECT_EQ(untouched, id) << "no match leaves the class id as it was";
  FindImageEncoder(L"IMAGE/PNG", &id);
  EXPECT_EQ(untouched, id);
  for (const wchar_t* mime : {L"image/bmp", L"image/jpeg", L"image/tiff"}) EXPECT_TRUE(HaveEncoder(mime));
}

TEST_F(ImageFiles, ThirtyTwoBitRoundTripInEveryFormat) {
  // A 37-pixel row takes 111 bytes at 24 bits and is padded to 112.
  const int w = 37, h = 23;  // odd width: the 24-bit rows are padded
  ASSERT_EQ(0, VNX_CreateImage(1, "source", 0, 0, w, h, 400));
  struct Format {
    int type;
    const char* file;
    uint32_t (*colour)(int, int);
    int tolerance;
  } formats[] = {{0, "rt32.bmp", WebColour, 0},
                 {1, "rt32.jpg", Gradient, 12},
                 {2, "rt32.gif", WebColour, 0},
                 {3, "rt32.png", WebColour, 0},
                 {4, "rt32.tif", WebColour, 0}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    // Image 1 must be made current again, since the copy created in the previous round became
    // current.
    ASSERT_EQ(0, VNX_SelectImage(1));
    Fill32(1, f.colour);
    // The old file is removed first so that FileExists proves this save wrote it.
    remove(f.file);
    if (f.type == 2 && !HaveEncoder(L"image/gif")) {
      // This platform's GDI+ has no GIF encoder: the codec failure is reported.
      EXPECT_EQ(1, VNX_SaveImage(h, w, f.type, f.file));
      EXPECT_FALSE(FileExists(f.file));
      continue;
    }
    // The height comes before the width in VNX_SaveImage.
    ASSERT_EQ(0, VNX_SaveImage(h, w, f.type, f.file));
    ASSERT_TRUE(FileExists(f.file));
    ASSERT_EQ(0, VNX_CreateImage(2, "copy", 0, 0, w, h, 400));
    // The copy is filled with a colour no format's picture holds here, so any pixel the load
    // missed shows up as an error.
    FillConstant(2, 0x00ABCDEF);
    // The load goes into the current image, which is the copy just created.
    ASSERT_EQ(0, VNX_LoadImage(f.file, 0, 0));
    int worst = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        ASSERT_EQ(0u, Pixel32(2, x, y) >> 24) << "top byte stays clear";
        worst = std::max(worst, MaxChannelError(f.colour(x, y), Pixel32(2, x, y)));
      }
    EXPECT_LE(worst, f.tolerance);
    VNX_DestroyImage(2);
  }
  // The BMP holds 24-bit rows.
  std::vector<uint8_t> bmp = ReadBytes("rt32.bmp");
  ASSERT_GT(bmp.size(), 54u);
  // Byte 28 is the low byte of the bit count and byte 18 the low byte of the width, which is 14
  // bytes of file header plus 14 and plus 4.
  EXPECT_EQ(24, bmp[28]);
  EXPECT_EQ(37, bmp[18]);
}

TEST_F(ImageFiles, EightBitRoundTripKeepsColoursAtThePaddedRowLength) {
  // A width of 3 gives 4-byte rows in the image, so each row carries one padding byte.
  const int w = 3, h = 5;  // rows of 4 bytes in the image
  ASSERT_EQ(0, VNX_CreateImage8(1, "eight", 0, 0, w, h, 100));
  RGBQUAD table[256];
  // Entry i has blue 255 - i, green i and red (i * 7) & 0xFF, so every index used below has its
  // own colour.
  for (int i = 0; i < 256; i++) table[i] = RGBQUAD{BYTE(255 - i), BYTE(i), BYTE((i * 7) & 0xFF), 0};
  ASSERT_EQ(0, VNX_SetColorTable(table, 256));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < ImageStride8(w); x++)
      vnx_pixels8[1][y * ImageStride8(w) + x] = uint8_t(x < w ? 10 * y + x + 1 : 0xEE);  // 0xEE: padding
  uint32_t expected[5][3];
  // The expected colours are taken from image 1's own table before anything is saved.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) expected[y][x] = Colour8(1, x, y);

  struct Format {
    int type;
    const char* file;
  } formats[] = {{0, "rt8.bmp"}, {2, "rt8.gif"}, {3, "rt8.png"}, {4, "rt8.tif"}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    ASSERT_EQ(0, VNX_SelectImage(1));
    remove(f.file);
    if (f.type == 2 && !HaveEncoder(L"image/gif")) {
      EXPECT_EQ(1, VNX_SaveImage(h, w, f.type, f.file));
      continue;
    }
    ASSERT_EQ(0, VNX_SaveImage(h, w, f.type, f.file));
    // The copy's table may differ from the source's, so the check compares colours and prints both
    // indices when they differ.
    ASSERT_EQ(0, VNX_CreateImage8(2, "copy", 0, 0, w, h, 100));
    ASSERT_EQ(0, VNX_LoadImage(f.file, 0, 0));
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) EXPECT_EQ(expected[y][x], Colour8(2, x, y)) << x << "," << y << " idx " << int(Index8(1,x,y)) << " -> " << int(Index8(2,x,y));
    VNX_DestroyImage(2);
  }
  // JPEG carries no palette: compare the colours in a 32-bit image. The codec
  // is lossy and works on 16-pixel blocks, so each half is one flat colour:
  // index 77 (red 27, green 77, blue 178) on the left, index 200 (120, 200, 55)
  // on the right.
  ASSERT_EQ(0, VNX_CreateImage8(3, "flat", 0, 0, 32, 16, 100));
  ASSERT_EQ(0, VNX_SetColorTable(table, 256));
  // With 32 pixels the stride equals the width, so y * 32 + x addresses every pixel.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++) vnx_pixels8[3][y * 32 + x] = uint8_t(x < 16 ? 77 : 200);
  remove("rt8.jpg");
  // The 8-bit image is saved as JPEG and read back into a 32-bit copy, where the colours can be
  // compared directly.
  ASSERT_EQ(0, VNX_SaveImage(16, 32, 1, "rt8.jpg"));
  EXPECT_TRUE(FileExists("rt8.jpg"));
  ASSERT_EQ(0, VNX_CreateImage(2, "copy", 0, 0, 32, 16, 100));
  ASSERT_EQ(0, VNX_LoadImage("rt8.jpg", 0, 0));
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 32; x++)
      EXPECT_LE(MaxChannelError(Pixel32(2, x, y), x < 16 ? 0x001B4DB2u : 0x0078C837u), 6) << x << "," << y;
  VNX_DestroyImage(3);
  // The BMP is an 8-bit file with the image's rows.
  std::vector<uint8_t> bmp = ReadBytes("rt8.bmp");
  // Past the 54 header bytes an 8-bit BMP carries a table of 256 four-byte entries, 1024 bytes.
  ASSERT_GT(bmp.size(), 54u + 1024u);
  EXPECT_EQ(8, bmp[28]);
}

TEST_F(ImageFiles, SavingMoreThanTheImageWritesZerosOutside) {
  ASSERT_EQ(0, VNX_CreateImage(1, "small", 0, 0, 10, 8, 400));
  FillConstant(1, 0x00FFFFFF);
  // A 14 x 12 save from a 10 x 8 image: (9, 7) is the last pixel inside the image and (10, 7) the
  // first one outside it.
  ASSERT_EQ(0, VNX_SaveImage(12, 14, 3, "bigger.png"));
  ASSERT_EQ(0, VNX_CreateImage(2, "copy", 0, 0, 14, 12, 400));
  // The copy is prefilled so that the zeros read back come from the file, not from a fresh image.
  FillConstant(2, 0x00123456);
  ASSERT_EQ(0, VNX_LoadImage("bigger.png", 0, 0));
  EXPECT_EQ(0x00FFFFFFu, Pixel32(2, 9, 7));
  EXPECT_EQ(0u, Pixel32(2, 10, 7));
  EXPECT_EQ(0u, Pixel32(2, 13, 11));
}

TEST_F(ImageFiles, LargePictureIsClippedAndSmallOneLeavesTheRest) {
  WritePicture(L"big1000x800.png", 1000, 800, Pattern);
  WritePicture(L"small100x100.png", 100, 100, WebColour);
  ASSERT_EQ(0, VNX_CreateImage(1, "live", 0, 0, 640, 480, 100));
  FillConstant(1, 0x00010203);
  // A 1000 x 800 picture loaded at (0, 0) fills the whole 640 x 480 image and the rest of it is
  // dropped.
  ASSERT_EQ(0, VNX_LoadImage("big1000x800.png", 0, 0));
  int wrong = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) wrong += Pixel32(1, x, y) != Pattern(x, y);
  EXPECT_EQ(0, wrong);

  FillConstant(1, 0x00010203);
  // A 100 x 100 picture touches only its own corner; the rest keeps the fill value.
  ASSERT_EQ(0, VNX_LoadImage("small100x100.png", 0, 0));
  wrong = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint32_t want = (x < 100 && y < 100) ? WebColour(x, y) : 0x00010203u;
      wrong += Pixel32(1, x, y) != want;
    }
  EXPECT_EQ(0, wrong);

  // At a position: the corner lands there, the rest is clipped.
  FillConstant(1, 0);
  // At (590, -10) picture row 10 lands on image row 0, and only columns 0 to 49 fit, so picture
  // (49, 99) lands on image (639, 89).
  ASSERT_EQ(0, VNX_LoadImage("small100x100.png", 590, -10));
  EXPECT_EQ(WebColour(0, 10), Pixel32(1, 590, 0));
  EXPECT_EQ(WebColour(49, 99), Pixel32(1, 639, 89));
  EXPECT_EQ(0u, Pixel32(1, 589, 0));
  EXPECT_EQ(0u, Pixel32(1, 600, 90));
}

TEST_F(ImageFiles, PaletteOfThePictureBecomesTheColourTable) {
  WriteSixteenColourBmp("sixteen.bmp", 7, 4);
  // The 7 x 4 picture goes into a 200 x 100 8-bit image, so most pixels lie outside it.
  ASSERT_EQ(0, VNX_CreateImage8(1, "eight", 0, 0, 200, 100, 100));
  ASSERT_EQ(0, VNX_LoadImage("sixteen.bmp", 0, 0));
  RGBQUAD table[256];
  ASSERT_EQ(0, VNX_GetColorTable(table));
  for (int i = 0; i < 16; i++) {
    uint32_t c = uint32_t(table[i].rgbRed) << 16 | uint32_t(table[i].rgbGreen) << 8 | table[i].rgbBlue;
    EXPECT_EQ(SixteenColour(i), c) << i;
  }
  // Only the picture's 16 entries are replaced; entries 16 and 255 keep the values of the default
  // grey table.
  EXPECT_EQ(16, table[16].rgbRed) << "entries past the palette keep their grey";
  EXPECT_EQ(255, table[255].rgbBlue);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ((x + y) % 16, Index8(1, x, y)) << x << "," << y;
  // Index 7 lies just past the picture's 7 columns and keeps its initial 0.
  EXPECT_EQ(0, Index8(1, 7, 0)) << "outside the picture nothing is drawn";
}

// ---- names and result codes -------------------------------------------------------

TEST_F(ImageFiles, ExtensionsAreEnsured) {
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 20, 20, 400));
  struct Case {
    const char* given;
    int type;
    const char* written;
  } cases[] = {{"shot.BMP", 0, "shot.BMP"}, {"plain", 0, "plain.bmp"}, {"shot.jpeg", 1, "shot.jpeg.jpg"},
               {"anim", 2, "anim.gif"},     {"result", 3, "result.png"}, {"scan.tiff", 4, "scan.tiff.tif"}};
  for (const Case& c : cases) {
    remove(c.written);
    EXPECT_EQ(0, VNX_SaveImage(20, 20, c.type, c.given)) << c.given;
    EXPECT_TRUE(FileExists(c.written)) << c.written;
  }
}

TEST_F(ImageFiles, ResultCodes) {
  // With no image in use a load gives 2 and a save gives 3, and no file is written.
  EXPECT_EQ(2, VNX_LoadImage("anything.png", 0, 0)) << "no image in use";
  EXPECT_EQ(3, VNX_SaveImage(10, 10, 0, "none.bmp"));
  EXPECT_FALSE(FileExists("none.bmp"));

  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 20, 20, 400));
  FillConstant(1, 0x00445566);
  // A missing file, a file that is no picture and an empty name all give 1.
  EXPECT_EQ(1, VNX_LoadImage("missing.png", 0, 0));
  std::ofstream("notapicture.png") << "plain text, not a picture";
  EXPECT_EQ(1, VNX_LoadImage("notapicture.png", 0, 0));
  EXPECT_EQ(1, VNX_LoadImage("", 0, 0));
  EXPECT_EQ(0x00445566u, Pixel32(1, 0, 0)) << "a failed load changes nothing";

  // A height or width of zero or below gives 2 before anything is written.
  EXPECT_EQ(2, VNX_SaveImage(10, 0, 0, "zero.bmp"));
  EXPECT_EQ(2, VNX_SaveImage(0, 10, 0, "zero.bmp"));
  EXPECT_EQ(2, VNX_SaveImage(-3, 10, 0, "zero.bmp"));
  EXPECT_FALSE(FileExists("zero.bmp"));
  // Type 5 is outside the five formats 0 to 4, and a folder that does not exist also fails the
  // save with 1.
  EXPECT_EQ(1, VNX_SaveImage(10, 10, 5, "badtype")) << "no such format";
  EXPECT_EQ(1, VNX_SaveImage(10, 10, 3, "no_such_folder\\x.png"));
}

// A path is bytes in the system code page, whatever they look like: one that
// happens to be valid UTF-8 names the file the system's own ANSI calls name.
TEST_F(ImageFiles, PathsNameTheFileOfTheCodePage) {
  // Under a UTF-8 code page both readings of the path name the same file, so there is nothing to
  // tell apart.
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the code page is UTF-8: both readings agree";
  const char* path = "\xC3\xA9t\xC3\xA9.bmp";  // UTF-8 for "ete" with accents; other text in the code page
  DeleteFileA(path);
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 8, 6, 100));
  FillConstant(1, 0x00336699);
  ASSERT_EQ(0, VNX_SaveImage(6, 8, 0, path));
  EXPECT_TRUE(FileExists(path)) << "not written where the code page names it";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\u00E9t\u00E9.bmp")) << "written under its UTF-8 reading";
  ASSERT_EQ(0, VNX_CreateImage(2, "y", 0, 0, 8, 6, 100));
  ASSERT_EQ(0, VNX_LoadImage(path, 0, 0));
  EXPECT_EQ(0x00336699u, Pixel32(2, 3, 3));
  // Both names are deleted, whichever one the save actually used.
  DeleteFileA(path);
  DeleteFileW(L"\u00E9t\u00E9.bmp");
}

TEST_F(ImageFiles, NameThatCannotTakeTheExtensionIsNotSaved) {
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 20, 20, 400));
  // Full paths: 255 characters take ".bmp" within 259; 256 do not.
  std::string dir = CurrentDirectory() + "\\";
  // Keeping the folder under 200 characters keeps both repeat counts below positive.
  ASSERT_LT(dir.size(), 200u);
  std::string fits = dir + std::string(255 - dir.size(), 'f');
  std::string too_long = dir + std::string(256 - dir.size(), 'g');
  EXPECT_EQ(0, VNX_SaveImage(5, 5, 0, fits.c_str()));
  EXPECT_TRUE(FileExists(fits + ".bmp"));
  DeleteFileA((fits + ".bmp").c_str());
  // The 256-character name leaves no room for ".bmp" within the limit, so the save fails with 1
  // instead of writing the name without its extension.
  EXPECT_EQ(1, VNX_SaveImage(5, 5, 0, too_long.c_str()));
  std::string longer = dir + std::string(300, 'h');
  EXPECT_EQ(1, VNX_SaveImage(5, 5, 0, longer.c_str()));
  WIN32_FIND_DATAA found;
  for (const char* pattern : {"gggg*", "hhhh*"}) {
    // The patterns are relative to the current folder, where the failed saves would have written.
    HANDLE search = FindFirstFileA(pattern, &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << "nothing written for " << pattern;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
}

TEST_F(ImageFiles, CopyImageRegionZeroesOutside) {
  uint32_t block[4 * 3];
  // With no current image the block is left as it is.
  CopyImageRegion(block, 0, 0, 4, 3);  // no current image: untouched, no crash
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 20, 10, 400));
  Fill32(1, Pattern);
  // A nonzero fill makes every zero found afterwards one that CopyImageRegion wrote.
  for (uint32_t& v : block) v = 0xDEAD;
  // A 4 x 3 block at (18, 8) on a 20 x 10 image: block[5] is (19, 9), block[2] is (20, 8) and
  // block[8] is (18, 10), both outside the image and so 0.
  CopyImageRegion(block, 18, 8, 4, 3);
  EXPECT_EQ(Pattern(18, 8), block[0]);
  EXPECT_EQ(Pattern(19, 9), block[4 + 1]);
  EXPECT_EQ(0u, block[2]);
  EXPECT_EQ(0u, block[8]);
  ASSERT_EQ(0, VNX_CreateImage8(2, "y", 0, 0, 5, 4, 400));
  vnx_pixels8[2][0] = 9;
  // The 8-bit pixel (4, 1) is addressed through the padded stride of a 5-pixel row.
  vnx_pixels8[2][ImageStride8(5) + 4] = 7;
  uint8_t bytes[6];
  // Starting at x = -1, bytes[0] lies outside and is 0, and bytes[1] is pixel (0, 0).
  CopyImageRegion(bytes, -1, 0, 6, 1);
  EXPECT_EQ(0, bytes[0]);
  EXPECT_EQ(9, bytes[1]);
  // From (4, 1), 3 x 2 bytes: bytes[0] is pixel (4, 1) and bytes[1] is column 5, past the width.
  CopyImageRegion(bytes, 4, 1, 3, 2);
  EXPECT_EQ(7, bytes[0]);
  EXPECT_EQ(0, bytes[1]);
}

// ---- dialogs, driven from another thread as a user would ---------------------------

// Finds the dialog with this title, types `name` into its file name box (an
// empty name: press Cancel) and confirms.
void AnswerDialog(const wchar_t* title, std::wstring name, std::atomic<bool>* answered) {
  // Polls up to 2000 times, 10 ms apart, for a visible dialog of the standard dialog class with
  // that title. The messages are posted, not sent, so this thread never waits inside the dialog's
  // modal loop, and answered tells the caller that a dialog appeared.
  for (int i = 0; i < 2000 && !*answered; i++) {
    HWND dialog = FindWindowW(L"#32770", title);
    if (dialog && IsWindowVisible(dialog)) {
      // The pause gives the dialog time to finish setting up its controls before it is typed into.
      Sleep(100);
      if (name.empty()) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
      } else {
        // The file name box is a combo box (0x47C) in the Explorer style, an edit (0x480) otherwise.
        HWND box = GetDlgItem(dialog, 0x47C);
        if (!box) box = GetDlgItem(dialog, 0x480);
        SendMessageW(box, WM_SETTEXT, 0, LPARAM(name.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
      }
      *answered = true;
      return;
    }
    Sleep(10);
  }
}

TEST_F(ImageFiles, SaveDialogWithThePngFilterSavesResultPng) {
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 30, 20, 400));
  Fill32(1, WebColour);
  CreateDirectoryA("saved", nullptr);
  std::string folder = CurrentDirectory() + "\\saved";
  remove("saved\\result.png");
  snprintf(vnx_save_folder_a, 260, "%s", (CurrentDirectory() + "\\").c_str());
  // Filter index 5 is the PNG entry, so the typed name without an extension is saved as
  // result.png.
  vnx_save_filter_index = 5;  // PNG
  vnx_jpeg_quality = 37;
  std::atomic<bool> answered{false};
  std::wstring typed;
  // Each byte becomes one wide character, which gives the right name only for ASCII paths.
  for (char c : folder + "\\result") typed += wchar_t(c);
  std::thread user(AnswerDialog, L"Save as", typed, &answered);
  SendMessageW(vnx_images[1].window, WM_COMMAND, IDM_IW_SAVE, 0);
  user.join();
  EXPECT_TRUE(answered.load());
  EXPECT_TRUE(FileExists("saved\\result.png"));
  // After the save the dialog's filter and the chosen folder, with a trailing backslash, are kept
  // for the next time, while the JPEG quality is left alone.
  EXPECT_EQ(5, vnx_save_filter_index);
  EXPECT_EQ(folder + "\\", std::string(vnx_save_folder_a));
  EXPECT_EQ(37, vnx_jpeg_quality);
  EXPECT_EQ(1u, vnx_current_image);

  // Cancel changes neither the filter nor the folder.
  snprintf(vnx_save_folder_a, 260, "%s", (CurrentDirectory() + "\\").c_str());
  vnx_save_filter_index = 3;
  answered = false;
  std::thread cancelling(AnswerDialog, L"Save as", std::wstring(), &answered);
  char file[260] = "untouched";
  // Cancel makes ShowSaveImageDialog return 1.
  EXPECT_EQ(1, ShowSaveImageDialog(file));
  cancelling.join();
  EXPECT_EQ(3, vnx_save_filter_index);
  EXPECT_EQ(CurrentDirectory() + "\\", std::string(vnx_save_folder_a));
}

TEST_F(ImageFiles, JpegFromTheMenuIsSavedAtQualityOneHundred) {
  ASSERT_EQ(0, VNX_CreateImage(1, "x", 0, 0, 40, 30, 400));
  Fill32(1, Pattern);
  ASSERT_EQ(0, VNX_SaveImage(30, 40, 1, "q100.jpg"));
  vnx_jpeg_quality = 20;
  // The file at quality 20 only shows that a lower setting is accepted; it is not compared.
  ASSERT_EQ(0, VNX_SaveImage(30, 40, 1, "q20.jpg"));
  vnx_save_filter_index = 3;  // JPEG
  std::atomic<bool> answered{false};
  std::wstring typed;
  for (char c : CurrentDirectory() + "\\menu") typed += wchar_t(c);
  std::thread user(AnswerDialog, L"Save as", typed, &answered);
  // A JPEG save from the menu uses quality 100 and puts back the previous quality of 20
  // afterwards.
  SendMessageW(vnx_images[1].window, WM_COMMAND, IDM_IW_SAVE, 0);
  user.join();
  EXPECT_EQ(20, vnx_jpeg_quality) << "given back after the save";
  // The same picture at quality 100 gives the same file (where the codec
  // ignores the quality, all three are alike and this still holds).
  EXPECT_EQ(ReadBytes("q100.jpg"), ReadBytes("menu.jpg"));
  EXPECT_TRUE(FileExists("q20.jpg"));
}

TEST_F(ImageFiles, OpenDialogFromTheMenuLoadsAndRemembers) {
  WritePicture(L"opened.png", 20, 10, WebColour);
  ASSERT_EQ(0, VNX_CreateImage(1, "target", 0, 0, 30, 20, 400));
  ASSERT_EQ(0, VNX_CreateImage(2, "other", 0, 0, 30, 20, 400));
  FillConstant(1, 0);
  vnx_open_filter_index = 5;
  std::atomic<bool> answered{false};
  std::wstring typed;
  for (char c : CurrentDirectory() + "\\opened.png") typed += wchar_t(c);
  std::thread user(AnswerDialog, L"Load image file", typed, &answered);
  // The load goes into the window's own image 1, though image 2 was current; the 20 x 10 picture
  // leaves (20, 10) at 0.
  SendMessageW(vnx_images[1].window, WM_COMMAND, IDM_IW_LOAD, 0);
  user.join();
  EXPECT_EQ(WebColour(19, 9), Pixel32(1, 19, 9));
  EXPECT_EQ(0u, Pixel32(1, 20, 10));
  EXPECT_EQ(1u, vnx_current_image) << "the window's image stays current";
  EXPECT_EQ(5, vnx_open_filter_index);
  EXPECT_EQ(CurrentDirectory() + "\\", std::string(vnx_open_folder_a));
}

// ---- dropped files ------------------------------------------------------------------

// A drop as the shell makes it: DROPFILES, then wide names, then an empty one.
HDROP MakeDrop(const std::vector<std::string>& files) {
  // Names are widened byte by byte and each is ended by a 0, with one more 0 closing the list.
  std::vector<wchar_t> names;
  for (const std::string& f : files) {
    for (char c : f) names.push_back(wchar_t(c));
    names.push_back(0);
  }
  names.push_back(0);
  // Zeroed memory leaves the drop point and the non-client flag at 0. The names start right after
  // the header, at pFiles, which is where drop + 1 points.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(ImageFiles, FileDroppedOnAnImageWindowIsLoadedThere) {
  WritePicture(L"dropped.png", 16, 12, WebColour);
  ASSERT_EQ(0, VNX_CreateImage(1, "target", 0, 0, 40, 30, 400));
  ASSERT_EQ(0, VNX_CreateImage(2, "current", 0, 0, 40, 30, 400));
  FillConstant(1, 0x00FFFFFF);
  ASSERT_EQ(2u, vnx_current_image);
  std::string full = CurrentDirectory() + "\\dropped.png";
  // Only the first name is loaded, into the window's image 1; the second is ignored, and the 16 x
  // 12 picture leaves column 16 white.
  SendMessageW(vnx_images[1].window, WM_DROPFILES, WPARAM(MakeDrop({full, "ignored.png"})), 0);
  EXPECT_EQ(WebColour(15, 11), Pixel32(1, 15, 11));
  EXPECT_EQ(0x00FFFFFFu, Pixel32(1, 16, 11));
  EXPECT_EQ(2u, vnx_current_image) << "the image current before the drop is current again";

  // A file that is no picture changes nothing.
  std::ofstream("junk.png") << "junk";
  SendMessageW(vnx_images[1].window, WM_DROPFILES, WPARAM(MakeDrop({CurrentDirectory() + "\\junk.png"})), 0);
  // The failed load leaves the earlier picture in place.
  EXPECT_EQ(WebColour(0, 0), Pixel32(1, 0, 0));
  EXPECT_EQ(2u, vnx_current_image);
}

// The main window's drop: each picture becomes a new image through the
// worker's mailbox (a second thread plays the main thread here).
TEST_F(ImageFiles, MainWindowDropCreatesImagesThroughTheMailbox) {
  WritePicture(L"first.png", 30, 20, WebColour);
  WritePicture(L"second.png", 25, 15, Pattern);
  std::ofstream("third.png") << "not a picture";
  ASSERT_EQ(0, VNX_CreateImage(1, "in use", 0, 0, 30, 20, 400));
  ASSERT_EQ(0, VNX_CreateImage(5, "current", 0, 0, 30, 20, 400));
  std::string dir = CurrentDirectory() + "\\";
  // The middle file is no picture: no image remains for it, so second.png takes number 2 and
  // number 3 stays free.
  HDROP drop = MakeDrop({dir + "first.png", dir + "third.png", dir + "second.png"});
  std::atomic<bool> finished{false};
  std::thread main_thread([&] {
    // The drop runs on its own thread, since images are created through the mailbox, whose
    // requests this thread must serve while it pumps messages.
    MainWindowProc(VNXMAINWINDOW, WM_DROPFILES, WPARAM(drop), 0);
    finished = true;
  });
  bool done = PumpUntil(
      [&] {
        // A nonzero code means a request is waiting; serving it lets the waiting thread go on to
        // its next file.
        if (vnx_request.code.load() != 0) VNX_ServeRequest();
        return finished.load();
      },
      20000);
  main_thread.join();
  ASSERT_TRUE(done);
  ASSERT_EQ(1u, vnx_images[0].in_use);
  // Each new image is titled with its number in three digits and the file's name without its
  // folder.
  EXPECT_EQ(std::string("000 first.png"), vnx_images[0].title);
  EXPECT_EQ(30, vnx_images[0].width);
  EXPECT_EQ(WebColour(29, 19), Pixel32(0, 29, 19));
  ASSERT_EQ(1u, vnx_images[2].in_use) << "number 1 is in use and skipped";
  EXPECT_EQ(std::string("002 second.png"), vnx_images[2].title);
  EXPECT_EQ(Pattern(24, 14), Pixel32(2, 24, 14));
  EXPECT_EQ(0u, vnx_images[3].in_use);
  // Creating the images does not change which image is current.
  EXPECT_EQ(5u, vnx_current_image);
}

}  // namespace
