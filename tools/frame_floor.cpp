// The least a frame can cost on this machine: a plain native program that
// moves the bytes the live profiler must move for every frame at 30 frames per
// second, and nothing else. No arithmetic, no Wine, no X server: the camera's
// picture, the capture callback's copy, the copy into image 0, the two plot
// images cleared, and the three image windows' blits. Prints its own CPU share
// of one core, to set beside tools/cpu's figure for the whole program.
//   frame_floor [FRAMES]      (default 300: ten seconds)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: frame_floor [FRAMES]\n");
    return 2;
  }
  const size_t frame = 640 * 480 * 4, plotX = 640 * 300 * 4, plotY = 300 * 480 * 4;
  // Every buffer a frame passes through, each its own memory as in the program.
  std::vector<char> sample(frame, 1), image0(frame, 1), image1(plotX, 1), image2(plotY, 1);
  std::vector<char> window0(frame, 1), window1(plotX, 1), window2(plotY, 1);
  std::vector<std::vector<char>> handOver(3, std::vector<char>(frame, 1));
  const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  for (int f = 0; f < frames; f++) {
    usleep(33333);
    std::vector<char>& held = handOver[size_t(f) % 3];
    std::memset(sample.data(), f & 0xFF, frame);              // the camera's picture
    std::memcpy(held.data(), sample.data(), frame);            // the callback's copy
    std::memcpy(image0.data(), held.data(), frame);            // into image 0
    std::memset(image1.data(), 0, plotX);                      // the plots cleared
    std::memset(image2.data(), 0, plotY);
    std::memcpy(window0.data(), image0.data(), frame);         // the three blits
    std::memcpy(window1.data(), image1.data(), plotX);
    std::memcpy(window2.data(), image2.data(), plotY);
  }
  const double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
  // The windows' bytes are read, so the copies cannot be left out.
  volatile int sink = window0[7] + window1[7] + window2[7];
  (void)sink;
  std::printf("%.2f %% of a core, %.3f ms per frame, %d frames in %.1f s\n", 100.0 * cpu / wall,
              1000.0 * cpu / frames, frames, wall);
  return 0;
}
