// Text window 0 read back through its log file, for tests that check what a
// run printed.
#pragma once

#include <string>

// Starts logging text window 0 into a fresh file in the directory the test
// program started in (a test may change the current directory meanwhile).
void StartConsoleLog();
// Stops the log and answers what it holds.
std::string StopConsoleLog();
