// The frame callback: the sample grabber hands every frame to BufferCB on
// DirectShow's streaming thread; it turns the rows upright into its spare
// buffer of slot 0 and publishes that buffer as the newest whole frame. The
// application takes frames with vgr_TakeFrame. Neither side locks: the two
// swap buffers through one atomic word, and neither ever writes a buffer the
// other one holds.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/frame_format.h"

#include <atomic>

std::atomic<long> vgr_callbacks_alive{0};

namespace {

constexpr uint32_t kIndexBits = 3;   // the low two bits of frameSequence
constexpr int kShift = 2;

int64_t PerformanceCounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

void ResetFrameHandOver(CaptureSlot* s) {
  // The callback starts on buffer 0, the newest-frame place holds buffer 1
  // (no frame yet: number 0) and the application holds buffer 2.
  s->spareBuffer = 0;
  s->frameSequence.store(1);
  s->framesPublished = 0;
  s->heldBuffer = 2;
  s->takenSequence = 0;
  for (CaptureSlot::FrameRecord& r : s->frameRecords) r = CaptureSlot::FrameRecord{0, 0.0, 0, 0};
}

vgr_SampleGrabberCB::vgr_SampleGrabberCB() : slot(0), lastTime(0.0) {
  CaptureSlot& s = captureSlots[slot];
  s.frameBuffer = s.bufferAllocation;
  s.frameBytes.store(0);
  s.sampleTime.store(0.0);
  ResetFrameHandOver(&s);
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
  s.frameBytes.store(int32_t(length), std::memory_order_relaxed);
  if (!s.bufferAllocation || s.bufferBytes <= 0) return S_OK;
  const int spare = s.spareBuffer;
  uint8_t* dest = s.bufferAllocation + size_t(spare) * size_t(s.bufferBytes);
  // Rows arrive bottom-up; a sample longer than the buffer is cut at its end.
  FlipRowsUpright(dest, s.bufferBytes, buffer, length, s.height);
  // Only this thread changes the count; the application only moves the index.
  // The record keeps the whole count, wrapping at 2^32 so that the difference
  // of two numbers is the frames between them; the word keeps its low 30
  // bits, enough to tell a new frame from the one taken last.
  const uint32_t number = ++s.framesPublished;
  s.frameRecords[spare] = CaptureSlot::FrameRecord{int32_t(length), time, number, PerformanceCounterNow()};
  const uint32_t previous = s.frameSequence.exchange((number << kShift) | uint32_t(spare), std::memory_order_acq_rel);
  s.spareBuffer = int32_t(previous & kIndexBits);
  s.frameBuffer = dest;
  s.sampleTime.store(time, std::memory_order_release);
  if (s.frameEvent) SetEvent(s.frameEvent);
  return S_OK;
}

int vgr_TakeFrame(vgr_FrameView* view) {
  CaptureSlot& s = captureSlots[0];
  if (!view || !s.running.load() || !s.bufferAllocation) return kFrameNotRunning;
  uint32_t word = s.frameSequence.load(std::memory_order_acquire);
  for (;;) {
    if ((word >> kShift) == s.takenSequence) return kFrameNone;
    // Hand the buffer held so far back in place of the newest frame; a frame
    // published meanwhile fails the exchange, and the newer one is taken.
    const uint32_t held = (word & ~kIndexBits) | uint32_t(s.heldBuffer);
    if (s.frameSequence.compare_exchange_weak(word, held, std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }
  s.heldBuffer = int32_t(word & kIndexBits);
  s.takenSequence = word >> kShift;
  const CaptureSlot::FrameRecord& r = s.frameRecords[s.heldBuffer];
  view->bytes = r.bytes;
  view->sampleTime = r.sampleTime;
  view->sequence = r.sequence;
  view->copiedAt = r.copiedAt;
  if (vgr_callback) vgr_callback->lastTime.store(r.sampleTime);
  if (r.bytes != s.bufferBytes) {
    view->pixels = nullptr;
    return kFrameWrongLength;
  }
  view->pixels = s.bufferAllocation + size_t(s.heldBuffer) * size_t(s.bufferBytes);
  return kFrameNew;
}

HANDLE vgr_FrameEvent() { return captureSlots[0].frameEvent; }
