#include "capture/pure/replay_files.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

TEST(ReplayFiles, ImageNamesByTheirEnding) {
  for (const wchar_t* name : {L"a.bmp", L"B.PNG", L"frame 01.Jpg", L"x.jpeg", L"x.jpe", L"x.gif", L"x.tif",
                              L"x.TIFF", L"x.dib", L"two.dots.png"}) {
    EXPECT_TRUE(IsReplayImageName(name)) << std::string(name, name + std::wcslen(name));
  }
  for (const wchar_t* name : {L"", L".png", L"readme.txt", L"a_x.dat", L"a_iso.csv", L"png", L"a.png.txt",
                              L"a.pn", L"a.bmpx", L"Thumbs.db"}) {
    EXPECT_FALSE(IsReplayImageName(name)) << std::string(name, name + std::wcslen(name));
  }
}

TEST(ReplayFiles, NameOrderIgnoresCaseAndDoesNotDependOnTheListing) {
  const std::vector<std::wstring> want = {L"a.png", L"B.png", L"b.png", L"beam-1.bmp", L"beam-10.bmp",
                                          L"beam-2.bmp", L"beam.bmp", L"C.bmp"};
  std::vector<std::wstring> names = {L"beam.bmp", L"C.bmp", L"beam-2.bmp", L"b.png", L"beam-10.bmp",
                                     L"a.png", L"B.png", L"beam-1.bmp"};
  SortReplayNames(&names);
  EXPECT_EQ(names, want);
  std::vector<std::wstring> reversed(want.rbegin(), want.rend());
  SortReplayNames(&reversed);
  EXPECT_EQ(reversed, want);
}

TEST(ReplayFiles, FrameRates) {
  struct Case {
    const char* text;
    double fps;
  } good[] = {{"30", 30.0}, {"1", 1.0}, {"60", 60.0}, {"12.5", 12.5}, {"0060", 60.0}, {"1.0", 1.0},
              {"59.999", 59.999}};
  for (const Case& c : good) {
    double fps = 0;
    EXPECT_TRUE(ParseReplayFps(c.text, &fps)) << c.text;
    EXPECT_DOUBLE_EQ(fps, c.fps) << c.text;
  }
  for (const char* text : {"", "0", "0.5", "0.99", "60.01", "61", "1000000000000000000000", "-5", "+5", " 30",
                           "30 ", "30fps", "3e1", "1.", ".5", "nan", "inf", "30,5", "ten"}) {
    double fps = 7;
    EXPECT_FALSE(ParseReplayFps(text, &fps)) << '"' << text << '"';
    EXPECT_EQ(fps, 7) << text;
  }
  double fps = 7;
  EXPECT_FALSE(ParseReplayFps(nullptr, &fps));
  EXPECT_FALSE(ParseReplayFps("30", nullptr));
}

}  // namespace
