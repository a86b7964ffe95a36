// The echo of a typed line: where each typed character is drawn, when the
// cursor moves to the next line, and how Backspace walks back across those
// moves. Drawing and scrolling are the host's; the editor only does the cell
// arithmetic, on the pixel cursor kept in the text window's record.
#pragma once

// What the editor asks of the window it echoes into.
class LineHost {
 public:
  // Draws one character covering `cells` cells at pixel (x, y), opaquely.
  virtual void DrawCell(int x, int y, char16_t unit, int cells) = 0;
  // Cursor to the start of the next line (x = 0, y one line down), scrolling
  // the window when that line does not fit (which moves y back up).
  virtual void NextLine() = 0;

 protected:
  ~LineHost() = default;
};

// The pixel cursor and the cell geometry, read live (a window may be resized
// while a line is being typed).
struct CellCursor {
  int* x;
  int* y;
  const int* width;
  const int* cell_width;
  const int* line_height;
};

class LineEditor {
 public:
  static constexpr int kMaxLength = 255;

  LineEditor(CellCursor cursor, LineHost* host) : cursor_(cursor), host_(host) {}

  // Echoes and appends one character; false (nothing drawn) when the line is full.
  bool Type(char16_t unit);
  // Removes the last character and moves the cursor back over it, to the end
  // of the previous line when the character had moved the cursor down.
  // False when the line is empty.
  bool Backspace();
  // The cursor mark: "_" when visible, else a space, at the cursor.
  void DrawMark(bool visible);
  // Enter: removes the mark and moves to the start of the next line.
  void Finish();

  const char16_t* text() const { return line_; }
  int length() const { return length_; }

 private:
  void PushWrap(int x);

  CellCursor cursor_;
  LineHost* host_;
  char16_t line_[kMaxLength + 1] = {};
  int length_ = 0;
  // Pixel columns at which the cursor left a line: each typed character can
  // move it down at most twice (moved whole, then filled the last cell).
  int wraps_[2 * kMaxLength + 2] = {};
  int wrap_count_ = 0;
};
