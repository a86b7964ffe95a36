// File-name rules of the image files: extensions, the dialogs' filter lists
// and the mapping of a save filter to a save type. Pure string work.
#pragma once

#include <cstddef>

// Appends `extension` unless the last four characters of `file`, lower-cased,
// contain it (a name shorter than four characters always takes it). 0 when
// the name holds the extension afterwards; 1 when the longer name would not
// fit in `capacity` characters with its terminator, and `file` is unchanged.
int EnsureExtensionWithin(wchar_t* file, size_t capacity, const wchar_t* extension);

// Save types 0 to 4: BMP, JPEG, GIF, PNG, TIFF.
const wchar_t* SaveTypeMime(int type);        // nullptr for other types
const wchar_t* SaveTypeExtension(int type);   // nullptr for other types
// Save dialog filter index (1-based) to save type: 1, 2 BMP, 3 JPEG, 4 GIF,
// 5 PNG, 6 TIFF; anything else is BMP.
int SaveTypeForFilter(int filter_index);

// The open dialog's filters: display text and pattern of index 1 to 9; the
// save dialog uses the first six. The double-nul list for the dialog is
// written into `out` (capacity in characters); returns its length with the
// final nul, or 0 when it does not fit.
constexpr int kOpenFilterCount = 9;
constexpr int kSaveFilterCount = 6;
const wchar_t* FilterPattern(int filter_index);   // index outside 1..9 gives "*.*"
size_t BuildFilterList(int count, wchar_t* out, size_t capacity);

// The folder part of a full path: everything up to and including its last
// separator ('\\' or '/'); the whole input when it has none.
size_t FolderLength(const wchar_t* path);
