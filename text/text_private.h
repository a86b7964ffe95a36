// Shared between the text module's files; not part of the library's interface.
#pragma once

#include "core/platform.h"
#include "text/pure/typed_ring.h"

#include <atomic>
#include <cstdarg>

// Sent by a line input that found a recall request to the text window it
// reads from, so that the window's own thread (the ring's one writer) acts on
// the request and clears it: 1 replays the last line, 2 pastes the
// clipboard's first line; none pending, nothing happens. wParam, lParam: 0.
// Answers 0.
constexpr UINT WM_VNX_RECALL = WM_APP + 1;

// Sent by a line input on another thread once it has read its Enter, before
// it stops waiting, to the text window it reads from: the window's thread
// handles the keys already queued for the window. They were typed while the
// line waited, so they go into the ring for the lines that follow, rather
// than be dropped as typed while no input waits because that thread got to
// them late. wParam, lParam: 0. Answers 0.
constexpr UINT WM_VNX_TAKE_TYPED_AHEAD = WM_APP + 2;

// Line input plumbing. The ring is written only on the thread of the text
// windows (their character handler, and the recall and paste they are sent)
// and read by the line input, possibly on another thread.
extern TypedRing vnx_typed_ring;
// 0 none, 1 replay the last line, 2 paste the clipboard's first line.
extern std::atomic<int> vnx_recall_request;
// Appends one unit and wakes the line input; false when the ring is full.
bool AppendToRing(char16_t unit);
// On the window's own thread: handles the keyboard messages already queued
// for `window` (see WM_VNX_TAKE_TYPED_AHEAD).
void TakeQueuedKeys(HWND window);
// The most recent line entered, terminated; touched only by the line input.
extern wchar_t vnx_last_line[256];

// VNX_Printf's output step for a given window rather than the current one:
// logs, draws, invalidates and pumps. Text beyond 4096 units is cut.
void PrintTextTo(int number, const char* text);
// DrawCell for a given window rather than the current one.
void DrawCellIn(int number, int x, int y, wchar_t character, int cells);
// Draws `count` units at the cursor of window `number`, each on its own cells,
// with the context's colours and an opaque background, in one text-out call.
// Returns the pixel width covered.
int DrawRun(int number, const wchar_t* units, int count);

// Logs: written under a lock, since output may come from either thread
// while the exit sequence closes them.
void WriteLog(int number, const char* text);
void CloseLog(int number);
// The log file name for window `number` at the present local time: 0, or 1
// when it does not fit `capacity`.
int BuildLogFileName(int number, wchar_t* name, int capacity);

// The context menu and its commands.
void ShowTextWindowMenu(int number);
void RunTextWindowCommand(int number, int id);
