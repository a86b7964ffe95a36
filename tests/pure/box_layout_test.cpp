#include "boxes/pure/box_layout.h"

#include <gtest/gtest.h>

#include <climits>

using namespace box_layout;

namespace {

TEST(ButtonGrid, Validity) {
  struct Case {
    int columns, rows;
    bool valid;
  } cases[] = {
      {1, 1, true},   {2, 2, true},     {16, 16, true},  {256, 1, true},     {1, 256, true},
      {16, 17, false}, {17, 16, false}, {0, 4, false},   {4, 0, false},      {-1, -1, false},
      {257, 1, false}, {65536, 65536, false},  // the product wraps to 0 in 32 bits
      {INT_MAX, 2, false}, {INT_MIN, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    EXPECT_EQ(ButtonGridValid(c.columns, c.rows), c.valid);
  }
}

TEST(ButtonGrid, OriginsAndClientSizeForTwoByTwo) {
  const Point expected[] = {{4, 4}, {106, 4}, {4, 34}, {106, 34}};
  for (int i = 0; i < 4; i++) {
    Point p = ButtonOrigin(i, 2, 98, 26);
    EXPECT_EQ(p.x, expected[i].x) << i;
    EXPECT_EQ(p.y, expected[i].y) << i;
  }
  Size s = ButtonBoxClientSize(2, 2, 98, 26);
  EXPECT_EQ(s.width, 208);
  EXPECT_EQ(s.height, 64);
}

TEST(ButtonGrid, ExtentForClient) {
  struct Case {
    int client, count, extent;
  } cases[] = {
      {300, 2, 144}, {64, 2, 26}, {208, 2, 98}, {106, 1, 98},
      {12, 2, 0},    // nothing left: max(1, 0) / 2 truncates to 0
      {0, 1, 1},     {-50, 3, 0}, {1000, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonExtentForClient(c.client, c.count), c.extent) << c.client << "/" << c.count;
}

TEST(ButtonGrid, ButtonUnderPointClampsIntoGrid) {
  struct Case {
    int x, y, index;
  } cases[] = {
      {2, 2, 0},       // margin of button 0
      {101, 10, 0},    // last pixel of button 0
      {102, 10, 1},    // the gap before a button belongs to it
      {104, 10, 1},    {205, 2, 1},   {10, 29, 0}, {10, 30, 2}, {150, 60, 3},
      {5000, 5000, 3}, // beyond the grid: last column and row
      {-5, -5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonUnderPoint(c.x, c.y, 2, 2, 98, 26), c.index) << c.x << "," << c.y;
  // Buttons shrunk to nothing: no division by zero.
  EXPECT_EQ(ButtonUnderPoint(9, 9, 3, 3, 0, 0), 2 * 3 + 2);
}

TEST(ButtonGrid, DigitKeys) {
  for (unsigned k = 0; k < 10; k++) {
    EXPECT_EQ(ButtonForDigitKey(0x30 + k), int(k));
    EXPECT_EQ(ButtonForDigitKey(0x60 + k), int(k));
  }
  for (unsigned k : {0x2Fu, 0x3Au, 0x5Fu, 0x6Au, 0x51u, 0x1Bu}) EXPECT_EQ(ButtonForDigitKey(k), -1) << k;
}

TEST(InputLayout, ItemCountClamped) {
  struct Case {
    int in, out;
  } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {29, 29}, {30, 30}, {45, 30}, {INT_MAX, 30}, {INT_MIN, 1}};
  for (const auto& c : cases) EXPECT_EQ(ClampItemCount(c.in), c.out) << c.in;
}

TEST(InputLayout, PositionsAndClientSize) {
  Size s = InputBoxClientSize(3, 80, 70);
  EXPECT_EQ(s.width, 162);
  EXPECT_EQ(s.height, 86);
  EXPECT_EQ(LabelOrigin(2).x, 4);
  EXPECT_EQ(LabelOrigin(2).y, 63);
  EXPECT_EQ(EditOrigin(2, 80).x, 88);
  EXPECT_EQ(EditOrigin(2, 80).y, 60);
}

TEST(InputLayout, ItemUnderY) {
  struct Case {
    int y, item;
  } cases[] = {{0, 0}, {27, 0}, {28, 1}, {60, 2}, {83, 2}, {84, 3}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(ItemUnderY(c.y), c.item) << c.y;
}

TEST(InputLayout, WidthsFollowTheDraggedEdge) {
  struct Case {
    int client, edge, label, edit;
  } cases[] = {
      {200, kEdgeLeft, 118, 70},       {200, kEdgeTopLeft, 118, 70}, {200, kEdgeBottomLeft, 118, 70},
      {200, kEdgeRight, 80, 108},      {200, kEdgeTopRight, 80, 108}, {200, kEdgeBottomRight, 80, 108},
      {200, kEdgeNone, 80, 108},       {200, kEdgeTop, 80, 108},
      {50, kEdgeLeft, 1, 70},          {50, kEdgeRight, 80, 1},
  };
  for (const auto& c : cases) {
    int label = 80, edit = 70;
    WidthsForClient(c.client, c.edge, &label, &edit);
    EXPECT_EQ(label, c.label) << c.client << " edge " << c.edge;
    EXPECT_EQ(edit, c.edit) << c.client << " edge " << c.edge;
  }
}

}  // namespace
