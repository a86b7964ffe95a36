// The profiler's own command-line options: the readings log's file and the
// pixel size, each in both forms; every bad value refused with a message that
// names it; options of others left alone.
#include "app/pure/beam_options.h"

#include <gtest/gtest.h>

TEST(BeamOptions, GoodValuesAreTaken) {
  struct {
    std::vector<std::wstring> args;
    std::wstring log;
    double um;
  } cases[] = {
      {{}, L"", 0},
      {{L"--simulated-camera"}, L"", 0},
      {{L"--log-readings", L"run.csv"}, L"run.csv", 0},
      {{L"--log-readings=C:\\logs\\a b.csv"}, L"C:\\logs\\a b.csv", 0},
      {{L"--pixel-size", L"5.2"}, L"", 5.2},
      {{L"--pixel-size=3.45"}, L"", 3.45},
      {{L"--pixel-size", L"1e1"}, L"", 10},
      {{L"--pixel-size", L"0.5", L"--log-readings", L"x.csv", L"--camera-fault=stall:1:1"}, L"x.csv", 0.5},
      // The last of two wins.
      {{L"--pixel-size", L"2", L"--pixel-size=4"}, L"", 4},
      // Options of the library and of others are not ours to judge.
      {{L"--frame-timing=t.txt", L"--pixel-sizes", L"--log-readingsx"}, L"", 0},
  };
  for (const auto& c : cases) {
    BeamOptions o;
    EXPECT_EQ(L"", ParseBeamOptions(c.args, &o)) << c.args.size();
    EXPECT_EQ(c.log, o.logReadings);
    EXPECT_DOUBLE_EQ(c.um, o.pixelSizeUm);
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
