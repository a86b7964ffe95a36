// A stand-in application for library tests: the test sets what the library's
// worker thread calls as the application's set-up and main functions.
#pragma once

#include <atomic>
#include <functional>

extern std::function<void()> test_app_setup;
extern std::function<void()> test_app_main;
extern std::atomic<int> test_app_setup_calls;
extern std::atomic<int> test_app_main_calls;
