// What the input box and the button box share: their window frame, their
// one-item menus, the rename dialogue on the console and the frame messages
// of their window procedures. Worker thread only.
#pragma once

#include "core/platform.h"

#include <cstddef>

// A box window (caption, system menu, sizing frame) whose client area is
// client_width x client_height, with its corner at (x, y) of the work area.
HWND CreateBoxWindow(const wchar_t* class_name, const wchar_t* title, int x, int y, int client_width,
                     int client_height);
// Resizes a box so that its client area becomes width x height; its frame,
// whatever its size, stays as it is.
void SetBoxClientSize(HWND box, int width, int height);

// A popup menu of one item.
HMENU BuildOneItemMenu(int id, const char* text);

// The console part of "Rename": shows item `index` and `control`'s text as
// "%d '%s' ->" and reads a line into `line` (512 bytes). False when another
// line input waits (the console's typed-character ring has one reader), when
// nothing was typed, or when the box that `box` names (the box's own global,
// read again after the wait) went or was replaced while the console waited.
bool AskNewText(const HWND& box, HWND control, int index, char* line);

// The messages both box procedures answer alike: the frame's menu, closing
// (`close` for the box itself, a stray window of the class is destroyed),
// moving with snapping and WM_DESTROY. True when `message` was one of them,
// with its result in *result.
bool OnBoxFrameMessage(HWND window, UINT message, LPARAM lp, HWND box, void (*close)(), HMENU (*frame_menu)(),
                       LRESULT* result);
