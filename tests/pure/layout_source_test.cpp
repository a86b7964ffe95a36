// The layout source generator: line formats, sections, escaping, no limit.
#include "text/pure/layout_source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every generated text begins with this header line, so each expectation below prepends it; every
// line the generator writes ends in CR LF.
const char kHeader[] = "\t// VORNIX --- Automatic Source Generator\r\n";

// A section comes out as a comment line holding its name in brackets, and calls appear in the
// order they were made. A 32-bit image in mode 1 gives the plain create call, whose printed
// arguments leave out the depth and the mode.
TEST(LayoutSource, OneImageAndTextWindowZero) {
  LayoutSource s;
  s.Section("Image Window");
  s.CreateImage(0, "000", 0, 0, 640, 480, 100, 32, 1);
  s.Section("Text Window");
  s.OpenTextWindow(0, 0, 0, 400, 300);
  s.Section("Main Window");
  s.SetForegroundMain();
  EXPECT_EQ(s.text(), std::string(kHeader) +
                          "\t// [Image Window]\r\n"
                          "\tVNX_CreateImage(0,\"000\",0,0,640,480,100);\r\n"
                          "\t// [Text Window]\r\n"
                          "\tVNX_OpenTextWindow(0,0,0,400,300);\r\n"
                          "\t// [Main Window]\r\n"
                          "\tVNX_SetForeground(VNXMAINWINDOW);\r\n");
}

// The create call's name depends on the depth and the mode: 8 bits appends "8" and mode 0 appends
// "FL", while any mode other than 0 keeps the plain name. The other arguments print as given,
// negatives included.
TEST(LayoutSource, CreateImageFormsByDepthAndSizeLimit) {
  struct Case {
    int bits, mode;
    const char* name;
  } cases[] = {
      {32, 1, "VNX_CreateImage"}, {32, 2, "VNX_CreateImage"},   {32, 0, "VNX_CreateImageFL"},
      {8, 1, "VNX_CreateImage8"}, {8, 0, "VNX_CreateImage8FL"},
  };
  for (const Case& c : cases) {
    LayoutSource s;
    s.CreateImage(12, "t", -5, 7, 64, 48, 200, c.bits, c.mode);
    EXPECT_EQ(s.text(), std::string(kHeader) + "\t" + c.name + "(12,\"t\",-5,7,64,48,200);\r\n");
  }
}

TEST(LayoutSource, BoxesAndMainWindow) {
  LayoutSource s;
  s.OpenInputBox(10, 20, 3);
  s.ResizeInputBox(80, 70);
  s.SetInputBoxTitle(0, "Gamma");
  s.OpenButtonBox(650, 752, 2, 2);
  s.ResizeButtonBox(208, 64);
  s.SetButtonBoxTitle(1, "Gamma\nOn");
  s.PlaceMain(-3, 900);
  EXPECT_EQ(s.text(), std::string(kHeader) +
                          "\tVNX_OpenInputBox(10,20,3);\r\n"
                          "\tVNX_ResizeInputBox(80,70);\r\n"
                          "\tVNX_SetInputBoxTitle(0,\"Gamma\");\r\n"
                          "\tVNX_OpenButtonBox(650,752,2,2);\r\n"
                          "\tVNX_ResizeButtonBox(208,64);\r\n"
                          "\tVNX_SetButtonBoxTitle(1,\"Gamma\\nOn\");\r\n"
                          "\tVNX_PlaceMain(-3,900);\r\n");
}

// Titles are escaped so the output stays a valid C string literal: newline, carriage return, tab,
// double quote and backslash each become a backslash escape. A null title prints as an empty
// literal.
TEST(LayoutSource, LiteralsStayValidSource) {
  struct Case {
    const char* text;
    const char* literal;
  } cases[] = {
      {"", ""},
      {"two\nlines", "two\\nlines"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\images\\a.bmp", "C:\\\\images\\\\a.bmp"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {"\xe3\x81\x82", "\xe3\x81\x82"},  // other bytes pass unchanged
  };
  for (const Case& c : cases) {
    LayoutSource s;
    s.SetButtonBoxTitle(0, c.text);
    EXPECT_EQ(s.text(), std::string(kHeader) + "\tVNX_SetButtonBoxTitle(0,\"" + c.literal + "\");\r\n") << c.text;
  }
  LayoutSource n;
  n.SetInputBoxTitle(2, nullptr);
  EXPECT_EQ(n.text(), std::string(kHeader) + "\tVNX_SetInputBoxTitle(2,\"\");\r\n");
}

// 256 of each call, with 255-character titles, check that the text has no fixed cap. The count is
// one header, four section lines, three blocks of 256 calls and the final foreground call: 774
// lines.
TEST(LayoutSource, HundredsOfWindowsLoseNoLine) {
  LayoutSource s;
  std::string title(255, 't');
  s.Section("Image Window");
  for (int n = 0; n < 256; n++) s.CreateImage(n, title.c_str(), n, n, 640, 480, 100, 32, 1);
  s.Section("Text Window");
  for (int n = 0; n < 256; n++) s.OpenTextWindow(n, n, n, 400, 300);
  s.Section("Button Box");
  for (int i = 0; i < 256; i++) s.SetButtonBoxTitle(i, "long caption\nsecond line");
  s.Section("Main Window");
  s.SetForegroundMain();
  const std::string& text = s.text();
  EXPECT_GT(text.size(), 30000u);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) lines++;
  EXPECT_EQ(lines, 1u + 4u + 3u * 256u + 1u);
  EXPECT_NE(text.find("\tVNX_OpenTextWindow(255,255,255,400,300);\r\n"), std::string::npos);
  // The last line is 36 characters: a tab, the 33-character call and CR LF.
  EXPECT_EQ(text.substr(text.size() - 36), "\tVNX_SetForeground(VNXMAINWINDOW);\r\n");
}

}  // namespace
