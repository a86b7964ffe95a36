// Brings the library up inside a test program without the main window's
// message loop: the test's own thread plays the worker thread, owning every
// window it creates and pumping with VNX_DoEvents.
#pragma once

#include "core/vornix_core.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// What the program's entry does before VnxEntry: registers the library's
// window kinds and commands, and hands the core the application linked into
// the test (the stand-in or the beam profiler). Safe to call more than once.
void VnxTestRegisterProgram();

// The program's registrations, GDI+, tables, folders, classes and a stand-in
// main window (VNXMAINWINDOW) that records the messages posted to it. Safe to
// call more than once.
void VnxTestInit();

// Messages the stand-in main window received (message, wParam).
struct RecordedMessage {
  UINT message;
  WPARAM wparam;
};
std::vector<RecordedMessage> TestMainWindowMessages();
void ClearTestMainWindowMessages();

// Pumps the calling thread's messages for about `ms` milliseconds.
void PumpFor(int ms);
// Pumps until `done` answers true or `ms` pass; returns done().
bool PumpUntil(const std::function<bool()>& done, int ms = 5000);

// Joins `thread`, which runs a main-window dialogue (as the main thread would)
// while this thread plays the worker. One that has not `returned` yet is ended
// the way exit ends it: its line input is cancelled and its requests refused
// (one already posted is served); this thread pumps meanwhile. Should it still
// not return within a few seconds, the test program stops with a message and
// a failing exit code rather than hang in the join.
void EndDialogueThread(std::thread& thread, const std::function<bool()>& returned);

// Reads a window's text as UTF-8 (for comparisons with ASCII literals).
std::string WindowTextOf(HWND window);
// Client size of a window.
SIZE ClientSizeOf(HWND window);
