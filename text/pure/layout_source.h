// The source lines that recreate a window layout: calls of the library's API
// with the present numbers, positions, sizes and titles, CR LF line ends.
// The text grows as needed, so a layout of any size loses no line.
#pragma once

#include <string>

class LayoutSource {
 public:
  LayoutSource();

  // "\t// [name]"
  void Section(const char* name);
  // VNX_CreateImage / VNX_CreateImage8, with "FL" when size_limit_mode is 0.
  void CreateImage(int number, const char* title, int x, int y, int width, int height, int zoom, int bits,
                   int size_limit_mode);
  void OpenTextWindow(int number, int x, int y, int width, int height);
  void OpenInputBox(int x, int y, int items);
  void ResizeInputBox(int label_width, int edit_width);
  void SetInputBoxTitle(int item, const char* text);
  void OpenButtonBox(int x, int y, int columns, int rows);
  void ResizeButtonBox(int width, int height);
  void SetButtonBoxTitle(int index, const char* caption);
  void PlaceMain(int x, int y);
  void SetForegroundMain();

  const std::string& text() const { return text_; }

 private:
  void Line(const char* format, ...)
#ifdef __GNUC__
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // Appends a C string literal's contents: line feeds become the two
  // characters backslash and n, and quotes and backslashes are escaped, so
  // the line still compiles whatever the title holds.
  void Literal(const char* text);

  std::string text_;
};
