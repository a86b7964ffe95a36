// The least a frame can cost on this machine: a plain native program that
// moves the bytes the live profiler must move for every frame at 30 frames per
// second, and nothing else. No arithmetic, no Wine, no X server: the camera's
// picture, the capture callback's copy, the copy into image 0, the two plot
// images cleared, and the three image windows' blits. Prints its own CPU share
// of one core, to set beside tools/cpu's figure for the whole program.
//   frame_floor [--large-pages] [FRAMES]      (default 300: ten seconds)
// With --large-pages every buffer sits in 2 MB pages where the system grants
// them (the program's own memory is in 4 KB pages): on a virtual machine the
// difference is the cost of refilling the address translations after each
// sleep between frames.
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A buffer of its own, filled; in 2 MB pages when asked (and granted).
char* Buffer(size_t bytes, bool large) {
  constexpr size_t kLarge = size_t(2) << 20;
  const size_t size = (bytes + kLarge - 1) / kLarge * kLarge;
  void* p = std::aligned_alloc(kLarge, size);
  if (!p) {
    std::perror("frame_floor");
    std::exit(1);
  }
  madvise(p, size, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  std::memset(p, 1, size);
  return static_cast<char*>(p);
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  int frames = 300;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--large-pages") == 0) {
      large = true;
    } else if ((frames = std::atoi(argv[i])) <= 0) {
      std::fprintf(stderr, "usage: frame_floor [--large-pages] [FRAMES]\n");
      return 2;
    }
  }
  const size_t frame = 640 * 480 * 4, plotX = 640 * 300 * 4, plotY = 300 * 480 * 4;
  // Every buffer a frame passes through, each its own memory as in the program.
  char* sample = Buffer(frame, large);
  char* image0 = Buffer(frame, large);
  char* image1 = Buffer(plotX, large);
  char* image2 = Buffer(plotY, large);
  char* window0 = Buffer(frame, large);
  char* window1 = Buffer(plotX, large);
  char* window2 = Buffer(plotY, large);
  char* handOver[3] = {Buffer(frame, large), Buffer(frame, large), Buffer(frame, large)};
  const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  for (int f = 0; f < frames; f++) {
    usleep(33333);
    char* held = handOver[f % 3];
    std::memset(sample, f & 0xFF, frame);         // the camera's picture
    std::memcpy(held, sample, frame);             // the callback's copy
    std::memcpy(image0, held, frame);             // into image 0
    std::memset(image1, 0, plotX);                // the plots cleared
    std::memset(image2, 0, plotY);
    std::memcpy(window0, image0, frame);          // the three blits
    std::memcpy(window1, image1, plotX);
    std::memcpy(window2, image2, plotY);
  }
  const double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
  // The windows' bytes are read, so the copies cannot be left out.
  volatile int sink = window0[7] + window1[7] + window2[7];
  (void)sink;
  std::printf("%.2f %% of a core, %.3f ms per frame, %d frames in %.1f s%s\n", 100.0 * cpu / wall,
              1000.0 * cpu / frames, frames, wall, large ? ", 2 MB pages" : "");
  return 0;
}
