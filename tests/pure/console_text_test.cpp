// Cell arithmetic of the console: output layout, the typed-character ring and
// the echo of a typed line.
#include "text/pure/console_layout.h"
#include "text/pure/line_editor.h"
#include "text/pure/typed_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// ---- cells ----------------------------------------------------------------------

TEST(Cells, WidthByCodePoint) {
  struct Case {
    char16_t unit;
    int cells;
  } cases[] = {
      {u'a', 1},      {u'\n', 1},     {u'\x7f', 1},   {u'\x80', 2},   {u'\xe9', 2},
      {u'\u3042', 2}, {u'\u3000', 2}, {u'\uff60', 2}, {u'\uff61', 1}, {u'\uff9f', 1},
      {u'\uffa0', 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CellsOf(c.unit), c.cells) << int(c.unit);
}

// ---- output layout --------------------------------------------------------------

struct Recorder {
  std::vector<std::string> steps;
  const char16_t* text;
  void Run(int start, int length) {
    std::string s = "run:";
    for (int i = 0; i < length; i++) {
      char16_t u = text[start + i];
      s += u < 0x80 ? char(u) : '#';
    }
    steps.push_back(s);
  }
  void NewLine() { steps.push_back("nl"); }
};

struct LayoutCase {
  const char16_t* text;
  int x;
  int width;
  std::vector<std::string> steps;
  int end_x;
};

TEST(LayoutOutput, RunsAndLines) {
  // Cell width 8 throughout.
  const LayoutCase cases[] = {
      {u"abc\n", 0, 400, {"run:abc", "nl"}, 0},
      {u"abc", 0, 400, {"run:abc"}, 24},
      {u"abc", 16, 400, {"run:abc"}, 40},
      {u"\n\n", 0, 400, {"nl", "nl"}, 0},
      {u"", 24, 400, {}, 24},
      // Five cells fit in 40 pixels; the sixth wraps only when it comes.
      {u"abcde", 0, 40, {"run:abcde"}, 40},
      {u"abcdef", 0, 40, {"run:abcde", "nl", "run:f"}, 8},
      {u"abcdefghijk", 0, 40, {"run:abcde", "nl", "run:fghij", "nl", "run:k"}, 8},
      // A two-cell character that would straddle the edge moves whole.
      {u"abcd\u3042", 0, 40, {"run:abcd", "nl", "run:#"}, 16},
      {u"abc\u3042", 0, 40, {"run:abc#"}, 40},
      // A line feed right at the edge gives one line, not two.
      {u"abcde\nf", 0, 40, {"run:abcde", "nl", "run:f"}, 8},
      // Half-width katakana is one cell.
      {u"abcd\uff71", 0, 40, {"run:abcd#"}, 40},
      // Control characters other than line feed are ordinary cells.
      {u"a\tb", 0, 400, {"run:a\tb"}, 24},
      // A window narrower than one cell still makes progress.
      {u"ab", 0, 0, {"nl", "run:a", "nl", "run:b"}, 8},
  };
  for (const LayoutCase& c : cases) {
    Recorder r;
    r.text = c.text;
    int n = int(std::char_traits<char16_t>::length(c.text));
    int x = LayoutOutput(c.text, n, c.x, 8, c.width, r);
    EXPECT_EQ(r.steps, c.steps) << "case at x " << c.x << " width " << c.width;
    EXPECT_EQ(x, c.end_x);
  }
}

TEST(TrimCutUtf8, DropsOnlyACutSequence) {
  struct Case {
    const char* text;
    size_t keep;
  } cases[] = {
      {"plain", 5},
      {"\xe3\x81\x82", 3},            // complete
      {"a\xe3\x81\x82\xe3\x81", 4},   // second character cut after two bytes
      {"a\xe3", 1},                   // cut after the lead byte
      {"a\xf0\x9f\x98", 1},           // four-byte sequence cut
      {"\x82\xa0", 2},                // not UTF-8 (a Shift-JIS pair): unchanged
      {"\xe9t\xe9", 3},               // Latin-1: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(TrimCutUtf8(c.text, strlen(c.text)), c.keep) << c.text;
}

// ---- typed-character ring -----------------------------------------------------------

TEST(TypedRing, FifoEmptyAndFull) {
  TypedRing ring;
  EXPECT_EQ(ring.Take(), 0);
  EXPECT_TRUE(ring.Append(u'1'));
  EXPECT_TRUE(ring.Append(u'2'));
  EXPECT_EQ(ring.Count(), 2u);
  EXPECT_EQ(ring.Take(), u'1');
  EXPECT_EQ(ring.Take(), u'2');
  EXPECT_EQ(ring.Take(), 0);
  for (unsigned i = 0; i < TypedRing::kCapacity; i++) EXPECT_TRUE(ring.Append(char16_t(u'A' + i % 26)));
  EXPECT_FALSE(ring.Append(u'!'));  // the 257th waiting unit is dropped
  EXPECT_EQ(ring.Count(), TypedRing::kCapacity);
  EXPECT_EQ(ring.Take(), u'A');
  EXPECT_TRUE(ring.Append(u'!'));
  for (unsigned i = 1; i < TypedRing::kCapacity; i++) EXPECT_EQ(ring.Take(), char16_t(u'A' + i % 26));
  EXPECT_EQ(ring.Take(), u'!');
  EXPECT_EQ(ring.Take(), 0);
  ring.Append(u'x');
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_EQ(ring.Take(), 0);
}

TEST(TypedRing, OneWriterOneReaderLoseNothing) {
  TypedRing ring;
  const int total = 200000;
  std::thread writer([&] {
    for (int i = 0; i < total; i++) {
      char16_t u = char16_t(1 + i % 60000);
      while (!ring.Append(u)) std::this_thread::yield();
    }
  });
  int expected = 0;
  bool in_order = true;
  while (expected < total) {
    char16_t u = ring.Take();
    if (!u) {
      std::this_thread::yield();
      continue;
    }
    if (u != char16_t(1 + expected % 60000)) in_order = false;
    expected++;
  }
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(ring.Take(), 0);
}

// ---- line echo ----------------------------------------------------------------------

// A character grid standing in for the window: cell width 8, line height 10.
class GridHost : public LineHost {
 public:
  GridHost(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns * rows), ' ') {
    width = columns * 8;
    height = rows * 10;
  }
  void DrawCell(int px, int py, char16_t unit, int cells) override {
    char c = unit == u'\u3000' ? ' ' : unit < 0x80 ? char(unit) : 'K';
    for (int i = 0; i < cells; i++) Put(px / 8 + i, py / 10, i == 0 ? c : (c == 'K' ? 'k' : c));
  }
  void NextLine() override {
    x = 0;
    y += 10;
    if (y + 10 >= height) {  // scroll one line
      cells_.erase(cells_.begin(), cells_.begin() + columns_);
      cells_.insert(cells_.end(), size_t(columns_), ' ');
      y -= 10;
      scrolls++;
    }
  }
  std::string Row(int r) const { return std::string(cells_.begin() + r * columns_, cells_.begin() + (r + 1) * columns_); }
  CellCursor Cursor() { return CellCursor{&x, &y, &width, &cw, &lh}; }

  int x = 0, y = 0, width, height, cw = 8, lh = 10, scrolls = 0;

 private:
  void Put(int column, int row, char c) {
    if (column >= 0 && column < columns_ && row >= 0 && row < rows_) cells_[size_t(row * columns_ + column)] = c;
  }
  int columns_, rows_;
  std::string cells_;
};

void TypeAll(LineEditor& e, const char16_t* s) {
  for (; *s; s++) e.Type(*s);
}

TEST(LineEditor, TypingMovesDownWhenTheLastCellIsFilled) {
  GridHost g(5, 6);
  LineEditor e(g.Cursor(), &g);
  TypeAll(e, u"abcd");
  EXPECT_EQ(g.x, 32);
  EXPECT_EQ(g.y, 0);
  e.Type(u'e');  // fills the fifth cell: the cursor moves down at once
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 10);
  e.Type(u'f');
  EXPECT_EQ(g.Row(0), "abcde");
  EXPECT_EQ(g.Row(1), "f    ");
  EXPECT_EQ(std::u16string(e.text()), u"abcdef");
}

TEST(LineEditor, BackspaceWalksBackAcrossWraps) {
  GridHost g(5, 6);
  LineEditor e(g.Cursor(), &g);
  TypeAll(e, u"abcdefg");
  for (int i = 0; i < 3; i++) EXPECT_TRUE(e.Backspace());
  // The cursor is back on the first line, over the removed e.
  EXPECT_EQ(g.x, 32);
  EXPECT_EQ(g.y, 0);
  e.DrawMark(true);
  EXPECT_EQ(g.Row(0), "abcd_");
  EXPECT_EQ(g.Row(1), "     ");
  EXPECT_EQ(std::u16string(e.text()), u"abcd");
  TypeAll(e, u"xy");
  EXPECT_EQ(g.Row(0), "abcdx");
  EXPECT_EQ(g.Row(1), "y    ");
}

TEST(LineEditor, TwoCellCharacterMovesWholeAndBackspaceReturns) {
  GridHost g(5, 6);
  LineEditor e(g.Cursor(), &g);
  TypeAll(e, u"abcd");  // x = 32: only one cell left
  e.Type(u'\u3042');
  EXPECT_EQ(g.Row(0), "abcd ");
  EXPECT_EQ(g.Row(1), "Kk   ");
  EXPECT_EQ(g.x, 16);
  EXPECT_EQ(g.y, 10);
  EXPECT_TRUE(e.Backspace());
  EXPECT_EQ(g.x, 32);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.Row(1), "     ");
  // A two-cell character that exactly fills the line moves the cursor down after it.
  GridHost h(5, 6);
  LineEditor f(h.Cursor(), &h);
  TypeAll(f, u"abc\u3042");
  EXPECT_EQ(h.Row(0), "abcKk");
  EXPECT_EQ(h.x, 0);
  EXPECT_EQ(h.y, 10);
  EXPECT_TRUE(f.Backspace());
  EXPECT_EQ(h.x, 24);
  EXPECT_EQ(h.y, 0);
  EXPECT_EQ(h.Row(0), "abc  ");
}

TEST(LineEditor, FullLineIgnoresMoreButBackspaceWorks) {
  GridHost g(40, 12);
  LineEditor e(g.Cursor(), &g);
  for (int i = 0; i < LineEditor::kMaxLength; i++) EXPECT_TRUE(e.Type(u'a'));
  EXPECT_FALSE(e.Type(u'Z'));
  EXPECT_EQ(e.length(), 255);
  EXPECT_TRUE(e.Backspace());
  EXPECT_TRUE(e.Type(u'Z'));
  EXPECT_EQ(e.text()[254], u'Z');
  EXPECT_FALSE(LineEditor(g.Cursor(), &g).Backspace());  // empty line
}

TEST(LineEditor, EchoScrollsAtTheBottomAndFinishMovesDown) {
  GridHost g(5, 3);  // lines at y 0 and 10 fit; 20 + 10 reaches the bottom
  LineEditor e(g.Cursor(), &g);
  TypeAll(e, u"abcdefghij");  // filling the second line moves the cursor onto the third: scroll
  EXPECT_EQ(g.scrolls, 1);
  EXPECT_EQ(g.Row(0), "fghij");
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 10);
  e.Type(u'k');
  EXPECT_EQ(g.Row(1), "k    ");
  e.Finish();
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 10);
  EXPECT_EQ(g.scrolls, 2);
  EXPECT_EQ(g.Row(0), "k    ");
  EXPECT_EQ(g.Row(1), "     ");
}

}  // namespace
