// The main window's status line: one short text centred on column 18.
#include "core/platform.h"
#include "core/vornix_core.h"

#include <cstring>

void VNX_SetStatusText(const char* text) {
  char field[64];
  memset(field, ' ', 63);
  field[63] = 0;
  int length = int(strlen(text));
  int column = 18 - length / 2;
  if (column < 0) column = 0;
  if (column > 63) column = 63;
  // Texts longer than the field are cut to it.
  int room = 63 - column;
  if (length > room) length = room;
  memcpy(field + column, text, size_t(length));
  field[column + length] = 0;
  wchar_t wide[64];
  AnsiToWide(field, wide, 64);
  if (vnx_status_window) SetWindowTextW(vnx_status_window, wide);
}
