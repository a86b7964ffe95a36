// Images and the real clipboard: copy and paste for both depths, the packed
// DIB that a copy leaves there, Ctrl+V and the menu's placed paste, blocks
// from other programs (well-formed and malformed), CF_BITMAP, Cut, and the
// main window's paste through the worker's mailbox.
#include "core/platform.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Packs a test colour as 0x00RRGGBB with red = x*5, green = y*9 and blue = x^y, each cut to a
// byte, so colours differ from one position to the next; for example, Pattern(4, 0) is red 20,
// green 0, blue 4.
uint32_t Pattern(int x, int y) { return uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF); }

// Puts a block on the clipboard as another program would.
void PutBlock(UINT format, const std::vector<uint8_t>& bytes) {
  // On failure, ASSERT_TRUE only returns from this helper; the test goes on with nothing placed on
  // the clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // An empty vector still gets one byte, so GlobalAlloc is never asked for zero bytes; that byte
  // is not written. The memory is moveable because clipboard data must be.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) {
    memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  // Once SetClipboardData succeeds the clipboard owns the memory, so it is not freed here.
  EXPECT_NE(nullptr, SetClipboardData(format, memory));
  CloseClipboard();
}

void EmptyTheClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

// Returns the whole block, or an empty vector if the clipboard cannot be opened or has no block in
// this format. GlobalSize can be larger than what was written, so callers check sizes with >=
// rather than ==.
std::vector<uint8_t> ClipboardBlock(UINT format) {
  std::vector<uint8_t> out;
  if (!OpenClipboard(nullptr)) return out;
  HANDLE data = GetClipboardData(format);
  if (data) {
    auto* p = static_cast<const uint8_t*>(GlobalLock(data));
    out.assign(p, p + GlobalSize(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return out;
}

// Reads a little-endian 32-bit value; the caller must make sure that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Builds a DIB by appending little-endian fields, so tests can write blocks that are well-formed
// or deliberately broken.
struct DibBytes {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  // Writes the 40-byte info header: size, width, height, planes 1, bit count, compression, three
  // zero fields, colours used and 0 important. It then pads with zeros up to `size`, so a 124-byte
  // header has zeroed extra fields for callers to patch. A size below 40 is declared but the full
  // 40 bytes are still written.
  void Header(uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t used) {
    U32(size);
    U32(uint32_t(w));
    U32(uint32_t(h));
    U16(1);
    U16(bits);
    U32(compression);
    for (int i = 0; i < 3; i++) U32(0);
    U32(used);
    U32(0);
    while (bytes.size() < size) bytes.push_back(0);
  }
};

class ImageClipboard : public testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    ResetImageTables();
    SetCursorPos(1900, 1060);
    EmptyTheClipboard();
  }
  // Clears Ctrl in this thread's keyboard state, so a test that stopped while holding it does not
  // leak into the next one. It then destroys every image number from 0 to 255.
  void TearDown() override {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    for (unsigned n = 0; n < 256; n++) VNX_DestroyImage(n);
    PumpFor(10);
  }
  // 32-bit rows are indexed by the plain width. 8-bit rows use ImageStride8, which may be wider
  // than the image.
  static uint32_t Pixel32(unsigned n, int x, int y) { return vnx_pixels32[n][y * vnx_images[n].width + x]; }
  static uint8_t& Index8(unsigned n, int x, int y) { return vnx_pixels8[n][y * ImageStride8(vnx_images[n].width) + x]; }
  static void Fill32(unsigned n, uint32_t (*colour)(int, int)) {
    for (int y = 0; y < vnx_images[n].height; y++)
      for (int x = 0; x < vnx_images[n].width; x++) vnx_pixels32[n][y * vnx_images[n].width + x] = colour(x, y);
  }
  static void FillConstant(unsigned n, uint32_t value) {
    for (int i = 0; i < vnx_images[n].width * vnx_images[n].height; i++) vnx_pixels32[n][i] = value;
  }
  // Changes only this thread's keyboard state (0x80 means down), which the posted key message is
  // read against; no real key is pressed.
  static void HoldControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
};

// ---- copy ----------------------------------------------------------------------------

TEST_F(ImageClipboard, CopyOfAThirtyTwoBitImageIsA24BitBottomUpDib) {
  // A 5 x 3 image gives 24-bit rows of 15 bytes, stored padded to 16.
  ASSERT_EQ(0, VNX_CreateImage(1, "src", 0, 0, 5, 3, 400));
  Fill32(1, Pattern);
  SendMessageW(vnx_images[1].window, WM_COMMAND, IDM_IW_COPY, 0);
  std::vector<uint8_t> b = ClipboardBlock(CF_DIB);
  // A 40-byte header plus three 16-byte rows.
  ASSERT_GE(b.size(), 40u + 16u * 3u);
  EXPECT_EQ(40u, U32(b, 0));
  EXPECT_EQ(5u, U32(b, 4));
  EXPECT_EQ(3u, U32(b, 8)) << "positive: rows bottom-up";
  // The low byte of planes sits at offset 12 and the bit count at offset 14.
  EXPECT_EQ(1, b[12]);
  EXPECT_EQ(24, b[14]);
  // Offsets 16 to 36 hold compression, image size, the two resolutions, colours used and colours
  // important, and all of them must be zero.
  for (size_t at = 16; at < 40; at += 4) EXPECT_EQ(0u, U32(b, at)) << "field at " << at;
  // First stored row is the image's bottom row; rows are 16 bytes (15 padded).
  EXPECT_EQ(Pattern(0, 2) & 0xFF, b[40]);
  // Pixels are stored blue, green, red. With Pattern(0, 2), offset 40 holds blue 2 and offset 42
  // holds red 0.
  EXPECT_EQ((Pattern(0, 2) >> 16) & 0xFF, b[42]);
  // The third stored row (offset 40 + 32) is image row 0. Pixel x = 4 starts 12 bytes in, so its
  // blue byte is 4.
  EXPECT_EQ(Pattern(4, 0) & 0xFF, b[40 + 32 + 12]);
  // The middle stored row is image row 1. Byte 4 is the green of pixel 1, which is 9.
  EXPECT_EQ(Pattern(1, 1) >> 8 & 0xFF, b[40 + 16 + 4]);
}

TEST_F(ImageClipboard, CopyOfAnEightBitImageCarries256Colours) {
  ASSERT_EQ(0, VNX_CreateImage8(1, "src", 0, 0, 3, 2, 400));
  RGBQUAD table[256];
  for (int i = 0; i < 256; i++) table[i] = RGBQUAD{BYTE(255 - i), BYTE(i), BYTE((i * 7) & 0xFF), 0};
  ASSERT_EQ(0, VNX_SetColorTable(table, 256));
  Index8(1, 0, 0) = 32;
  Index8(1, 2, 0) = 33;
  Index8(1, 1, 1) = 200;
  CopyImageToClipboard(1);
  std::vector<uint8_t> b = ClipboardBlock(CF_DIB);
  // A header, a 1024-byte table of 256 entries, and two rows of 3 indexes each padded to 4 bytes.
  ASSERT_GE(b.size(), 40u + 1024u + 8u);
  EXPECT_EQ(8, b[14]);
  EXPECT_EQ(0u, U32(b, 32)) << "colours used: 0 means all 256";
  // RGBQUAD has the same byte layout as a DIB colour entry, so the table must match byte for byte.
  EXPECT_EQ(0, memcmp(table, b.data() + 40, 1024));
  EXPECT_EQ(200, b[40 + 1024 + 1]) << "bottom row first";
  // The second stored row, image row 0, starts at offset 1068; x = 0 holds 32 and x = 2 holds 33.
  EXPECT_EQ(32, b[40 + 1024 + 4]);
  EXPECT_EQ(33, b[40 + 1024 + 6]);
}

// ---- paste -----------------------------------------------------------------------------

TEST_F(ImageClipboard, CtrlVPastesAtTheTopLeftCorner) {
  ASSERT_EQ(0, VNX_CreateImage(1, "src", 0, 0, 20, 10, 400));
  ASSERT_EQ(0, VNX_CreateImage(2, "dst", 0, 0, 40, 30, 400));
  Fill32(1, Pattern);
  FillConstant(2, 0x00777777);
  CopyImageToClipboard(1);
  HoldControl(true);
  // The key message is posted rather than sent, so the window handles it while PumpFor runs, with
  // Ctrl read as held.
  PostMessageW(vnx_images[2].window, WM_KEYDOWN, 'V', 0);
  PumpFor(50);
  HoldControl(false);
  int wrong = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) wrong += Pixel32(2, x, y) != ((x < 20 && y < 10) ? Pattern(x, y) : 0x00777777u);
  // Only the 20 x 10 top-left block may change; everything else keeps 0x00777777.
  EXPECT_EQ(0, wrong);
  EXPECT_EQ(-1, vnx_pick_image.load()) << "no pick was started";
}

TEST_F(ImageClipboard, EightBitPasteKeepsIndexesAndTakesTheColourTable) {
  ASSERT_EQ(0, VNX_CreateImage8(1, "src", 0, 0, 16, 16, 400));
  RGBQUAD table[256];
  // Neighbouring entries only one step apart: any rounding would show.
  for (int i = 0; i < 256; i++) table[i] = RGBQUAD{BYTE(255 - i), BYTE(i), BYTE((i * 7) & 0xFF), 0};
  ASSERT_EQ(0, VNX_SetColorTable(table, 256));
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) Index8(1, x, y) = uint8_t(y * 16 + x);
  CopyImageToClipboard(1);
  ASSERT_EQ(0, VNX_CreateImage8(2, "dst", 0, 0, 20, 20, 400));
  ASSERT_EQ(0, VNX_CreateImage(3, "other", 0, 0, 20, 20, 400));  // current, not the target
  // Arguments are x, image number, y, which puts the paste at (0, 0).
  PasteClipboardIntoImage(0, 2, 0);
  int wrong = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) wrong += Index8(2, x, y) != y * 16 + x;
  EXPECT_EQ(0, wrong);
  RGBQUAD got[256];
  // Reads back the colour table of image 2's DIB section through its memory DC.
  GetDIBColorTable(vnx_images[2].memory_dc, 0, 256, got);
  EXPECT_EQ(0, memcmp(table, got, sizeof got));
  EXPECT_EQ(3u, vnx_current_image);

  // And into a 32-bit image the colours arrive.
  FillConstant(3, 0);
  // Pastes at offset (2, 1). Index 33 comes from source (1, 2) and lands at (3, 3). Table entry 33
  // is blue 222, green 33 and red (33*7) & 0xFF = 231, packed as 0x00RRGGBB.
  PasteClipboardIntoImage(2, 3, 1);
  EXPECT_EQ(uint32_t((33 * 7) & 0xFF) << 16 | 33u << 8 | 222u, Pixel32(3, 2 + 1, 1 + 2));
  EXPECT_EQ(0u, Pixel32(3, 1, 1));
}

// The user's side of the placed paste on image 2, once the placing tool runs.
void CALLBACK ClickWhenPlacing(HWND, UINT, UINT_PTR id, DWORD) {
  if (vnx_picking.load() && vnx_pick_image.load() == 2) {
    PostMessageW(vnx_images[2].window, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    PostMessageW(vnx_images[2].window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    KillTimer(nullptr, id);
  }
}
// The same wait, but a right click is sent instead.
void CALLBACK CancelWhenPlacing(HWND, UINT, UINT_PTR id, DWORD) {
  if (vnx_picking.load() && vnx_pick_image.load() == 2) {
    PostMessageW(vnx_images[2].window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 20));
    KillTimer(nullptr, id);
  }
}

TEST_F(ImageClipboard, MenuPasteIsPlacedByAClickAndCentredOnIt) {
  ASSERT_EQ(0, VNX_CreateImage(1, "src", 0, 0, 20, 10, 400));
  // A zoom of 100 keeps client coordinates equal to image pixels, so the click at (30, 20) is the
  // image point (30, 20).
  ASSERT_EQ(0, VNX_CreateImage(2, "dst", 0, 0, 200, 100, 100));
  ASSERT_EQ(100, vnx_images[2].zoom);
  Fill32(1, Pattern);
  FillConstant(2, 0);
  CopyImageToClipboard(1);
  // The click arrives once the placing tool runs.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, ClickWhenPlacing);
  // SendMessageW returns only when placing has ended.
  SendMessageW(vnx_images[2].window, WM_COMMAND, IDM_IW_PASTE, 0);
  KillTimer(nullptr, timer);
  EXPECT_EQ(0, vnx_picking.load());
  int wrong = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 200; x++) {
      // The 20 x 10 picture centred on (30, 20) spans x 20 to 39 and y 15 to 24.
      bool inside = x >= 20 && x < 40 && y >= 15 && y < 25;
      wrong += Pixel32(2, x, y) != (inside ? Pattern(x - 20, y - 15) : 0u);
    }
  EXPECT_EQ(0, wrong) << "placed box gone, picture centred on (30, 20)";

  // Cancelled placing draws nothing.
  FillConstant(2, 0);
  timer = SetTimer(nullptr, 0, 10, CancelWhenPlacing);
  // Passing -1 for x and y starts interactive placing like the menu does; the right click cancels
  // it.
  PasteClipboardIntoImage(-1, 2, -1);
  KillTimer(nullptr, timer);
  int changed = 0;
  for (int i = 0; i < 200 * 100; i++) changed += vnx_pixels32[2][i] != 0;
  EXPECT_EQ(0, changed);
}

TEST_F(ImageClipboard, EmptyClipboardPastesNothing) {
  ASSERT_EQ(0, VNX_CreateImage(1, "dst", 0, 0, 20, 10, 400));
  FillConstant(1, 0x00ABCDEF);
  RGBQUAD colours[256];
  int count = 5;
  // With nothing on the clipboard, the result is null and the count is reset from 5 to 0.
  EXPECT_EQ(nullptr, GetClipboardBitmap(colours, &count));
  EXPECT_EQ(0, count);
  PasteClipboardIntoImage(0, 1, 0);
  // Number 256 lies outside the slots 0 to 255 and must be ignored.
  PasteClipboardIntoImage(0, 256, 0);
  EXPECT_EQ(0x00ABCDEFu, Pixel32(1, 0, 0));
}

// ---- blocks from other programs --------------------------------------------------------

TEST_F(ImageClipboard, ForeignDibsOfOtherDepthsAndHeadersPaste) {
  // 4 bits, 16 colours, 3 x 2, bottom-up.
  DibBytes d;
  // A 3 x 2 image at 4 bits with a 16-entry table, so entry i is grey i*0x111111 and entry 3 has
  // red 0x33.
  d.Header(40, 3, 2, 4, 0, 16);
  for (int i = 0; i < 16; i++) d.U32(uint32_t(i * 0x111111));
  // Three 4-bit pixels fill 12 bits, padded to a 4-byte row, with the high nibble first.
  d.bytes.insert(d.bytes.end(), {0x45, 0x60, 0, 0});  // bottom row: 4, 5, 6
  d.bytes.insert(d.bytes.end(), {0x12, 0x30, 0, 0});  // top row: 1, 2, 3
  PutBlock(CF_DIB, d.bytes);
  RGBQUAD colours[256];
  int count = 0;
  HBITMAP bitmap = GetClipboardBitmap(colours, &count);
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(16, count);
  EXPECT_EQ(0x33, colours[3].rgbRed);
  DeleteObject(bitmap);

  ASSERT_EQ(0, VNX_CreateImage(1, "dst", 0, 0, 20, 10, 400));
  FillConstant(1, 0x00FF0000);
  PasteClipboardIntoImage(0, 1, 0);
  // Top row indexes 1, 2, 3 give 0x111111 at x = 0. At (2, 1) the bottom row's index 6 gives
  // 0x666666.
  EXPECT_EQ(0x111111u, Pixel32(1, 0, 0));
  EXPECT_EQ(0x333333u, Pixel32(1, 2, 0));
  EXPECT_EQ(0x666666u, Pixel32(1, 2, 1));
  // x = 3 is past the pasted width of 3, so it keeps the fill colour.
  EXPECT_EQ(0x00FF0000u, Pixel32(1, 3, 0));

  // V5 header, 32 bits with masks, top-down.
  DibBytes v;
  // A 124-byte header, height -1 (one top-down row) and compression 3 (bit fields). The red, green
  // and blue masks are written at offsets 40, 44 and 48.
  v.Header(124, 2, -1, 32, 3, 0);
  for (int i = 0; i < 4; i++) v.bytes[40 + i] = uint8_t(0x00FF0000u >> (8 * i));
  for (int i = 0; i < 4; i++) v.bytes[44 + i] = uint8_t(0x0000FF00u >> (8 * i));
  for (int i = 0; i < 4; i++) v.bytes[48 + i] = uint8_t(0x000000FFu >> (8 * i));
  // The 0xFF top byte lies outside every mask and must not reach the pixel, which is why 0x102030
  // is expected.
  v.U32(0xFF102030);
  v.U32(0x00405060);
  PutBlock(CF_DIB, v.bytes);
  PasteClipboardIntoImage(5, 1, 5);
  EXPECT_EQ(0x102030u, Pixel32(1, 5, 5));
  EXPECT_EQ(0x405060u, Pixel32(1, 6, 5));
}

TEST_F(ImageClipboard, MalformedDibsAreRefusedWithoutHarm) {
  ASSERT_EQ(0, VNX_CreateImage(1, "dst", 0, 0, 20, 10, 400));
  ASSERT_EQ(0, VNX_CreateImage8(2, "dst8", 0, 0, 20, 10, 400));
  FillConstant(1, 0x00ABCDEF);
  RGBQUAD before[256];
  // Snapshot of the 8-bit image's table, to show later that no refused paste changed it.
  GetDIBColorTable(vnx_images[2].memory_dc, 0, 256, before);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Each case is a header followed by `tail` bytes of 0x5A.
  auto header = [](uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t comp, uint32_t used, size_t tail) {
    DibBytes d;
    d.Header(size, w, h, bits, comp, used);
    d.bytes.resize(d.bytes.size() + tail, 0x5A);
    return d.bytes;
  };
  // Six bytes, shorter than any header.
  cases.push_back({"short block", {40, 0, 0, 0, 4, 0}});
  // Width times height times 3 bytes does not fit in 32 bits.
  cases.push_back({"huge width and height", header(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 0, 64)});
  // 4000 x 3000 x 4 bytes are claimed, but only 64 follow the header.
  cases.push_back({"size far beyond the block", header(40, 4000, 3000, 32, 0, 0, 64)});
  // The tail is long enough for 1000 entries plus rows, but 1000 is more than 256 colours.
  cases.push_back({"1000 colours", header(40, 4, 4, 8, 0, 1000, 4000 + 16)});
  cases.push_back({"header size 12", header(12, 4, 4, 24, 0, 0, 64)});
  cases.push_back({"header size 64", header(64, 4, 4, 24, 0, 0, 64)});
  cases.push_back({"header size claims more than the block", header(124, 4, 4, 24, 0, 0, 0)});
  cases.push_back({"bit count 7", header(40, 4, 4, 7, 0, 0, 64)});
  cases.push_back({"run-length rows", header(40, 4, 4, 8, 1, 0, 1100)});
  // Four 24-bit rows of 4 pixels need 48 bytes; only 47 follow.
  cases.push_back({"rows one byte short", header(40, 4, 4, 24, 0, 0, 47)});
  cases.push_back({"negative width", header(40, -4, 4, 24, 0, 0, 64)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBlock(CF_DIB, c.bytes);
    // Four entries beyond 256, filled with 0xCC, so any write to the buffer shows, even one past
    // 256.
    RGBQUAD colours[260];
    memset(colours, 0xCC, sizeof colours);
    int count = 77;
    HBITMAP bitmap = GetClipboardBitmap(colours, &count);
    EXPECT_EQ(nullptr, bitmap);
    if (bitmap) DeleteObject(bitmap);
    EXPECT_EQ(0, count);
    for (int i = 0; i < 260; i++) ASSERT_EQ(0xCC, colours[i].rgbRed) << "colour buffer untouched";
    PasteClipboardIntoImage(0, 1, 0);
    // Each bad block is pasted into both depths.
    PasteClipboardIntoImage(0, 2, 0);
  }
  int changed = 0;
  // 200 pixels is all of the 20 x 10 image.
  for (int i = 0; i < 200; i++) changed += vnx_pixels32[1][i] != 0x00ABCDEFu;
  EXPECT_EQ(0, changed);
  RGBQUAD after[256];
  GetDIBColorTable(vnx_images[2].memory_dc, 0, 256, after);
  EXPECT_EQ(0, memcmp(before, after, sizeof after));
}

TEST_F(ImageClipboard, BitmapHandleFromAnotherProgramPastes) {
  HDC screen = GetDC(nullptr);
  // The bitmap has the screen's format, as a device-dependent CF_BITMAP from another program
  // would.
  HBITMAP source = CreateCompatibleBitmap(screen, 6, 4);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, source);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) SetPixel(dc, x, y, RGB(x * 40, y * 60, 7));
  // The bitmap is deselected and its DC deleted before it is handed to the clipboard.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // On success the clipboard owns `source`, so the test does not delete it.
  ASSERT_NE(nullptr, SetClipboardData(CF_BITMAP, source));
  CloseClipboard();

  ASSERT_EQ(0, VNX_CreateImage(1, "dst", 0, 0, 20, 10, 400));
  FillConstant(1, 0);
  PasteClipboardIntoImage(0, 1, 0);
  // Pixel (5, 3) was drawn with red 200, green 180 and blue 7.
  EXPECT_EQ(uint32_t(5 * 40) << 16 | uint32_t(3 * 60) << 8 | 7u, Pixel32(1, 5, 3));
  // x = 6 is past the 6-pixel width, so it keeps the fill.
  EXPECT_EQ(0u, Pixel32(1, 6, 3));
}

// ---- cut --------------------------------------------------------------------------------

TEST_F(ImageClipboard, CutClearsOnlyAfterTheCopyReachedTheClipboard) {
  ASSERT_EQ(0, VNX_CreateImage(1, "src", 0, 0, 8, 6, 400));
  Fill32(1, Pattern);
  // Another program holds the clipboard open: the copy cannot happen.
  std::atomic<int> stage{0};
  // While another thread holds the clipboard open, OpenClipboard fails here; the holder keeps it
  // open until stage becomes 2.
  std::thread holder([&] {
    OpenClipboard(nullptr);
    stage = 1;
    while (stage.load() == 1) Sleep(1);
    CloseClipboard();
  });
  while (stage.load() == 0) Sleep(1);
  // A return value of 1 marks the failed copy; the pixels are then checked to be unchanged.
  EXPECT_EQ(1, CutImageToClipboard(1));
  stage = 2;
  holder.join();
  EXPECT_EQ(Pattern(7, 5), Pixel32(1, 7, 5)) << "the picture is not lost";

  SendMessageW(vnx_images[1].window, WM_COMMAND, IDM_IW_CUT, 0);
  int left = 0;
  for (int i = 0; i < 48; i++) left += vnx_pixels32[1][i] != 0;
  EXPECT_EQ(0, left);
  std::vector<uint8_t> b = ClipboardBlock(CF_DIB);
  // 8 pixels times 3 bytes make 24-byte rows with no padding, and there are 6 rows.
  ASSERT_GE(b.size(), 40u + 24u * 6u);
  // The first stored row is image row 5, whose blue at x = 0 is 5.
  EXPECT_EQ(Pattern(0, 5) & 0xFF, b[40]);
}

// ---- what GDI drew just before -------------------------------------------------------

// GDI may hold drawing calls back in a batch and carry them out later; a save
// or a copy reads the pixel memory directly, so it must flush first. The text
// is drawn with an opaque white background, so its whole cell turns white
// whatever the font looks like.
TEST_F(ImageClipboard, TextJustDrawnThroughGdiIsInTheSavedFileAndTheCopy) {
  const DWORD old_limit = GdiSetBatchLimit(50);  // batch as much as the system will
  const int w = 80, h = 30, left = 4, top = 2;
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(0, CreateImage(1, "text", 0, 0, w, h, bits, 100));  // all black (or index 0 of the grey table)
    const HDC dc = vnx_images[1].memory_dc;
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(255, 255, 255));
    SIZE cell{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"Hi", 2, &cell));
    ASSERT_GT(cell.cx, 0);
    // The cell stays clear of the right and bottom edges, so the corner pixel checked later is
    // outside it.
    ASSERT_LT(left + cell.cx, w - 4);
    ASSERT_LT(top + cell.cy, h - 2);
    auto in_cell = [&](int x, int y) { return x >= left && x < left + cell.cx && y >= top && y < top + cell.cy; };

    // Saved at once.
    ASSERT_TRUE(TextOutW(dc, left, top, L"Hi", 2));
    ASSERT_EQ(0, VNX_SaveImage(h, w, 0, "gdi_text.bmp"));
    ASSERT_EQ(0, VNX_CreateImage(2, "loaded", 0, 0, w, h, 100));
    // The fill is neither black nor white, so any pixel the load skips shows up.
    FillConstant(2, 0x00123456);
    ASSERT_EQ(0, VNX_LoadImage("gdi_text.bmp", 0, 0));
    int wrong = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (in_cell(x, y)) wrong += Pixel32(2, x, y) != 0x00FFFFFFu;
    EXPECT_EQ(0, wrong) << "cell pixels missing from the file";
    // The corner outside the cell must be black, so the load covered the whole image.
    EXPECT_EQ(0u, Pixel32(2, w - 1, h - 1));
    VNX_DestroyImage(2);

    // Copied at once.
    VNX_ClearImage(1);
    ASSERT_TRUE(TextOutW(dc, left, top, L"Hi", 2));
    CopyImageToClipboard(1);
    std::vector<uint8_t> b = ClipboardBlock(CF_DIB);
    // Row bytes rounded up to a multiple of 4: with w = 80 that is 240 at 24 bits and 80 at 8
    // bits.
    const size_t stride = bits == 32 ? size_t(3 * w + 3) / 4 * 4 : size_t(w + 3) / 4 * 4;
    // The 8-bit block has a 1024-byte colour table before its rows.
    const size_t first_row = bits == 32 ? 40 : 40 + 1024;
    ASSERT_GE(b.size(), first_row + stride * h);
    auto copied_white = [&](int x, int y) {  // rows bottom-up
      // Image row y is stored at h - 1 - y.
      const uint8_t* p = b.data() + first_row + size_t(h - 1 - y) * stride;
      return bits == 32 ? p[3 * x] == 0xFF && p[3 * x + 1] == 0xFF && p[3 * x + 2] == 0xFF : p[x] == 255;
    };
    wrong = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (in_cell(x, y)) wrong += !copied_white(x, y);
    EXPECT_EQ(0, wrong) << "cell pixels missing from the copy";
    EXPECT_FALSE(copied_white(w - 1, h - 1));
    VNX_DestroyImage(1);
  }
  GdiSetBatchLimit(old_limit);
}

// ---- the main window's paste -------------------------------------------------------------

TEST_F(ImageClipboard, MainWindowPasteMakesANewImageThroughTheMailbox) {
  // Number 0 is taken, so the new image must get 1.
  ASSERT_EQ(0, VNX_CreateImage(0, "in use", 0, 0, 20, 10, 400));
  ASSERT_EQ(0, VNX_CreateImage(3, "source", 0, 0, 30, 12, 400));
  Fill32(3, Pattern);
  CopyImageToClipboard(3);
  std::atomic<bool> finished{false};
  // The main window's handler runs on another thread and asks this one for work through
  // vnx_request. This thread serves each request while pumping, for up to 20000, until the handler
  // returns.
  std::thread main_thread([&] {
    MainWindowProc(VNXMAINWINDOW, WM_COMMAND, IDM_MAIN_PASTE, 0);
    finished = true;
  });
  bool done = PumpUntil(
      [&] {
        if (vnx_request.code.load() != 0) VNX_ServeRequest();
        return finished.load();
      },
      20000);
  main_thread.join();
  ASSERT_TRUE(done);
  // 0 and 3 are taken, so 1 is the lowest free number.
  ASSERT_EQ(1u, vnx_images[1].in_use) << "lowest free number";
  EXPECT_EQ(std::string("001"), vnx_images[1].title);
  EXPECT_EQ(30, vnx_images[1].width);
  EXPECT_EQ(12, vnx_images[1].height);
  int wrong = 0;
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 30; x++) wrong += Pixel32(1, x, y) != Pattern(x, y);
  EXPECT_EQ(0, wrong);
  EXPECT_EQ(3u, vnx_current_image) << "the image current before is current again";
}

}  // namespace
