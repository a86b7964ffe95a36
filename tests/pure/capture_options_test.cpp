// The capture's options in the option table: the simulated camera and its
// fault, the replay and its frame rate, with the texts that refuse them; and
// the frame rates --replay-fps takes, the same set as before it was read by
// the options' one number reader.
#include "capture/pure/capture_options.h"
#include "capture/pure/plain_decimal.h"
#include "capture/pure/replay_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

OptionTable CaptureTable() {
  OptionTable table;
  RegisterCameraOptions(&table);
  RegisterReplayOptions(&table);
  table.unknown = L"unknown {}";
  return table;
}

const std::wstring kFpsRefusal = L"\" for --replay-fps.\nAccepted: a number from 1 to 60 (frames per second), such as "
                                 L"30 or 12.5.";
const std::wstring kKinds = L"\".\nAccepted kinds: stall:S:D, size:WxH, lost:S, zero-time";

TEST(CaptureOptions, RefusalsNameTheValue) {
  const std::wstring long_kind(200, L'k');
  const std::wstring long_fps = L"123456789012345678901234567890123456789";
  struct {
    std::vector<std::wstring> args;
    std::wstring refusal;
  } cases[] = {
      {{L"--camera-fault=bogus"}, L"Unknown camera fault \"bogus" + kKinds},
      {{L"--camera-fault=stall:5"}, L"Unknown camera fault \"stall:5" + kKinds},
      {{L"--camera-fault="}, L"Unknown camera fault \"" + kKinds},
      {{L"--camera-fault=" + long_kind}, L"Unknown camera fault \"" + long_kind.substr(0, 128) + kKinds},
      {{L"--camera-fault=size:640\u00d7480"}, L"Unknown camera fault \"size:640\u00d7480" + kKinds},
      {{L"--replay"}, L"--replay needs a path: a picture file, or a folder of pictures."},
      {{L"--replay="}, L"--replay needs a path: a picture file, or a folder of pictures."},
      {{L"--replay", L""}, L"--replay needs a path: a picture file, or a folder of pictures."},
      {{L"--replay-fps", L"0"}, L"Bad frame rate \"0" + kFpsRefusal},
      {{L"--replay-fps=61"}, L"Bad frame rate \"61" + kFpsRefusal},
      {{L"--replay-fps", L"fast", L"--replay", L"x.bmp"}, L"Bad frame rate \"fast" + kFpsRefusal},
      {{L"--replay", L"x.bmp", L"--replay-fps"}, L"Bad frame rate \"" + kFpsRefusal},
      {{L"--replay-fps="}, L"Bad frame rate \"" + kFpsRefusal},
      {{L"--replay-fps", L"--replay"}, L"Bad frame rate \"--replay" + kFpsRefusal},
      {{L"--replay-fps", long_fps}, L"Bad frame rate \"" + long_fps.substr(0, 32) + kFpsRefusal},
      // Forms these options do not take, and names that begin alike.
      {{L"--camera-fault", L"zero-time"}, L"unknown --camera-fault"},
      {{L"--simulated-camera=1"}, L"unknown --simulated-camera=1"},
      {{L"--replayed"}, L"unknown --replayed"},
      {{L"--replay-fpsx", L"5"}, L"unknown --replay-fpsx"},
      {{L"--simulated"}, L"unknown --simulated"},
      // The camera's group is judged before the replay's, wherever it stands.
      {{L"--replay-fps", L"0", L"--camera-fault=x"}, L"Unknown camera fault \"x" + kKinds},
  };
  const OptionTable table = CaptureTable();
  for (const auto& c : cases) EXPECT_EQ(c.refusal, ParseOptions(table, c.args).Refusal()) << c.args[0];
}

TEST(CaptureOptions, ValuesAreTaken) {
  const OptionTable table = CaptureTable();
  // The longest kind taken: 127 characters.
  const std::wstring longest = L"lost:" + std::wstring(121, L'0') + L"1";
  const ParsedOptions parsed = ParseOptions(
      table, {L"--simulated-camera", L"--camera-fault=" + longest, L"--replay", L"--replay-fps", L"--replay=D:\\beams",
              L"--replay-fps", L"12.5", L"--camera-fault=zero-time"});
  ASSERT_EQ(L"", parsed.Refusal());
  ASSERT_EQ(6u, parsed.values.size());
  EXPECT_EQ(kOptionSimulatedCamera, parsed.values[0].name);
  EXPECT_EQ(std::string(longest.begin(), longest.end()), parsed.values[1].narrow);
  EXPECT_EQ(L"--replay-fps", parsed.values[2].text) << "--replay takes the next argument, whatever it is";
  EXPECT_EQ(L"D:\\beams", parsed.Last(kOptionReplay)->text);
  EXPECT_EQ(12.5, parsed.Last(kOptionReplayFps)->number);
  EXPECT_EQ("zero-time", parsed.Last(kOptionCameraFault)->narrow);
  EXPECT_NE(L"", ParseOptions(table, {L"--camera-fault=0" + longest}).Refusal()) << "128 characters";
}

// The rule --replay-fps always had, in exact decimal arithmetic: fewer than
// 16 characters; digits, optionally a point and more digits; from 1 to 60.
bool RuleTakes(const std::string& s) {
  if (s.size() >= 16) return false;
  size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  const size_t point = i;
  if (point == 0) return false;
  if (i < s.size()) {
    if (s[i] != '.' || i + 1 == s.size()) return false;
    for (++i; i < s.size(); ++i)
      if (s[i] < '0' || s[i] > '9') return false;
  }
  std::string whole = s.substr(0, point), fraction = point < s.size() ? s.substr(point + 1) : "";
  whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole.empty()) return false;  // below 1
  return whole.size() < 2 || (whole.size() == 2 && (whole < "60" || (whole == "60" && fraction.empty())));
}

// How the frame rate was read before: narrow text of fewer than 16
// characters, the camera options' plain decimal.
bool FormerlyTaken(const std::string& s, double* fps) {
  if (s.size() >= 16) return false;
  const char* p = s.c_str();
  double v = 0;
  if (!ReadPlainDecimal(&p, kReplayMaxFps, &v) || *p != 0 || v < kReplayMinFps) return false;
  *fps = v;
  return true;
}

void ExpectSameAsBefore(const OptionTable& table, const std::string& s) {
  const ParsedOptions parsed = ParseOptions(table, {L"--replay-fps", std::wstring(s.begin(), s.end())});
  const bool taken = parsed.Refusal().empty();
  double before = 0;
  ASSERT_EQ(RuleTakes(s), taken) << '"' << s << '"';
  ASSERT_EQ(FormerlyTaken(s, &before), taken) << '"' << s << '"';
  if (taken) {
    EXPECT_DOUBLE_EQ(before, parsed.Last(kOptionReplayFps)->number) << s;
  }
  if (s.size() < 16) {
    double fps = 0;
    EXPECT_EQ(taken, ParseReplayFps(s.c_str(), &fps)) << '"' << s << '"';
  }
}

TEST(CaptureOptions, FrameRatesTakenAreTheSameAsBefore) {
  const OptionTable table = CaptureTable();
  // Every text of up to four characters from these.
  const char alphabet[] = "01569.e+- x";
  const size_t n = sizeof alphabet - 1;
  for (size_t length = 1; length <= 4; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= n;
    for (size_t k = 0; k < count; ++k) {
      std::string s;
      for (size_t i = 0, r = k; i < length; ++i, r /= n) s += alphabet[r % n];
      ExpectSameAsBefore(table, s);
    }
  }
  // The bounds with every digit the length allows, and the length limit.
  for (const char* s : {"1", "60", "1.0000000000000", "0.9999999999999", "60.000000000000", "60.000000000001",
                        "59.999999999999", "000000000000060", "0000000000000060", "000000000000001",
                        "000000000000061", "60.0000000000000", "1.00000000000000", "30.000000000000000001",
                        "12.5", "29.97", "0060", "1.", ".5"})
    ExpectSameAsBefore(table, s);
  // Digits with a point somewhere, 1 to 18 characters (a fixed sequence).
  std::mt19937 random(20240601u);
  for (int k = 0; k < 20000; ++k) {
    const size_t length = 1 + random() % 18;
    std::string s;
    for (size_t i = 0; i < length; ++i) s += char('0' + random() % 10);
    if (length > 2 && random() % 4 != 0) s[1 + random() % (length - 2)] = '.';
    if (random() % 3 == 0) s[0] = random() % 2 ? '6' : '0';
    ExpectSameAsBefore(table, s);
  }
}

}  // namespace
