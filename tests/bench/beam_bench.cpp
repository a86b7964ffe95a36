// Per-frame cost of the beam measurement: hand-over copy, scan, both bands,
// widths, clearing and drawing both plots, centre cross. Times the fast
// versions and the plain reference in the same run, and checks that both give
// identical readings, profiles and pictures on the synthetic frame set.
// Exit code 1 when they differ.
#include "app/pure/beam_analysis.h"
#include "tests/bench/beam_frames.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Buffers {
  std::vector<uint32_t> image0 = std::vector<uint32_t>(640 * 480);
  std::vector<uint32_t> image1 = std::vector<uint32_t>(640 * 300);
  std::vector<uint32_t> image2 = std::vector<uint32_t>(300 * 480);
};

// One pass of the loop's pure work on `frame` (the capture buffer).
template <bool kFast>
void Pass(BeamRun* run, const uint32_t* frame, Buffers* b, bool clear) {
  std::memcpy(b->image0.data(), frame, kFrameBytes);
  if (kFast)
    MeasureFrame(run, b->image0.data());
  else
    ReferenceMeasureFrame(run, b->image0.data());
  if (clear) {
    std::memset(b->image1.data(), 0, b->image1.size() * 4);
    std::memset(b->image2.data(), 0, b->image2.size() * 4);
  }
  if (kFast) {
    MeasureBands(run, b->image0.data());
    DrawPlotX(*run, b->image1.data());
    DrawPlotY(*run, b->image2.data());
  } else {
    ReferenceMeasureBands(run, b->image0.data());
    ReferenceDrawPlotX(*run, b->image1.data());
    ReferenceDrawPlotY(*run, b->image2.data());
  }
  DrawCentreCross(b->image0.data(), run->cx, run->cy);
}

template <bool kFast>
double MillisecondsPerFrame(const std::vector<std::vector<uint32_t>>& frames, int gc_on, bool clear,
                            int count) {
  std::unique_ptr<BeamRun> run(new BeamRun);
  BeamRunReset(run.get());
  run->gcOn = gc_on;
  Buffers b;
  for (size_t i = 0; i < frames.size(); ++i) Pass<kFast>(run.get(), frames[i].data(), &b, clear);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) Pass<kFast>(run.get(), frames[i % frames.size()].data(), &b, clear);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / count;
}

bool SameRun(const BeamRun& a, const BeamRun& b) {
  return a.max == b.max && a.min == b.min && a.w == b.w && a.wx == b.wx && a.wy == b.wy &&
         a.cx == b.cx && a.cy == b.cy && a.centreValid == b.centreValid && a.half == b.half &&
         a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom &&
         a.dx == b.dx && a.dy == b.dy &&
         std::memcmp(a.profileX, b.profileX, sizeof a.profileX) == 0 &&
         std::memcmp(a.profileY, b.profileY, sizeof a.profileY) == 0;
}

// Both versions over the set, each frame twice in a row, with and without the
// correction table; returns the number of passes that differ.
int CheckIdentity(const std::vector<BeamFrameSpec>& specs,
                  const std::vector<std::vector<uint32_t>>& frames) {
  int differ = 0;
  for (int gc_on = 0; gc_on < 2; ++gc_on) {
    std::unique_ptr<BeamRun> fast(new BeamRun), plain(new BeamRun);
    BeamRunReset(fast.get());
    BeamRunReset(plain.get());
    fast->gcOn = plain->gcOn = gc_on;
    Buffers bf, bp;
    for (size_t i = 0; i < frames.size() * 2; ++i) {
      const auto& f = frames[i / 2];
      Pass<true>(fast.get(), f.data(), &bf, true);
      Pass<false>(plain.get(), f.data(), &bp, true);
      bool same = SameRun(*fast, *plain) && bf.image0 == bp.image0 && bf.image1 == bp.image1 &&
                  bf.image2 == bp.image2;
      if (!same) {
        ++differ;
        std::printf("  DIFFERENT: %s (gc %s, pass %u)\n", specs[i / 2].name.c_str(), gc_on ? "on" : "off",
                    unsigned(i));
      }
    }
  }
  return differ;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (count < 10) count = 10;
  auto specs = StandardBeamFrames();
  std::vector<std::vector<uint32_t>> frames;
  for (size_t i = 0; i < specs.size(); ++i) frames.push_back(MakeBeamFrame(specs[i], 1000 + uint32_t(i)));

#if defined(__SSE2__)
  const char* simd = "SSE2";
#else
  const char* simd = "none";
#endif
  std::printf("beam analysis benchmark: %u-bit build, SIMD %s, %d frames per figure, %u different frames\n",
              unsigned(sizeof(void*) * 8), simd, count, unsigned(frames.size()));

  int differ = CheckIdentity(specs, frames);
  std::printf("identity over %u passes (gc off and on): %s\n", unsigned(frames.size() * 4),
              differ ? "DIFFERENT" : "identical");

  const int ref_count = count / 5 > 10 ? count / 5 : 10;
  struct Row {
    const char* what;
    int gc_on;
    bool clear;
  } rows[] = {{"gc off, with clearing images 1 and 2", 0, true},
              {"gc off, without the clears", 0, false},
              {"gc on,  with clearing images 1 and 2", 1, true}};
  std::printf("%-40s %12s %10s %12s %10s %8s\n", "per frame", "fast ms", "fast fps", "plain ms", "plain fps",
              "speed-up");
  for (const Row& r : rows) {
    double fast = MillisecondsPerFrame<true>(frames, r.gc_on, r.clear, count);
    double plain = MillisecondsPerFrame<false>(frames, r.gc_on, r.clear, ref_count);
    std::printf("%-40s %12.4f %10.0f %12.4f %10.0f %7.2fx\n", r.what, fast, 1000.0 / fast, plain,
                1000.0 / plain, plain / fast);
  }
  return differ ? 1 : 0;
}
