// The replay's command-line options: --replay PATH and --replay-fps N, each
// also as --option=VALUE. Read once at start-up, before the program starts.
#include "core/platform.h"
#include "capture/capture.h"

#include "capture/pure/replay_files.h"
#include "core/vornix_core.h"

#include <cwchar>

namespace {

void Refuse(const wchar_t* text) { MessageBoxW(nullptr, text, L"VORNIX", MB_OK | MB_ICONERROR); }

// The value of option `name` at argv[*i]: after '=', or the next argument
// (then *i steps over it). Null when argv[*i] is not the option; *missing is
// set when it is, without a value.
const wchar_t* ValueOf(const wchar_t* name, int argc, wchar_t** argv, int* i, bool* missing) {
  const size_t n = std::wcslen(name);
  const wchar_t* a = argv[*i];
  if (std::wcsncmp(a, name, n) != 0) return nullptr;
  if (a[n] == L'=') {
    if (a[n + 1] == 0) *missing = true;
    return a + n + 1;
  }
  if (a[n] != 0) return nullptr;  // another option that begins alike
  if (*i + 1 >= argc) {
    *missing = true;
    return a + n;
  }
  return argv[++*i];
}

}  // namespace

bool vgr_TakeReplayOptions(int argc, wchar_t** argv) {
  const wchar_t* path = nullptr;
  double fps = kReplayDefaultFps;
  for (int i = 1; argv && i < argc; i++) {
    bool missing = false;
    if (const wchar_t* v = ValueOf(L"--replay", argc, argv, &i, &missing)) {
      if (missing || !*v) {
        Refuse(L"--replay needs a path: a picture file, or a folder of pictures.");
        return false;
      }
      path = v;
    } else if (const wchar_t* f = ValueOf(L"--replay-fps", argc, argv, &i, &missing)) {
      char narrow[32] = "";
      // Too long to be a frame rate: refused whole, never cut into one.
      const bool fits = std::wcslen(f) < 16;
      if (fits) WideToAnsi(f, narrow, int(sizeof narrow));
      if (missing || !fits || !ParseReplayFps(narrow, &fps)) {
        wchar_t text[256];
        swprintf(text, 256, L"Bad frame rate \"%.32ls\" for --replay-fps.\nAccepted: a number from 1 to 60 "
                 L"(frames per second), such as 30 or 12.5.", f);
        Refuse(text);
        return false;
      }
    }
  }
  if (path) vgr_SetReplay(path, fps);
  return true;
}
