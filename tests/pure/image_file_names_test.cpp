/*
 * Tests the image file-name helpers called directly on fixed wide-character buffers: adding an
 * extension in place, mapping dialog filter indexes to save types with their MIME strings and
 * extensions, building the double-NUL filter list, and measuring the folder part of a path.
 */
#include "image/pure/image_file_names.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

// The table shows the check ignores case and looks only at the name's end: "shot.jpeg" still gains
// ".jpg", and the ".png" inside a folder name does not count.
TEST(EnsureExtension, Cases) {
  struct Case {
    const wchar_t* name;
    const wchar_t* extension;
    const wchar_t* expected;
  } cases[] = {
      {L"shot.BMP", L".bmp", L"shot.BMP"},
      {L"shot", L".bmp", L"shot.bmp"},
      {L"shot.jpeg", L".jpg", L"shot.jpeg.jpg"},
      {L"shot.Jpg", L".jpg", L"shot.Jpg"},
      {L"result", L".png", L"result.png"},
      {L"a.tiff", L".tif", L"a.tiff.tif"},
      {L"a.tif", L".tif", L"a.tif"},
      {L"", L".gif", L".gif"},
      {L"ab", L".gif", L"ab.gif"},
      {L".gif", L".gif", L".gif"},
      {L"C:\\dir.png\\x", L".png", L"C:\\dir.png\\x.png"},
  };
  for (const Case& c : cases) {
    wchar_t buffer[260];
    wcscpy(buffer, c.name);
    EXPECT_EQ(0, EnsureExtensionWithin(buffer, 260, c.extension));
    EXPECT_EQ(std::wstring(c.expected), std::wstring(buffer));
  }
}

TEST(EnsureExtension, NameThatCannotTakeItStaysUnchanged) {
  wchar_t buffer[260];
  std::wstring name(255, L'n');  // 255 + 4 = 259 characters: fits with the terminator
  wcscpy(buffer, name.c_str());
  EXPECT_EQ(0, EnsureExtensionWithin(buffer, 260, L".bmp"));
  EXPECT_EQ(259u, wcslen(buffer));

  name.assign(256, L'n');  // 260 characters would leave no room for the terminator
  wcscpy(buffer, name.c_str());
  // A return of 1 means the extension would not fit, and the buffer is left exactly as it was.
  EXPECT_EQ(1, EnsureExtensionWithin(buffer, 260, L".bmp"));
  EXPECT_EQ(name, std::wstring(buffer));
}

TEST(SaveTypes, FilterIndexesAndEncoders) {
  const int expected[] = {0, 0, 0, 1, 2, 3, 4, 0};
  // Filter indexes 0 to 2 and 7 map to save type 0, and 3 to 6 map to types 1 to 4; types outside
  // the table give null below.
  for (int i = 0; i <= 7; i++) EXPECT_EQ(expected[i], SaveTypeForFilter(i)) << i;
  EXPECT_EQ(std::wstring(L"image/jpeg"), SaveTypeMime(1));
  EXPECT_EQ(std::wstring(L".tif"), SaveTypeExtension(4));
  EXPECT_EQ(nullptr, SaveTypeMime(5));
  EXPECT_EQ(nullptr, SaveTypeExtension(-1));
}

TEST(Filters, PatternsAndDoubleNulList) {
  EXPECT_EQ(std::wstring(L"*.*"), FilterPattern(1));
  EXPECT_EQ(std::wstring(L"*.BMP;*.RLE;*.DIB"), FilterPattern(2));
  EXPECT_EQ(std::wstring(L"*.ICO"), FilterPattern(9));
  EXPECT_EQ(std::wstring(L"*.*"), FilterPattern(10));

  wchar_t list[1024];
  size_t n = BuildFilterList(kSaveFilterCount, list, 1024);
  ASSERT_GT(n, 0u);
  // Walk the pairs: twelve strings, then the empty one.
  std::wstring parts;
  int strings = 0;
  // Each string ends at its own NUL, so the walk stops on the empty string that forms the list's
  // closing double NUL.
  for (size_t at = 0; list[at]; at += wcslen(list + at) + 1, strings++) parts += std::wstring(list + at) + L"|";
  EXPECT_EQ(12, strings);
  EXPECT_EQ(0, parts.find(L"All Files (*.*)|*.*|BMP (*.BMP;*.RLE;*.DIB)|"));
  EXPECT_NE(std::wstring::npos, parts.find(L"TIFF (*.TIF;*.TIFF)|*.TIF;*.TIFF|"));
  EXPECT_EQ(std::wstring::npos, parts.find(L"WMF"));
  // A buffer too short for the whole list yields 0, not a cut-off list; the open list is longer
  // than the save list.
  EXPECT_EQ(0u, BuildFilterList(kOpenFilterCount, list, 20));
  EXPECT_GT(BuildFilterList(kOpenFilterCount, list, 1024), n);
}

TEST(Folders, CutAfterLastSeparator) {
  // The length runs through the last backslash or slash; with neither, as in "a.bmp", it is the
  // full length 5.
  EXPECT_EQ(7u, FolderLength(L"C:\\pic\\a.bmp"));
  EXPECT_EQ(3u, FolderLength(L"C:/a.bmp"));
  EXPECT_EQ(5u, FolderLength(L"a.bmp"));
}

}  // namespace
