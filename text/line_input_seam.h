// Test seam of the line input: the typed-character ring and the recall
// request, as tests drive and watch them. Not part of the library's
// interface: only the text module's own file and the tests include it.
#pragma once

// Appends one unit as the console's character handler would, and wakes the
// line input; false when the ring is full.
bool AppendTypedUnit(wchar_t unit);
int TypedUnitCount();
int PendingRecall();  // 0 none, 1 replay the last line, 2 paste
// Drops everything unread (the reader's side).
void ClearTypedRing();
