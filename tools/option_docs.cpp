// beam-option-docs: the README's option lists, made from the programs' option
// tables, so that what the README says of an option is what its entry says.
//   beam-option-docs               prints each list between its markers
//   beam-option-docs --check FILE  exit code 1 when FILE's lists differ from the tables
//   beam-option-docs --write FILE  rewrites FILE's lists from the tables
// In FILE a list stands between "<!-- options: PROGRAM -->" and
// "<!-- end options -->", each on a line of its own.
#include "app/analyze/pure/analyze_options.h"
#include "app/pure/beam_options.h"
#include "core/pure/option_table.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kEnd[] = "<!-- end options -->\n";

struct List {
  std::string program;
  std::string text;  // what stands between the markers
};

std::vector<List> Lists() {
  const OptionTable beam = BeamOptionTable();
  const OptionTable analyze = AnalyzeOptionTable();
  // beam-analyze's synopsis heads its list: it also takes files.
  return {
      {"beam.exe", "\n" + OptionMarkdownTable(beam) + "\n"},
      {"beam-analyze", "\n    " + OptionUsageLine(analyze, "", 0) + "\n\n" + OptionMarkdownTable(analyze) + "\n"},
  };
}

std::string Start(const List& list) { return "<!-- options: " + list.program + " -->\n"; }

// Replaces each list's text in `file`; false (said on standard error) when a
// list's markers are missing.
bool Rewrite(std::string* file, const std::vector<List>& lists) {
  for (const List& list : lists) {
    const size_t start = file->find(Start(list));
    const size_t from = start == std::string::npos ? start : start + Start(list).size();
    const size_t end = from == std::string::npos ? from : file->find(kEnd, from);
    if (end == std::string::npos) {
      std::fprintf(stderr, "beam-option-docs: no \"%s\" ... \"%s\" in the file\n", Start(list).c_str(), kEnd);
      return false;
    }
    file->replace(from, end - from, list.text);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<List> lists = Lists();
  if (argc == 1) {
    for (const List& list : lists) std::printf("%s%s%s", Start(list).c_str(), list.text.c_str(), kEnd);
    return 0;
  }
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  const bool write = argc == 3 && std::strcmp(argv[1], "--write") == 0;
  if (!check && !write) {
    std::fprintf(stderr, "usage: beam-option-docs [--check FILE | --write FILE]\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "beam-option-docs: cannot read %s\n", argv[2]);
    return 2;
  }
  std::stringstream read;
  read << in.rdbuf();
  const std::string old = read.str();
  std::string updated = old;
  if (!Rewrite(&updated, lists)) return 1;
  if (check) {
    if (updated == old) return 0;
    std::fprintf(stderr,
                 "beam-option-docs: the option lists in %s differ from the option tables; they should read:\n\n",
                 argv[2]);
    for (const List& list : lists) std::fprintf(stderr, "%s%s%s\n", Start(list).c_str(), list.text.c_str(), kEnd);
    std::fprintf(stderr, "(beam-option-docs --write %s rewrites them)\n", argv[2]);
    return 1;
  }
  if (updated == old) return 0;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << updated;
  if (!out.flush()) {
    std::fprintf(stderr, "beam-option-docs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
