// The profiler's own command-line options: the readings log's file, the
// pixel size and the analysis method, each in both forms; every bad value refused with a message that
// names it; the library's options left to it; anything else refused by name.
#include "app/pure/beam_options.h"

#include <gtest/gtest.h>

TEST(BeamOptions, GoodValuesAreTaken) {
  struct {
    std::vector<std::wstring> args;
    std::wstring log;
    double um;
    IsoMethod method = IsoMethod::kRobust;
  } cases[] = {
      {{}, L"", 0},
      {{L"--method", L"strict"}, L"", 0, IsoMethod::kStrict},
      {{L"--method=robust", L"--pixel-size", L"2"}, L"", 2, IsoMethod::kRobust},
      {{L"--method=strict", L"--method", L"robust"}, L"", 0, IsoMethod::kRobust},
      {{L"--simulated-camera"}, L"", 0},
      {{L"--log-readings", L"run.csv"}, L"run.csv", 0},
      {{L"--log-readings=C:\\logs\\a b.csv"}, L"C:\\logs\\a b.csv", 0},
      {{L"--pixel-size", L"5.2"}, L"", 5.2},
      {{L"--pixel-size=3.45"}, L"", 3.45},
      {{L"--pixel-size", L"1e1"}, L"", 10},
      {{L"--pixel-size", L"0.5", L"--log-readings", L"x.csv", L"--camera-fault=stall:1:1"}, L"x.csv", 0.5},
      // The last of two wins.
      {{L"--pixel-size", L"2", L"--pixel-size=4"}, L"", 4},
      // The library's options are its own to judge; a separate value is theirs too.
      {{L"--frame-timing=t.txt", L"--camera-fault=bogus", L"--replay", L"--pixel-size", L"--replay-fps=9"}, L"", 0},
      {{L"--replay=a.png", L"--replay-fps", L"12", L"--log-readings", L"r.csv"}, L"r.csv", 0},
  };
  for (const auto& c : cases) {
    BeamOptions o;
    EXPECT_EQ(L"", ParseBeamOptions(c.args, &o)) << c.args.size();
    EXPECT_EQ(c.log, o.logReadings);
    EXPECT_DOUBLE_EQ(c.um, o.pixelSizeUm);
    EXPECT_EQ(c.method, o.method);
  }
}

TEST(BeamOptions, BadValuesAreRefusedByName) {
  struct {
    std::vector<std::wstring> args;
    const wchar_t* names;   // the message holds this
  } cases[] = {
      {{L"--pixel-size", L"0"}, L"\"0\""},
      {{L"--pixel-size", L"-5.2"}, L"\"-5.2\""},
      {{L"--pixel-size=-5.2"}, L"\"-5.2\""},
      {{L"--pixel-size", L"abc"}, L"\"abc\""},
      {{L"--pixel-size", L"5,2"}, L"\"5,2\""},
      {{L"--pixel-size", L"5.2um"}, L"\"5.2um\""},
      {{L"--pixel-size", L" 5"}, L"\" 5\""},
      {{L"--pixel-size", L"nan"}, L"\"nan\""},
      {{L"--pixel-size", L"inf"}, L"\"inf\""},
      {{L"--pixel-size", L"1e400"}, L"\"1e400\""},
      {{L"--pixel-size", L"2e6"}, L"\"2e6\""},
      {{L"--pixel-size", L"0x10"}, L"\"0x10\""},
      {{L"--pixel-size", L""}, L"--pixel-size"},
      {{L"--pixel-size="}, L"--pixel-size"},
      {{L"--pixel-size"}, L"--pixel-size"},
      {{L"--pixel-size", L"--simulated-camera"}, L"--pixel-size"},
      {{L"--log-readings"}, L"--log-readings"},
      {{L"--log-readings="}, L"--log-readings"},
      {{L"--log-readings", L"--pixel-size", L"5"}, L"--log-readings"},
      {{L"--method", L"Strict"}, L"\"Strict\""},
      {{L"--method=fast"}, L"\"fast\""},
      {{L"--method", L" robust"}, L"\" robust\""},
      {{L"--method", L"robustness"}, L"\"robustness\""},
      {{L"--method"}, L"--method"},
      {{L"--method="}, L"--method"},
      {{L"--method", L"--pixel-size", L"5"}, L"--method"},
      {{L"--methods", L"strict"}, L"\"--methods\""},
      // Anything else is refused by name: a mistype, a stray word, a library
      // option in a form it does not take.
      {{L"--log-reading", L"x.csv"}, L"\"--log-reading\""},
      {{L"--pixel-sizes", L"5"}, L"\"--pixel-sizes\""},
      {{L"--log-readingsx"}, L"\"--log-readingsx\""},
      {{L"--simulated-camera", L"readings.csv"}, L"\"readings.csv\""},
      {{L"--frame-timing", L"t.txt"}, L"\"--frame-timing\""},
      {{L"--replayed"}, L"\"--replayed\""},
      {{L"-h"}, L"\"-h\""},
  };
  for (const auto& c : cases) {
    BeamOptions o;
    const std::wstring message = ParseBeamOptions(c.args, &o);
    EXPECT_NE(std::wstring::npos, message.find(c.names)) << (c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_NE(std::wstring::npos, message.find(c.args[0].substr(0, c.args[0].find(L'='))));
  }
}

TEST(BeamOptions, PixelSizeBounds) {
  double um = 0;
  EXPECT_TRUE(ParsePixelSize(L"1e6", &um));
  EXPECT_DOUBLE_EQ(1e6, um);
  EXPECT_TRUE(ParsePixelSize(L"0.001", &um));
  EXPECT_DOUBLE_EQ(0.001, um);
  EXPECT_TRUE(ParsePixelSize(L"2.5E-1", &um));
  EXPECT_DOUBLE_EQ(0.25, um);
  um = 7;
  EXPECT_FALSE(ParsePixelSize(nullptr, &um));
  EXPECT_FALSE(ParsePixelSize(L"+5", &um));
  EXPECT_DOUBLE_EQ(7, um) << "a refused value leaves the old one";
}

// Every option's number is read alike: a plain decimal within its bounds,
// never hex, blanks, signs or words (the exponent of beam-analyze's --gc too).
TEST(BeamOptions, OneNumberReaderForEveryOption) {
  struct {
    const wchar_t* text;
    bool taken;
    double value;
  } cases[] = {
      {L"1", true, 1},       {L"0.05", true, 0.05}, {L"20", true, 20},    {L"2.2", true, 2.2},   {L"22e-1", true, 2.2},
      {L"0x1", false, 0},    {L" 1", false, 0},     {L"1 ", false, 0},    {L"+1", false, 0},     {L"-1", false, 0},
      {L"0.04", false, 0},   {L"20.5", false, 0},   {L"inf", false, 0},   {L"nan", false, 0},    {L"1,5", false, 0},
      {L"", false, 0},       {L"e1", false, 0},     {L"1e", false, 0},    {L"\u0661", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(c.taken, ParseOptionNumber(c.text, 0.05, false, 20, &v)) << "\"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(c.taken ? c.value : -1, v) << c.text;
  }
  double v = 0;
  EXPECT_TRUE(ParseOptionNumber(L"0", 0, false, 1, &v)) << "a closed lower bound takes it";
  EXPECT_FALSE(ParseOptionNumber(L"0", 0, true, 1, &v)) << "an open one does not";
}
