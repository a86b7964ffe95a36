#include "image/pure/dib_reader.h"
#include "image/pure/dib_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Builds packed DIBs field by field, little-endian.
struct DibBuilder {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void Header(uint32_t size, int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
              uint32_t colours_used = 0, uint16_t planes = 1) {
    U32(size);
    U32(uint32_t(width));
    U32(uint32_t(height));
    U16(planes);
    U16(bits);
    U32(compression);
    U32(0);           // image size
    U32(2834);
    U32(2834);
    U32(colours_used);
    U32(0);           // important colours
    while (bytes.size() < size) bytes.push_back(0);
  }
  void SetU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

int Parse(const std::vector<uint8_t>& b, DibLayout* l) { return ParseDib(b.data(), b.size(), l); }

std::vector<uint32_t> Decode(const std::vector<uint8_t>& b) {
  DibLayout l{};
  EXPECT_EQ(DIB_OK, Parse(b, &l));
  std::vector<uint32_t> px(size_t(l.width) * size_t(l.height), 0xDEADBEEF);
  DecodeDib(b.data(), l, px.data());
  return px;
}

TEST(DibReader, Plain24BitRowsArePaddedAndBottomUp) {
  DibBuilder d;
  d.Header(40, 3, 2, 24);
  // bottom row first: (0,1) red, (1,1) green, (2,1) blue; pad to 12 bytes
  const uint8_t bottom[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  const uint8_t top[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  d.bytes.insert(d.bytes.end(), bottom, bottom + 12);
  d.bytes.insert(d.bytes.end(), top, top + 12);
  DibLayout l{};
  ASSERT_EQ(DIB_OK, Parse(d.bytes, &l));
  EXPECT_EQ(12u, l.stride);
  EXPECT_EQ(40u, l.bits_offset);
  EXPECT_EQ(0u, l.colour_count);
  EXPECT_EQ((std::vector<uint32_t>{0x030201, 0x060504, 0x090807, 0xFF0000, 0x00FF00, 0x0000FF}), Decode(d.bytes));
}

TEST(DibReader, EightBitWithFullTableAndTopDown) {
  DibBuilder d;
  d.Header(40, 2, -2, 8);
  for (int i = 0; i < 256; i++) d.U32(uint32_t(0xFF000000u | (i << 16) | (255 - i)));  // alpha byte ignored
  const uint8_t rows[8] = {7, 200, 0, 0, 255, 1, 0, 0};
  d.bytes.insert(d.bytes.end(), rows, rows + 8);
  DibLayout l{};
  ASSERT_EQ(DIB_OK, Parse(d.bytes, &l));
  EXPECT_TRUE(l.top_down);
  EXPECT_EQ(2, l.height);
  EXPECT_EQ(256u, l.colour_count);
  uint32_t table[256];
  EXPECT_EQ(256, ReadDibColours(d.bytes.data(), l, table));
  EXPECT_EQ(0x070000u | 248, table[7]);
  EXPECT_EQ((std::vector<uint32_t>{0x0700F8, 0xC80037, 0xFF0000, 0x0100FE}), Decode(d.bytes));
}

TEST(DibReader, SmallTablesAndOutOfTableIndexesReadBlack) {
  // 4 bits, 3 colours used; index 5 is beyond the table.
  DibBuilder d;
  d.Header(40, 3, 1, 4, 0, 3);
  d.U32(0x112233);
  d.U32(0x445566);
  d.U32(0x778899);
  d.bytes.push_back(0x12);
  d.bytes.push_back(0x50);
  d.Zeros(2);
  EXPECT_EQ((std::vector<uint32_t>{0x445566, 0x778899, 0}), Decode(d.bytes));

  // 1 bit, default two colours; 9 pixels need 2 bytes padded to 4.
  DibBuilder e;
  e.Header(40, 9, 1, 1);
  e.U32(0x000000);
  e.U32(0xFFFFFF);
  e.bytes.push_back(0xA5);
  e.bytes.push_back(0x80);
  e.Zeros(2);
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}), Decode(e.bytes));
}

TEST(DibReader, BitFieldMasksBehindPlainHeaderAndInsideV5) {
  // 16 bits 5-6-5, masks behind the 40-byte header.
  DibBuilder d;
  d.Header(40, 2, 1, 16, 3);
  d.U32(0xF800);
  d.U32(0x07E0);
  d.U32(0x001F);
  d.U16(0xF800);
  d.U16(0x07FF);
  EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0x00FFFF}), Decode(d.bytes));

  // 32 bits with a V5 header whose masks put blue high.
  DibBuilder v;
  v.Header(124, 1, 1, 32, 3);
  v.SetU32(40, 0x000000FF);
  v.SetU32(44, 0x0000FF00);
  v.SetU32(48, 0x00FF0000);
  v.U32(0x00332211);
  DibLayout l{};
  ASSERT_EQ(DIB_OK, Parse(v.bytes, &l));
  EXPECT_EQ(124u, l.bits_offset);
  EXPECT_EQ((std::vector<uint32_t>{0x112233}), Decode(v.bytes));

  // Plain 16 bits are 5-5-5; plain 32 bits ignore the top byte.
  DibBuilder p;
  p.Header(40, 2, 1, 16);
  p.U16(0x7C00);
  p.U16(0x001F);
  EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0x0000FF}), Decode(p.bytes));
  DibBuilder q;
  q.Header(108, 1, 1, 32);
  q.U32(0xAB123456);
  EXPECT_EQ((std::vector<uint32_t>{0x123456}), Decode(q.bytes));
}

TEST(DibReader, WidePixelsSkipTheirPaletteHint) {
  DibBuilder d;
  d.Header(40, 1, 1, 24, 0, 2);
  d.U32(0x111111);
  d.U32(0x222222);
  d.bytes.insert(d.bytes.end(), {0x30, 0x20, 0x10, 0});
  DibLayout l{};
  ASSERT_EQ(DIB_OK, Parse(d.bytes, &l));
  EXPECT_EQ(48u, l.bits_offset);
  EXPECT_EQ((std::vector<uint32_t>{0x102030}), Decode(d.bytes));
}

struct Refusal {
  const char* what;
  std::vector<uint8_t> bytes;
  int expected;
};

std::vector<Refusal> Refusals() {
  std::vector<Refusal> cases;
  auto make = [](uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t comp, uint32_t used, uint16_t planes,
                 size_t tail) {
    DibBuilder d;
    d.Header(size, w, h, bits, comp, used, planes);
    d.Zeros(tail);
    return d.bytes;
  };
  cases.push_back({"empty", {}, DIB_TOO_SHORT});
  cases.push_back({"three bytes", {40, 0, 0}, DIB_TOO_SHORT});
  {
    auto b = make(40, 1, 1, 24, 0, 0, 1, 4);
    b.resize(39);
    cases.push_back({"header cut short", b, DIB_TOO_SHORT});
  }
  {
    auto b = make(124, 1, 1, 24, 0, 0, 1, 0);
    b.resize(100);
    cases.push_back({"V5 header cut short", b, DIB_TOO_SHORT});
  }
  cases.push_back({"core header", make(12, 1, 1, 24, 0, 0, 1, 8), DIB_BAD_HEADER_SIZE});
  cases.push_back({"odd header 64", make(64, 1, 1, 24, 0, 0, 1, 4), DIB_BAD_HEADER_SIZE});
  {
    auto b = make(40, 1, 1, 24, 0, 0, 1, 4);
    b[0] = b[1] = b[2] = b[3] = 0xFF;
    cases.push_back({"huge header size", b, DIB_BAD_HEADER_SIZE});
  }
  cases.push_back({"planes 0", make(40, 1, 1, 24, 0, 0, 0, 4), DIB_BAD_PLANES});
  cases.push_back({"bit count 0", make(40, 1, 1, 0, 0, 0, 1, 4), DIB_BAD_BIT_COUNT});
  cases.push_back({"bit count 2", make(40, 1, 1, 2, 0, 0, 1, 4), DIB_BAD_BIT_COUNT});
  cases.push_back({"bit count 64", make(40, 1, 1, 64, 0, 0, 1, 8), DIB_BAD_BIT_COUNT});
  cases.push_back({"run-length 8", make(40, 1, 1, 8, 1, 0, 1, 1100), DIB_BAD_COMPRESSION});
  cases.push_back({"masks on 24 bits", make(40, 1, 1, 24, 3, 0, 1, 16), DIB_BAD_COMPRESSION});
  cases.push_back({"embedded PNG", make(40, 1, 1, 32, 5, 0, 1, 16), DIB_BAD_COMPRESSION});
  cases.push_back({"1000 colours", make(40, 1, 1, 8, 0, 1000, 1, 4004), DIB_BAD_COLOUR_COUNT});
  cases.push_back({"17 colours at 4 bits", make(40, 1, 1, 4, 0, 17, 1, 72), DIB_BAD_COLOUR_COUNT});
  cases.push_back({"3 colours at 1 bit", make(40, 1, 1, 1, 0, 3, 1, 16), DIB_BAD_COLOUR_COUNT});
  cases.push_back({"huge colour count", make(40, 1, 1, 8, 0, 0xFFFFFFFF, 1, 8), DIB_BAD_COLOUR_COUNT});
  cases.push_back({"hint of 300 at 24 bits", make(40, 1, 1, 24, 0, 300, 1, 1204), DIB_BAD_COLOUR_COUNT});
  cases.push_back({"width 0", make(40, 0, 1, 24, 0, 0, 1, 4), DIB_BAD_DIMENSIONS});
  cases.push_back({"negative width", make(40, -4, 1, 24, 0, 0, 1, 16), DIB_BAD_DIMENSIONS});
  cases.push_back({"height 0", make(40, 1, 0, 24, 0, 0, 1, 4), DIB_BAD_DIMENSIONS});
  cases.push_back({"height INT_MIN", make(40, 1, INT_MIN, 24, 0, 0, 1, 4), DIB_BAD_DIMENSIONS});
  cases.push_back({"width INT_MAX", make(40, INT_MAX, 1, 32, 0, 0, 1, 4), DIB_BAD_DIMENSIONS});
  cases.push_back({"too many pixels", make(40, 32768, 32768, 1, 0, 0, 1, 8), DIB_BAD_DIMENSIONS});
  cases.push_back({"rows one byte short", make(40, 3, 2, 24, 0, 0, 1, 23), DIB_TRUNCATED});
  cases.push_back({"colour table short", make(40, 1, 1, 8, 0, 0, 1, 1000), DIB_TRUNCATED});
  cases.push_back({"masks missing", make(40, 1, 1, 32, 3, 0, 1, 4), DIB_TRUNCATED});
  cases.push_back({"big claim, small block", make(40, 30000, 2000, 24, 0, 0, 1, 64), DIB_TRUNCATED});
  return cases;
}

TEST(DibReader, MalformedBlocksAreRefused) {
  for (const Refusal& c : Refusals()) {
    DibLayout l{};
    EXPECT_EQ(c.expected, ParseDib(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), &l)) << c.what;
  }
  DibLayout l{};
  EXPECT_EQ(DIB_TOO_SHORT, ParseDib(nullptr, 100, &l));
}

TEST(DibReader, ExactSizeIsEnoughAndTrailingBytesAreHarmless) {
  DibBuilder d;
  d.Header(40, 5, 3, 8, 0, 2);
  d.U32(0);
  d.U32(0xFFFFFF);
  d.Zeros(8 * 3);
  DibLayout l{};
  EXPECT_EQ(DIB_OK, Parse(d.bytes, &l));
  std::vector<uint8_t> shorter(d.bytes.begin(), d.bytes.end() - 1);
  EXPECT_EQ(DIB_TRUNCATED, Parse(shorter, &l));
  d.Zeros(100);  // global blocks are often rounded up
  EXPECT_EQ(DIB_OK, Parse(d.bytes, &l));
}

// Regression cases for tools/fuzz: any crasher it reports goes into this
// table. The cases so far are layouts at the edges of the checks.
TEST(DibReader, FuzzRegressions) {
  auto header = [](uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t comp, uint32_t used) {
    DibBuilder d;
    d.Header(size, w, h, bits, comp, used);
    return d.bytes;
  };
  std::vector<std::vector<uint8_t>> cases = {
      header(40, 1, 1, 1, 3, 0),                 // masks claimed on 1 bit
      header(40, 32768, 1, 1, 0, 2),             // widest row, table only
      header(124, 1, -32768, 32, 3, 0),          // tallest top-down, header only
      header(40, 7, 1, 4, 0, 16),                // odd nibble count, table only
  };
  {
    auto b = header(40, 32768, 64, 1, 0, 0);  // widest rows, all present
    b.resize(b.size() + 8 + 4096 * 64, 0xFF);
    cases.push_back(b);
  }
  int accepted = 0;
  for (const auto& c : cases) {
    DibLayout l{};
    if (ParseDib(c.data(), c.size(), &l) != DIB_OK) continue;
    accepted++;
    std::vector<uint32_t> px(size_t(l.width) * size_t(l.height));
    DecodeDib(c.data(), l, px.data());
    uint32_t colours[256];
    EXPECT_LE(ReadDibColours(c.data(), l, colours), 256);
    EXPECT_EQ(0xFFFFFFu, px.back()) << "last pixel of the widest picture reads white";
  }
  EXPECT_EQ(1, accepted);
}

TEST(DibWriter, PackedSizeOfClipboardCopies) {
  EXPECT_EQ(40u + 12u * 2u, PackedDibSize(3, 2, 32));  // 9 bytes of a row padded to 12
  EXPECT_EQ(40u + 1024u + 4u * 2u, PackedDibSize(3, 2, 8));
  EXPECT_EQ(40u + 1920u * 480u, PackedDibSize(640, 480, 32));
  EXPECT_EQ(0u, PackedDibSize(0, 5, 32));
  EXPECT_EQ(0u, PackedDibSize(3, 2, 16));
  EXPECT_EQ(0u, PackedDibSize(100000, 100000, 32));
}

// What the copy writes, the reader takes back unchanged.
TEST(DibWriter, RoundTripThroughTheReaderForBothDepths) {
  const uint32_t image32[6] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  std::vector<uint8_t> out(PackedDibSize(3, 2, 32));
  ASSERT_EQ(0, WritePackedDib(reinterpret_cast<const uint8_t*>(image32), 3, 2, 12, 32, nullptr, out.data(), out.size()));
  DibLayout l{};
  ASSERT_EQ(DIB_OK, Parse(out, &l));
  EXPECT_EQ(24, l.bit_count);
  EXPECT_FALSE(l.top_down);
  EXPECT_EQ(std::vector<uint32_t>(image32, image32 + 6), Decode(out));

  uint8_t table[1024];
  for (int i = 0; i < 256; i++) {
    table[4 * i] = uint8_t(i);          // blue
    table[4 * i + 1] = uint8_t(255 - i);
    table[4 * i + 2] = uint8_t(i / 2);  // red
    table[4 * i + 3] = 0;
  }
  const uint8_t image8[8] = {7, 8, 9, 0xEE, 250, 1, 2, 0xEE};  // 3 wide, rows of 4 bytes
  out.assign(PackedDibSize(3, 2, 8), 0);
  ASSERT_EQ(0, WritePackedDib(image8, 3, 2, 4, 8, table, out.data(), out.size()));
  ASSERT_EQ(DIB_OK, Parse(out, &l));
  EXPECT_EQ(8, l.bit_count);
  EXPECT_EQ(256u, l.colour_count);
  EXPECT_EQ(out[40 + 1024], 250);  // bottom row first
  auto colour = [&](int i) { return uint32_t((i / 2) << 16 | (255 - i) << 8 | i); };
  EXPECT_EQ((std::vector<uint32_t>{colour(7), colour(8), colour(9), colour(250), colour(1), colour(2)}), Decode(out));

  EXPECT_EQ(1, WritePackedDib(image8, 3, 2, 4, 8, nullptr, out.data(), out.size()));
  EXPECT_EQ(1, WritePackedDib(image8, 3, 2, 4, 8, table, out.data(), out.size() - 1));
}

}  // namespace
