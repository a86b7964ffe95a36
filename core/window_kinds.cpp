// The registry of window kinds: what each module asks the core to do with its
// windows. Written before the entry runs, read by every thread afterwards.
#include "core/platform.h"
#include "core/vornix_core.h"

namespace {

// Text, image, the two boxes, the drawing state and the workbench: room to spare.
constexpr int kMostKinds = 16;
const VnxWindowKind* g_kinds[kMostKinds];
int g_count = 0;

}  // namespace

void VnxRegisterWindowKind(const VnxWindowKind* kind) {
  if (!kind) return;
  for (int i = 0; i < g_count; i++)
    if (g_kinds[i] == kind) return;
  VNX_ASSERT(g_count < kMostKinds);
  if (g_count < kMostKinds) g_kinds[g_count++] = kind;
}

int VnxWindowKindCount() { return g_count; }

const VnxWindowKind* VnxWindowKindAt(int index) {
  return index >= 0 && index < g_count ? g_kinds[index] : nullptr;
}

const VnxWindowKind* VnxRequestServer(int code) {
  for (int i = 0; i < g_count; i++) {
    const VnxWindowKind* k = g_kinds[i];
    if (k->serveRequest && k->firstRequest != 0 && code >= k->firstRequest && code <= k->lastRequest) return k;
  }
  return nullptr;
}
