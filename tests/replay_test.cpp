// Replay: picture files played through the simulated camera's filter as the
// camera. The frames are the pictures resampled to 640 x 480, in name order,
// looping, unreadable and too large files left out; a path without a readable picture
// answers 30 and leaves nothing open; the frame rate is the replay's.
#include "core/platform.h"
#include "capture/capture.h"
#include "capture/capture_private.h"

#include "support/test_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480;

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// A BMP file of w x h at `bits` per pixel, its pixels (and palette) zero.
std::vector<uint8_t> BmpFile(int w, int h, int bits, uint32_t rowBytes, uint32_t paletteBytes) {
  const uint32_t offset = 54 + paletteBytes, imageBytes = rowBytes * uint32_t(h);
  std::vector<uint8_t> file(offset + size_t(imageBytes), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) file[at + i] = uint8_t(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  file[26] = 1;
  file[28] = uint8_t(bits);
  put32(34, imageBytes);
  return file;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A 24-bit BMP written byte by byte (bottom row first, rows padded to 4 bytes).
void WriteBmp(const std::wstring& path, int w, int h, const std::function<uint32_t(int, int)>& colour) {
  const uint32_t rowBytes = uint32_t(w * 3 + 3) & ~3u;
  std::vector<uint8_t> file = BmpFile(w, h, 24, rowBytes, 0);
  for (int y = 0; y < h; y++) {
    uint8_t* row = &file[54 + size_t(h - 1 - y) * rowBytes];
    for (int x = 0; x < w; x++) {
      const uint32_t c = colour(x, y);
      row[x * 3] = uint8_t(c);
      row[x * 3 + 1] = uint8_t(c >> 8);
      row[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  WriteBytes(path, file);
}

// A black 1-bit BMP of w x h: a picture of many pixels in a small file.
void WriteOneBitBmp(const std::wstring& path, int w, int h) {
  std::vector<uint8_t> file = BmpFile(w, h, 1, uint32_t((w + 31) / 32 * 4), 8);
  file[58] = file[59] = file[60] = 0xFF;  // palette: 0 black, 1 white
  WriteBytes(path, file);
}

void WriteText(const std::wstring& path, const char* text) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fputs(text, f);
  fclose(f);
}

// A fresh empty folder under the test's working directory.
std::wstring Folder(const wchar_t* name) {
  const std::wstring folder = name;
  CreateDirectoryW(folder.c_str(), nullptr);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return folder;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    VnxTestInit();
    vgr_simulated_camera.store(0);
    vgr_sim_fault.store(kSimNoFault);
  }
  void TearDown() override {
    if (captureSlots[0].running.load()) {
      EXPECT_EQ(vgr_Close(), 0);
    }
    vgr_SetReplay(nullptr, 30.0);
  }

  // Takes new frames until `enough` says so (or 20 s pass): calls `seen` with
  // each frame's number and its pixels (rows top-down).
  void TakeFrames(const std::function<bool()>& enough,
                  const std::function<void(uint32_t, double, const uint32_t*)>& seen) {
    const DWORD start = GetTickCount();
    while (!enough() && GetTickCount() - start < 20000) {
      vgr_FrameView view{};
      const int r = vgr_TakeFrame(&view);
      if (r == kFrameNone) {
        Sleep(1);
        continue;
      }
      ASSERT_EQ(r, kFrameNew);
      ASSERT_EQ(view.bytes, W * H * 4);
      seen(view.sequence, view.sampleTime, reinterpret_cast<const uint32_t*>(view.pixels));
    }
    ASSERT_TRUE(enough());
  }

  static REFERENCE_TIME ConnectedPeriod() {
    IPin* out = vgr_FindPin(captureSlots[0].camera.Get(), PINDIR_OUTPUT);
    if (!out) return -1;
    AM_MEDIA_TYPE type{};
    REFERENCE_TIME period = -1;
    if (out->ConnectionMediaType(&type) == S_OK && type.formattype == FORMAT_VideoInfo)
      period = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    FreeMediaTypeContents(&type);
    out->Release();
    return period;
  }
};

// What each picture must become at 640 x 480, by the picture's own make-up.
using Expected = std::function<uint32_t(int, int)>;

TEST_F(Replay, AFolderPlaysItsPicturesResampledInNameOrderLooping) {
  const std::wstring folder = Folder(L"pictures");
  const uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  // Half the size: left half red, right half blue; doubled, the halves stay halves.
  WriteBmp(folder + L"\\a.bmp", 320, 240, [&](int x, int) { return x < 160 ? red : blue; });
  // One pixel fills the frame.
  WriteBmp(folder + L"\\B.bmp", 1, 1, [](int, int) { return Rgb(0, 200, 0); });
  // Twice the size, a checkerboard of single pixels 0 and 200: every 2 x 2 block averages 100.
  WriteBmp(folder + L"\\c.bmp", 1280, 960, [](int x, int y) { return (x + y) % 2 ? Rgb(200, 200, 200) : 0u; });
  // Three columns by two rows, upscaled by 213.33 across and 240 down.
  WriteBmp(folder + L"\\d.bmp", 3, 2, [](int x, int y) { return Rgb(0, y ? 60 : 0, x == 1 ? 90 : 0); });
  WriteText(folder + L"\\broken.png", "\x89PNG\r\n\x1a\n not a picture");
  WriteText(folder + L"\\notes.txt", "not a picture either");
  CreateDirectoryW((folder + L"\\e.bmp").c_str(), nullptr);  // a folder, not a picture

  const Expected expected[] = {
      [&](int x, int) { return x < 320 ? red : blue; },
      [](int, int) { return Rgb(0, 200, 0); },
      [](int, int) { return Rgb(100, 100, 100); },
      // Output column x covers input columns [3x/640, 3(x+1)/640): column 213
      // takes 1/3 of input 0 and 2/3 of input 1 (blue 60), column 426 takes
      // 2/3 of input 1 and 1/3 of input 2 (blue 60, from 90 * 2/3).
      [](int x, int y) {
        const int b = x < 213 ? 0 : x == 213 ? 60 : x < 426 ? 90 : x == 426 ? 60 : 0;
        return Rgb(0, y < 240 ? 0 : 60, b);
      },
  };
  const uint32_t pictures = 4;

  vgr_SetReplay(folder.c_str(), 30.0);
  ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  EXPECT_EQ(vgr_deviceCount, 1);
  EXPECT_EQ(ConnectedPeriod(), 333333);

  // The open waits a while for the stream to settle: the first frame taken
  // may be any; from it on, frame n shows picture (n - 1) mod 4.
  uint32_t first = 0, last = 0;
  int checked = 0;
  TakeFrames([&] { return first && last >= first + 2 * pictures; },
             [&](uint32_t sequence, double, const uint32_t* pixels) {
               const Expected& want = expected[(sequence - 1) % pictures];
               int wrong = 0;
               for (int y = 0; y < H; y++)
                 for (int x = 0; x < W; x++)
                   if (pixels[y * W + x] != want(x, y) && wrong++ < 3)
                     ADD_FAILURE() << "frame " << sequence << " (" << x << "," << y << ") " << std::hex
                                   << pixels[y * W + x] << " not " << want(x, y);
               if (!first) first = sequence;
               last = sequence;
               checked++;
             });
  std::printf("%d of frames %u to %u checked\n", checked, first, last);
  EXPECT_GE(checked, 3);
}

// A folder holds more pictures than are kept decoded: the rest are decoded as
// their turn comes, an unreadable one among them left out, and the loop goes
// round them all.
TEST_F(Replay, PicturesBeyondThoseHeldPlayInTheirTurn) {
  const std::wstring folder = Folder(L"many");
  std::vector<uint32_t> colours;
  for (int i = 0; i < 68; i++) {
    wchar_t name[32];
    swprintf(name, 32, L"\\p%03d.bmp", i);
    if (i == 65) {
      WriteText(folder + name, "BM but not a picture");
      continue;
    }
    const uint32_t c = Rgb(i, 255 - i, 7);
    colours.push_back(c);
    WriteBmp(folder + name, 2, 2, [c](int, int) { return c; });
  }
  vgr_SetReplay(folder.c_str(), 60.0);
  ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  uint32_t first = 0, last = 0;
  int checked = 0;
  TakeFrames([&] { return first && last > first + colours.size(); },
             [&](uint32_t sequence, double, const uint32_t* pixels) {
               const uint32_t want = colours[(sequence - 1) % colours.size()];
               EXPECT_EQ(pixels[0], want) << sequence;
               EXPECT_EQ(pixels[W * H - 1], want) << sequence;
               if (!first) first = sequence;
               last = sequence;
               checked++;
             });
  std::printf("%d of frames %u to %u checked\n", checked, first, last);
}

TEST_F(Replay, TheFrameRateIsTheReplaysWhateverTheOpenAsks) {
  const std::wstring folder = Folder(L"rate");
  WriteBmp(folder + L"\\one.bmp", 4, 4, [](int x, int y) { return Rgb(x * 50, y * 50, 9); });
  vgr_SetReplay((folder + L"\\one.bmp").c_str(), 10.0);
  ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  EXPECT_EQ(ConnectedPeriod(), 1000000);
  // Frames are never early: over a second and more the sample times step
  // about 0.1 s per frame on average, not the 1/30 s the open asked for. A
  // frame is stamped when it is made, a little after its time when the
  // machine is busy: the first frame's lateness, spread over the frames,
  // may shorten the mean step by a few tenths of a percent.
  uint32_t first = 0, last = 0;
  double firstTime = 0, lastTime = 0;
  TakeFrames([&] { return lastTime - firstTime > 1.5; },
             [&](uint32_t sequence, double time, const uint32_t*) {
               if (!first) {
                 first = sequence;
                 firstTime = time;
               }
               last = sequence;
               lastTime = time;
             });
  ASSERT_GT(last, first);
  const double period = (lastTime - firstTime) / double(last - first);
  std::printf("%u frames, %.4f s apart on average\n", last - first, period);
  EXPECT_GE(period, 0.098);
}

TEST_F(Replay, APathWithoutAReadablePictureAnswersThirtyAndLeavesNothingOpen) {
  const std::wstring empty = Folder(L"empty");
  const std::wstring unreadable = Folder(L"unreadable");
  WriteText(unreadable + L"\\broken.png", "\x89PNG\r\n\x1a\n not a picture");
  WriteText(unreadable + L"\\empty.bmp", "");
  WriteText(unreadable + L"\\notes.txt", "text");
  // More than 2^26 pixels: GDI+ would need 256 MB for its 32-bit copy.
  WriteOneBitBmp(unreadable + L"\\huge.bmp", 8193, 8192);
  const std::wstring cases[] = {L"missing", L"missing\\a.bmp", empty, unreadable, unreadable + L"\\broken.png",
                                unreadable + L"\\notes.txt", unreadable + L"\\huge.bmp"};
  for (const std::wstring& path : cases) {
    const std::string name(path.begin(), path.end());
    vgr_SetReplay(path.c_str(), 30.0);
    EXPECT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 30) << name;
    EXPECT_EQ(captureSlots[0].running.load(), 0) << name;
    EXPECT_EQ(vgr_sim_filters_alive.load(), 0) << name;
    EXPECT_EQ(vgr_sim_threads_alive.load(), 0) << name;
    EXPECT_EQ(vgr_callback, nullptr) << name;
  }
  // A picture put there afterwards plays at the next open: nothing stuck.
  WriteBmp(unreadable + L"\\late.bmp", 1, 1, [](int, int) { return Rgb(1, 2, 3); });
  vgr_SetReplay(unreadable.c_str(), 30.0);
  ASSERT_EQ(vgr_Open(0, MEDIASUBTYPE_RGB32, 30.0), 0);
  bool one = false;
  TakeFrames([&] { return one; }, [&](uint32_t, double, const uint32_t* pixels) {
    EXPECT_EQ(pixels[W * H / 2], Rgb(1, 2, 3));
    one = true;
  });
}

}  // namespace
