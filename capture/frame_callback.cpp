// The frame callback: the sample grabber hands every frame to BufferCB on
// DirectShow's streaming thread; it turns the rows upright into slot 0's
// frame buffer. A sequence counter around each frame's writing lets the
// application take a whole frame (vgr_CopyLatestFrame) without a lock on the
// streaming side.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/frame_format.h"

#include <cstring>

std::atomic<long> vgr_callbacks_alive{0};

vgr_SampleGrabberCB::vgr_SampleGrabberCB() : slot(0), lastTime(0.0) {
  CaptureSlot& s = captureSlots[slot];
  s.frameBuffer = s.bufferAllocation;
  s.frameBytes.store(0);
  s.sampleTime.store(0.0);
  vgr_callbacks_alive++;
}

vgr_SampleGrabberCB::~vgr_SampleGrabberCB() { vgr_callbacks_alive--; }

STDMETHODIMP vgr_SampleGrabberCB::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_ISampleGrabberCB || riid == IID_IUnknown) {
    *out = static_cast<ISampleGrabberCB*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) vgr_SampleGrabberCB::AddRef() { return 2; }
STDMETHODIMP_(ULONG) vgr_SampleGrabberCB::Release() { return 1; }

STDMETHODIMP vgr_SampleGrabberCB::SampleCB(double, IMediaSample*) { return S_OK; }

STDMETHODIMP vgr_SampleGrabberCB::BufferCB(double time, BYTE* buffer, long length) {
  CaptureSlot& s = captureSlots[slot];
  // Only this thread writes the counter: odd while the frame is being written.
  const uint32_t seq = s.frameSequence.load(std::memory_order_relaxed);
  s.frameSequence.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  s.frameBytes.store(int32_t(length), std::memory_order_relaxed);
  // Rows arrive bottom-up; a sample longer than the buffer is cut at its end.
  FlipRowsUpright(s.frameBuffer, s.bufferBytes, buffer, length, s.height);
  s.sampleTime.store(time, std::memory_order_relaxed);
  s.frameSequence.store(seq + 2, std::memory_order_release);
  return S_OK;
}

int vgr_CopyLatestFrame(void* dest, int capacity, double* sampleTime) {
  CaptureSlot& s = captureSlots[0];
  if (!s.running.load() || !s.frameBuffer) return -1;
  if (!dest) return -2;
  const DWORD start = GetTickCount();
  for (;;) {
    const uint32_t before = s.frameSequence.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      const long length = s.frameBytes.load(std::memory_order_relaxed);
      const double time = s.sampleTime.load(std::memory_order_relaxed);
      long bytes = 0;
      if (length > 0 && s.height > 0) {
        bytes = (length / s.height) * s.height;
        if (bytes > s.bufferBytes) bytes = s.bufferBytes;
      }
      if (bytes > 0 && capacity >= bytes) std::memcpy(dest, s.frameBuffer, size_t(bytes));
      std::atomic_thread_fence(std::memory_order_acquire);
      if (s.frameSequence.load(std::memory_order_relaxed) == before) {
        if (bytes == 0) return 0;
        if (capacity < bytes) return -2;
        if (sampleTime) *sampleTime = time;
        return int(bytes);
      }
    }
    // A frame is being written: it takes well under a millisecond.
    if (GetTickCount() - start > 200) return -3;
    SwitchToThread();
  }
}
