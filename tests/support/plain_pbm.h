// Reading the small black-and-white reference pictures of tests/data: plain
// PBM (P1) files. Standard C++ only, so pure tests use it natively too.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// Width, height and the 0/1 pixels row by row ('#' comments allowed). False
// when the file is missing, is not a plain PBM or holds too few pixels.
inline bool ReadPlainPbm(const std::string& path, int* w, int* h, std::vector<int>* px) {
  std::ifstream in(path);
  std::string magic;
  if (!(in >> magic) || magic != "P1") return false;
  auto skip_comments = [&] {
    for (;;) {
      in >> std::ws;
      if (in.peek() != '#') return;
      std::string line;
      std::getline(in, line);
    }
  };
  skip_comments();
  in >> *w;
  skip_comments();
  in >> *h;
  if (!in || *w <= 0 || *h <= 0) return false;
  px->clear();
  char c;
  while (int(px->size()) < *w * *h && in.get(c))
    if (c == '0' || c == '1') px->push_back(c - '0');
  return int(px->size()) == *w * *h;
}
