// process_probe NAME: one line of figures for the running process whose
// executable is NAME (the first one found), for tools/soak:
//   private_bytes handles gdi_objects user_objects
// Each figure is -1 when the system does not answer it. Exit code 1 when no
// such process runs.
#include "core/platform.h"
#include "tools/system_handles.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

DWORD FindProcess(const wchar_t* name) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W e;
  e.dwSize = sizeof e;
  DWORD found = 0;
  for (BOOL ok = Process32FirstW(snap, &e); ok && !found; ok = Process32NextW(snap, &e)) {
    if (_wcsicmp(e.szExeFile, name) == 0) found = e.th32ProcessID;
  }
  CloseHandle(snap);
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: process_probe NAME\n");
    return 2;
  }
  const DWORD pid = FindProcess(argv[1]);
  if (!pid) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return 1;

  long long privateBytes = -1;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  // PrivateUsage and PagefileUsage are both the commit charge; Wine fills
  // only the second (from the process's anonymous resident memory).
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    privateBytes = (long long)(memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage);

  long handles = -1;
  DWORD count = 0;
  if (GetProcessHandleCount(process, &count) && count > 0) handles = long(count);
  if (handles < 0) handles = HandlesInSystemTable(pid);

  // GetGuiResources answers 0 where the system does not count: that is
  // reported as it comes, the call is the real one.
  const long gdi = long(GetGuiResources(process, GR_GDIOBJECTS));
  const long user = long(GetGuiResources(process, GR_USEROBJECTS));
  CloseHandle(process);
  std::printf("%lld %ld %ld %ld\n", privateBytes, handles, gdi, user);
  return 0;
}
