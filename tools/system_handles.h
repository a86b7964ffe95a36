// A process's open handles counted in the system handle table, for systems
// whose GetProcessHandleCount answers nothing useful (Wine answers 0). Shared
// by tools/process_probe and the tests that watch this process's handles.
#pragma once

#include "core/platform.h"

#include <vector>

// The entries of process pid in the system handle table; -1 when the system
// does not answer.
inline long HandlesInSystemTable(DWORD pid) {
  struct Entry {
    ULONG process;
    BYTE type, flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  struct Table {
    ULONG count;
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  std::vector<char> buffer(1 << 20);
  for (int tries = 0; tries < 6; tries++) {
    ULONG needed = 0;
    if (query(16 /* SystemHandleInformation */, buffer.data(), ULONG(buffer.size()), &needed) == 0) {
      const Table* t = reinterpret_cast<const Table*>(buffer.data());
      long mine = 0;
      for (ULONG i = 0; i < t->count; i++) mine += t->entries[i].process == pid;
      return mine;
    }
    buffer.resize(buffer.size() * 4);
  }
  return -1;
}
