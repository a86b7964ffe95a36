// The option table: both forms of a value, values that may or may not look
// like options, missing and empty values, names that begin alike, unknown
// arguments, which refusal is said, files among the options, the number
// reader, and the texts made from the entries.
#include "core/pure/option_table.h"

#include <gtest/gtest.h>

namespace {

// Group 0: a flag, a path taking any next argument, a rate; group 1: a file
// taking the next argument unless it looks like an option, a log written
// only as --log=FILE, a mode.
OptionTable TestTable() {
  OptionEntry flag;
  flag.name = L"--flag";
  flag.short_name = L"-f";

  OptionEntry path;
  path.name = L"--path";
  path.kind = OptionKind::kText;
  path.placeholder = L"PATH";
  path.joined = true;
  path.next = OptionNext::kAny;
  path.missing = L"path missing";

  OptionEntry rate;
  rate.name = L"--rate";
  rate.kind = OptionKind::kNumber;
  rate.placeholder = L"N";
  rate.joined = true;
  rate.next = OptionNext::kAny;
  rate.number = OptionNumber{1, false, 60, NumberSyntax::kFixed};
  rate.longest = 6;
  rate.bad = L"bad rate \"{}\"";
  rate.shown = 4;

  OptionEntry file;
  file.name = L"--file";
  file.kind = OptionKind::kText;
  file.placeholder = L"FILE";
  file.joined = true;
  file.next = OptionNext::kUnlessOption;
  file.missing = L"file missing";

  OptionEntry log;
  log.name = L"--log";
  log.kind = OptionKind::kText;
  log.placeholder = L"FILE";
  log.joined = true;
  log.empty_is_value = true;

  OptionEntry mode;
  mode.name = L"--mode";
  mode.kind = OptionKind::kChoice;
  mode.placeholder = L"MODE";
  mode.words = {L"fast", L"slow"};
  mode.joined = true;
  mode.next = OptionNext::kUnlessOption;
  mode.bad = L"bad mode {}";

  OptionTable table;
  table.program = L"prog";
  table.AddGroup({flag, path, rate});
  table.AddGroup({file, log, mode});
  table.unknown = L"unknown {}";
  table.unknown_shown = 8;
  return table;
}

// The values as "name=text" (a flag by its name), then ": " and the refusal said.
std::wstring Outcome(const OptionTable& table, const std::vector<std::wstring>& args) {
  const ParsedOptions parsed = ParseOptions(table, args);
  std::wstring out;
  for (const OptionValue& v : parsed.values) {
    const OptionEntry* e = table.Find(v.name.c_str());
    out += (out.empty() ? L"" : L" ") + v.name + (e->kind == OptionKind::kFlag ? L"" : L"=" + v.text);
  }
  for (const std::wstring& p : parsed.positionals) out += (out.empty() ? L"<" : L" <") + p + L">";
  return out + L": " + parsed.Refusal();
}

TEST(OptionTable, ReadsEachForm) {
  struct {
    std::vector<std::wstring> args;
    const wchar_t* outcome;
  } cases[] = {
      {{}, L": "},
      {{L"--flag"}, L"--flag: "},
      {{L"-f"}, L"--flag: "},
      {{L"--path", L"a b"}, L"--path=a b: "},
      {{L"--path=a=b"}, L"--path=a=b: "},
      // A value taken whatever it is.
      {{L"--path", L"--flag"}, L"--path=--flag: "},
      {{L"--path", L"-f", L"--flag"}, L"--path=-f --flag: "},
      // A value taken unless it looks like an option: then it is one.
      {{L"--file", L"x.csv"}, L"--file=x.csv: "},
      {{L"--file", L"-x"}, L"--file=-x: "},
      {{L"--file", L"--flag"}, L"--flag: file missing"},
      {{L"--file=--flag"}, L"--file=--flag: "},
      // Missing values, in every form.
      {{L"--path"}, L": path missing"},
      {{L"--path="}, L": path missing"},
      {{L"--path", L""}, L": path missing"},
      {{L"--file"}, L": file missing"},
      {{L"--file="}, L": file missing"},
      {{L"--file", L"", L"--flag"}, L"--flag: file missing"},
      // Without a text for a missing value, the bad value's text says it.
      {{L"--rate"}, L": bad rate \"\""},
      {{L"--rate="}, L": bad rate \"\""},
      // An option written only as --name=VALUE, whose empty value is a value.
      {{L"--log=t.txt"}, L"--log=t.txt: "},
      {{L"--log="}, L"--log=: "},
      {{L"--log", L"t.txt"}, L": unknown --log"},
      // Numbers and words, each judged; a value cut when shown.
      {{L"--rate", L"12.5"}, L"--rate=12.5: "},
      {{L"--rate=60"}, L"--rate=60: "},
      {{L"--rate", L"0"}, L": bad rate \"0\""},
      {{L"--rate", L"1e1"}, L": bad rate \"1e1\""},
      {{L"--rate", L"60.5"}, L": bad rate \"60.5\""},
      {{L"--rate", L"000030"}, L"--rate=000030: "},
      {{L"--rate", L"0000030"}, L": bad rate \"0000\""},  // longer than 6: refused whole
      {{L"--mode", L"slow"}, L"--mode=slow: "},
      {{L"--mode=Slow"}, L": bad mode Slow"},
      {{L"--mode", L"slower"}, L": bad mode slower"},
      // The last of two wins, and both are kept.
      {{L"--mode=fast", L"--mode", L"slow"}, L"--mode=fast --mode=slow: "},
      // Names that begin alike are other names.
      {{L"--paths"}, L": unknown --paths"},
      {{L"--path-x=1"}, L": unknown --path-x"},
      {{L"--flagx"}, L": unknown --flagx"},
      {{L"--flag=1"}, L": unknown --flag=1"},
      {{L"-ff"}, L": unknown -ff"},
      {{L"word"}, L": unknown word"},
      {{L"--"}, L": unknown --"},
      {{L"--rate-x", L"1"}, L": unknown --rate-x"},
  };
  const OptionTable table = TestTable();
  for (const auto& c : cases) {
    std::wstring args;
    for (const std::wstring& a : c.args) args += L"[" + a + L"]";
    EXPECT_EQ(c.outcome, Outcome(table, c.args)) << args;
  }
}

TEST(OptionTable, SaysTheFirstRefusalOfTheEarliestGroup) {
  struct {
    std::vector<std::wstring> args;
    const wchar_t* refusal;
  } cases[] = {
      // Group 0 before group 1 and the unknown arguments, wherever they stand.
      {{L"--bogus", L"--rate", L"0"}, L"bad rate \"0\""},
      {{L"--file", L"--rate", L"0"}, L"bad rate \"0\""},
      {{L"--mode", L"x", L"--path"}, L"path missing"},
      // Within a group, and with the unknown arguments in the last, the first.
      {{L"--rate", L"0", L"--path"}, L"bad rate \"0\""},
      {{L"--path", L"--rate", L"0"}, L"unknown 0"},  // --rate is --path's value
      {{L"--mode", L"x", L"--bogus"}, L"bad mode x"},
      {{L"--bogus", L"--mode", L"x"}, L"unknown --bogus"},
      {{L"-x", L"--file"}, L"unknown -x"},
  };
  const OptionTable table = TestTable();
  for (const auto& c : cases) EXPECT_EQ(c.refusal, ParseOptions(table, c.args).Refusal()) << c.args[0];
  const ParsedOptions parsed = ParseOptions(table, {L"--bogus", L"--mode", L"x", L"--rate", L"0"});
  ASSERT_NE(nullptr, parsed.First(1));
  EXPECT_EQ(L"unknown --bogus", parsed.First(1)->text);
  EXPECT_EQ(3u, parsed.First(0)->position);
}

TEST(OptionTable, FilesAmongTheOptions) {
  OptionTable table = TestTable();
  table.entries[0].ends_parse = true;  // --flag, -f: read nothing after it
  table.positionals = true;
  table.positional_name = L"FILE...";
  table.no_positional = L"no file";
  struct {
    std::vector<std::wstring> args;
    const wchar_t* outcome;
  } cases[] = {
      {{}, L": no file"},
      {{L"a.bmp", L"-", L""}, L"<a.bmp> <-> <>: "},
      {{L"--mode", L"fast", L"a.bmp"}, L"--mode=fast <a.bmp>: "},
      {{L"a.bmp", L"-x"}, L"<a.bmp>: unknown -x"},
      {{L"--", L"-x", L"--flag", L"--"}, L"<-x> <--flag> <-->: "},
      {{L"--path", L"--", L"a.bmp"}, L"--path=-- <a.bmp>: "},
      // The flag that ends the parse: what comes after is not read, and no
      // file is needed; what came before is.
      {{L"--flag", L"-x"}, L"--flag: "},
      {{L"a.bmp", L"-f", L"--rate"}, L"--flag <a.bmp>: "},
      {{L"-x", L"--flag"}, L"--flag: unknown -x"},
      {{L"--rate", L"0", L"-f"}, L"--flag: bad rate \"0\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome, Outcome(table, c.args)) << c.args.size();
  EXPECT_TRUE(ParseOptions(table, {L"--flag"}).ended);
  EXPECT_FALSE(ParseOptions(table, {L"a.bmp"}).ended);
}

TEST(OptionTable, NarrowValuesAreJudgedAsTheNarrowerGivesThem) {
  OptionTable table = TestTable();
  table.entries[2].narrow = true;  // --rate
  // A code page that reads the fullwidth digits as digits.
  const OptionNarrower fullwidth = [](const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c >= 0xFF10 && c <= 0xFF19 ? char('0' + (c - 0xFF10)) : c < 0x80 ? char(c) : '?';
    return out;
  };
  const std::vector<std::wstring> args = {L"--rate", L"\uFF13\uFF10"};
  const ParsedOptions read = ParseOptions(table, args, fullwidth);
  ASSERT_EQ(L"", read.Refusal());
  EXPECT_EQ(30, read.Last(L"--rate")->number);
  EXPECT_EQ("30", read.Last(L"--rate")->narrow);
  EXPECT_EQ(L"\uFF13\uFF10", read.Last(L"--rate")->text);
  EXPECT_EQ(L"bad rate \"\uFF13\uFF10\"", ParseOptions(table, args).Refusal()) << "beyond ASCII by default";
  EXPECT_EQ("a?b", NarrowAscii(L"a\u00e9b"));
}

// Every option's number is read by one reader; the range's low end is open
// or closed, and the syntax is a decimal with an exponent or a fixed one.
TEST(OptionTable, OneNumberReader) {
  const OptionNumber closed{1, false, 60, NumberSyntax::kDecimal};
  const OptionNumber open{0, true, 10, NumberSyntax::kDecimal};
  const OptionNumber fixed{1, false, 60, NumberSyntax::kFixed};
  const OptionNumber whole{1, false, 256, NumberSyntax::kWhole};
  struct {
    const wchar_t* text;
    const OptionNumber& number;
    bool taken;
    double value;
  } cases[] = {
      {L"1", closed, true, 1},         {L"60", closed, true, 60},       {L"0.999", closed, false, 0},
      {L"60.001", closed, false, 0},   {L"6e1", closed, true, 60},      {L"6E+1", closed, true, 60},
      {L"600e-1", closed, true, 60},   {L".5e1", closed, true, 5},      {L"5.", closed, true, 5},
      {L".", closed, false, 0},        {L"1.2.3", closed, false, 0},    {L"1e", closed, false, 0},
      {L"e1", closed, false, 0},       {L"1e+", closed, false, 0},      {L"1+1", closed, false, 0},
      {L"0x1A", closed, false, 0},     {L"0X2", closed, false, 0},      {L" 2", closed, false, 0},
      {L"2 ", closed, false, 0},       {L"2\t", closed, false, 0},      {L"+2", closed, false, 0},
      {L"-2", closed, false, 0},       {L"2,5", closed, false, 0},      {L"inf", closed, false, 0},
      {L"infinity", closed, false, 0}, {L"nan", closed, false, 0},      {L"1e400", closed, false, 0},
      {L"\uFF12", closed, false, 0},   {L"", closed, false, 0},
      {L"0", open, false, 0},          {L"0.0", open, false, 0},        {L"0e5", open, false, 0},
      {L"1e-300", open, true, 1e-300}, {L"10", open, true, 10},         {L"10.0001", open, false, 0},
      {L"12.5", fixed, true, 12.5},    {L"0060", fixed, true, 60},      {L"1.0", fixed, true, 1},
      {L"6e1", fixed, false, 0},       {L".5", fixed, false, 0},        {L"5.", fixed, false, 0},
      {L"+5", fixed, false, 0},        {L"5 ", fixed, false, 0},        {L"0.5", fixed, false, 0},
      {L"60.01", fixed, false, 0},     {L"1.", fixed, false, 0},
      {L"1", whole, true, 1},          {L"256", whole, true, 256},      {L"0256", whole, true, 256},
      {L"257", whole, false, 0},       {L"0", whole, false, 0},         {L"2.0", whole, false, 0},
      {L"2.5", whole, false, 0},       {L"1e2", whole, false, 0},       {L"2.", whole, false, 0},
      {L"+2", whole, false, 0},        {L" 2", whole, false, 0},        {L"0x10", whole, false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(c.taken, ParseOptionNumber(c.text, c.number, &v)) << "\"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(c.taken ? c.value : -1, v) << c.text;
  }
  double v = -1;
  EXPECT_FALSE(ParseOptionNumber(nullptr, closed, &v));
  EXPECT_TRUE(ParseOptionNumber(L"0", 0, false, 1, &v)) << "the five-argument form: a decimal, low end closed";
  EXPECT_FALSE(ParseOptionNumber(L"0", 0, true, 1, &v));
}

TEST(OptionTable, TextsFromTheEntries) {
  OptionTable table = TestTable();
  const wchar_t* synopses[] = {L"--flag", L"--path PATH", L"--rate N", L"--file FILE", L"--log=FILE",
                               L"--mode fast|slow"};
  for (size_t i = 0; i < table.entries.size(); ++i) EXPECT_EQ(synopses[i], OptionSynopsis(table.entries[i]));
  EXPECT_EQ(L"--mode MODE", OptionSynopsis(table.entries[5], true));
  EXPECT_EQ(L"--flag, --path PATH, --rate N, --file FILE, --log=FILE, --mode fast|slow", OptionList(table));

  table.entries[0].help = "a flag";
  table.entries[5].help = "fast or slow | either";
  EXPECT_EQ("| Option | Effect |\n|---|---|\n| `--flag`, `-f` | a flag |\n"
            "| `--mode fast\\|slow` | fast or slow \\| either |\n",
            OptionMarkdownTable(table));

  // The usage: options with a usage text, each text in column 17 or two
  // blanks after a longer synopsis; the synopsis wraps before column 90.
  table.entries[2].usage = "the rate\nin frames per second";
  table.entries[5].usage = "how";
  table.entries[3].usage = "a file";
  table.entries[3].placeholder = L"A-RATHER-LONG-FILE-NAME-OF-THE-KIND-THAT-FILLS-THE-LINE-UP";
  table.positionals = true;
  table.positional_name = L"FILE...";
  table.usage_head = "head\n";
  table.usage_tail = "tail\n";
  EXPECT_EQ("prog [--rate N] [--file A-RATHER-LONG-FILE-NAME-OF-THE-KIND-THAT-FILLS-THE-LINE-UP] "
            "[--mode fast|slow] FILE...",
            OptionUsageLine(table, "", 0));
  EXPECT_EQ("usage: prog [--rate N] [--file A-RATHER-LONG-FILE-NAME-OF-THE-KIND-THAT-FILLS-THE-LINE-UP]\n"
            "            [--mode fast|slow] FILE...\n"
            "head\n"
            "  --rate N       the rate\n"
            "                 in frames per second\n"
            "  --file A-RATHER-LONG-FILE-NAME-OF-THE-KIND-THAT-FILLS-THE-LINE-UP  a file\n"
            "  --mode MODE    how\n"
            "tail\n",
            OptionUsageText(table));
}

}  // namespace
