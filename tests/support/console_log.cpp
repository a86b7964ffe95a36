/*
 * Captures what text window 0 prints by pointing its record's log file at a file fixed at program
 * start, then reading that file back whole once logging stops.
 */
#include "core/platform.h"

#include "support/console_log.h"
#include "text/text_window.h"

#include <cstdio>

namespace {

// Fixed when the program starts, before any test changes the current directory.
std::string StartDirectoryFile(const char* name) {
  char here[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, here);
  return std::string(here) + "\\" + name;
}
// Built during static initialisation, so a test that later changes the current directory leaves
// this path unchanged.
const std::string kLogName = StartDirectoryFile("console_under_test.log");

const std::string& LogName() { return kLogName; }

}  // namespace

void StartConsoleLog() {
  TextWindowRecord& r = vnx_text_windows[0];
  if (r.log_file) fclose(r.log_file);
  r.log_file = fopen(LogName().c_str(), "w");
  r.log_state = 1;
}

std::string StopConsoleLog() {
  TextWindowRecord& r = vnx_text_windows[0];
  // The file is closed before it is reopened for reading, so everything written reaches the read
  // below.
  if (r.log_file) fclose(r.log_file);
  r.log_file = nullptr;
  r.log_state = 0;
  std::string text;
  if (FILE* f = fopen(LogName().c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}
