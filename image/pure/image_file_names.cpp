/*
 * Name and filter-string helpers for the image open and save dialogs. One static filter table
 * feeds both FilterPattern and the double-nul list from BuildFilterList. Separate tables map save
 * types 0 to 4 to MIME types and extensions. EnsureExtensionWithin and FolderLength work in place
 * on caller buffers with explicit capacities.
 */
#include "image/pure/image_file_names.h"

#include <cwchar>
#include <initializer_list>

namespace {

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

struct Filter {
  const wchar_t* text;
  const wchar_t* pattern;
};
const Filter kFilters[kOpenFilterCount] = {
    {L"All Files (*.*)", L"*.*"},
    {L"BMP (*.BMP;*.RLE;*.DIB)", L"*.BMP;*.RLE;*.DIB"},
    {L"JPEG (*.JPG;*.JPEG;*.JPE)", L"*.JPG;*.JPEG;*.JPE"},
    {L"CompuServe GIF (*.GIF)", L"*.GIF"},
    {L"PNG (*.PNG)", L"*.PNG"},
    {L"TIFF (*.TIF;*.TIFF)", L"*.TIF;*.TIFF"},
    {L"WMF (*.WMF)", L"*.WMF"},
    {L"EMF (*.EMF)", L"*.EMF"},
    {L"ICO (*.ICO)", L"*.ICO"},
};

const wchar_t* const kMime[5] = {L"image/bmp", L"image/jpeg", L"image/gif", L"image/png", L"image/tiff"};
const wchar_t* const kExtension[5] = {L".bmp", L".jpg", L".gif", L".png", L".tif"};

}  // namespace

int EnsureExtensionWithin(wchar_t* file, size_t capacity, const wchar_t* extension) {
  size_t length = wcslen(file);
  size_t ext_length = wcslen(extension);
  if (length >= 4) {
    wchar_t tail[5];
    // Only the file's characters are lower-cased, so `extension` must be given in lower case. For
    // example, "a.JPG" gives the tail ".jpg".
    for (int i = 0; i < 4; i++) tail[i] = LowerAscii(file[length - 4 + i]);
    tail[4] = 0;
    if (wcsstr(tail, extension)) return length < capacity ? 0 : 1;
  }
  // The +1 is for the terminator. With capacity 10, "photo" (5) plus ".png" (4) plus 1 fits
  // exactly.
  if (length + ext_length + 1 > capacity) return 1;
  wmemcpy(file + length, extension, ext_length + 1);
  return 0;
}

const wchar_t* SaveTypeMime(int type) { return (type >= 0 && type < 5) ? kMime[type] : nullptr; }
const wchar_t* SaveTypeExtension(int type) { return (type >= 0 && type < 5) ? kExtension[type] : nullptr; }

// Indexes 1, 2 and every index outside 3 to 6 fall back to type 0.
int SaveTypeForFilter(int filter_index) {
  switch (filter_index) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return 0;
  }
}

const wchar_t* FilterPattern(int filter_index) {
  if (filter_index < 1 || filter_index > kOpenFilterCount) return kFilters[0].pattern;
  // Filter indexes are 1-based, as in the dialog.
  return kFilters[filter_index - 1].pattern;
}

size_t BuildFilterList(int count, wchar_t* out, size_t capacity) {
  size_t at = 0;
  for (int i = 0; i < count && i < kOpenFilterCount; i++) {
    // Each entry adds its text and then its pattern, each with its own nul.
    for (const wchar_t* part : {kFilters[i].text, kFilters[i].pattern}) {
      size_t n = wcslen(part) + 1;
      // The extra 1 keeps room for the final nul, so a list that fits always ends in a double nul.
      if (at + n + 1 > capacity) return 0;
      wmemcpy(out + at, part, n);
      at += n;
    }
  }
  if (at + 1 > capacity) return 0;
  // With count 0 the list is the final nul alone, and the length is 1.
  out[at++] = 0;
  return at;
}

size_t FolderLength(const wchar_t* path) {
  size_t length = wcslen(path);
  // Example: "C:\a\b.png" has its last backslash at index 4, so the result is 5.
  for (size_t i = length; i > 0; i--) {
    if (path[i - 1] == L'\\' || path[i - 1] == L'/') return i;
  }
  return length;
}
