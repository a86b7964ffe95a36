/*
 * Builds C source text made of library calls that recreate a window layout, one call per CR LF
 * line. The constructor starts the text with a header comment line. Each emitter formats its
 * numbers through Line, and titles and captions pass through Literal so that they stay valid
 * string literals. The text only grows, and text() returns all of it so far.
 */
#include "text/pure/layout_source.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

LayoutSource::LayoutSource() { text_ = "\t// VORNIX --- Automatic Source Generator\r\n"; }

// Formats into a 512-byte stack buffer first. vsnprintf returns the full length even when it
// truncates, so a longer line is formatted again into a heap buffer of exactly that size. A
// negative result (an encoding error) drops the line.
void LayoutSource::Line(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    text_.append(small, size_t(n));
    return;
  }
  // The first vsnprintf consumed the argument list, so it must be started again before the second
  // pass. The extra byte holds the terminator, which is not appended.
  std::vector<char> big(size_t(n) + 1);
  va_start(args, format);
  vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  text_.append(big.data(), size_t(n));
}

void LayoutSource::Literal(const char* text) {
  // A null text is treated as empty, so the call still emits a pair of empty quotes.
  for (const char* p = text ? text : ""; *p; p++) {
    switch (*p) {
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      case '\t': text_ += "\\t"; break;
      case '"': text_ += "\\\""; break;
      case '\\': text_ += "\\\\"; break;
      // Any other byte, other control characters and UTF-8 included, is copied unchanged.
      default: text_ += *p; break;
    }
  }
}

void LayoutSource::Section(const char* name) { Line("\t// [%s]\r\n", name); }

void LayoutSource::CreateImage(int number, const char* title, int x, int y, int width, int height, int zoom,
                               int bits, int size_limit_mode) {
  // bits 8 picks the 8-bit names and any other value the plain names. A size_limit_mode of 0 adds
  // FL. The bit depth is carried only by the name and is not passed as an argument.
  const char* name = bits == 8 ? (size_limit_mode ? "VNX_CreateImage8" : "VNX_CreateImage8FL")
                               : (size_limit_mode ? "VNX_CreateImage" : "VNX_CreateImageFL");
  Line("\t%s(%d,\"", name, number);
  Literal(title);
  Line("\",%d,%d,%d,%d,%d);\r\n", x, y, width, height, zoom);
}

void LayoutSource::OpenTextWindow(int number, int x, int y, int width, int height) {
  Line("\tVNX_OpenTextWindow(%d,%d,%d,%d,%d);\r\n", number, x, y, width, height);
}

void LayoutSource::OpenInputBox(int x, int y, int items) { Line("\tVNX_OpenInputBox(%d,%d,%d);\r\n", x, y, items); }

void LayoutSource::ResizeInputBox(int label_width, int edit_width) {
  Line("\tVNX_ResizeInputBox(%d,%d);\r\n", label_width, edit_width);
}

void LayoutSource::SetInputBoxTitle(int item, const char* text) {
  Line("\tVNX_SetInputBoxTitle(%d,\"", item);
  Literal(text);
  // The closing quote and parenthesis need no formatting, so they are appended directly.
  text_ += "\");\r\n";
}

void LayoutSource::OpenButtonBox(int x, int y, int columns, int rows) {
  Line("\tVNX_OpenButtonBox(%d,%d,%d,%d);\r\n", x, y, columns, rows);
}

void LayoutSource::ResizeButtonBox(int width, int height) {
  Line("\tVNX_ResizeButtonBox(%d,%d);\r\n", width, height);
}

void LayoutSource::SetButtonBoxTitle(int index, const char* caption) {
  Line("\tVNX_SetButtonBoxTitle(%d,\"", index);
  Literal(caption);
  text_ += "\");\r\n";
}

void LayoutSource::PlaceMain(int x, int y) { Line("\tVNX_PlaceMain(%d,%d);\r\n", x, y); }

void LayoutSource::SetForegroundMain() { text_ += "\tVNX_SetForeground(VNXMAINWINDOW);\r\n"; }
