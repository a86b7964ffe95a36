// Snapping a dragged rectangle to a list of rectangles.
#include "core/pure/snap_geometry.h"

#include <gtest/gtest.h>

namespace {

const SnapRect kWork{0, 0, 1920, 1040};
const SnapRect kOther{100, 100, 300, 250};  // a window already in place

SnapList ListWith(std::initializer_list<SnapRect> windows) {
  SnapList list;
  AddWorkAreaStrips(list, kWork);
  for (const SnapRect& w : windows) list.Add(w);
  return list;
}

SnapRect Snap(const SnapList& list, SnapRect current, SnapRect proposed) {
  SnapProposedRect(list, current, proposed);
  return proposed;
}

TEST(SnapGeometry, WorkAreaStripsInOrder) {
  SnapList list;
  AddWorkAreaStrips(list, kWork);
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(list.entries[0], (SnapRect{-1000, 0, 0, 1040}));
  EXPECT_EQ(list.entries[1], (SnapRect{0, -1000, 1920, 0}));
  EXPECT_EQ(list.entries[2], (SnapRect{1920, 0, 2920, 1040}));
  EXPECT_EQ(list.entries[3], (SnapRect{0, 1040, 1920, 2040}));
}

TEST(SnapGeometry, TableOfDrags) {
  const SnapRect away{800, 500, 900, 560};  // where the dragged window was
  struct Case {
    const char* what;
    SnapRect proposed;
    SnapRect expected;
  } cases[] = {
      // Left edge within 7 pixels of the other's right edge, overlapping vertically.
      {"left to right edge, 7", {307, 105, 407, 165}, {300, 105, 400, 165}},
      {"left to right edge, 8", {308, 130, 408, 190}, {308, 130, 408, 190}},
      {"left to right edge, -7", {293, 130, 393, 190}, {300, 130, 400, 190}},
      // Coming in slightly overlapping, the tops or bottoms within 7 align as well.
      {"tops aligned after side snap", {295, 104, 395, 164}, {300, 100, 400, 160}},
      {"bottoms aligned after side snap", {297, 185, 397, 245}, {300, 190, 400, 250}},
      {"right to left edge", {20, 130, 95, 190}, {25, 130, 100, 190}},
      {"no vertical overlap, no side snap", {305, 300, 405, 360}, {305, 300, 405, 360}},
      {"below the other, lefts aligned", {104, 247, 204, 307}, {100, 250, 200, 310}},
      {"above the other, rights aligned", {195, 45, 295, 105}, {200, 40, 300, 100}},
      {"work area bottom", {800, 975, 900, 1035}, {800, 980, 900, 1040}},
      {"work area left edge", {-5, 130, 95, 190}, {0, 130, 100, 190}},
      {"work area left and top", {5, -6, 105, 54}, {0, 0, 100, 60}},
      {"nothing near", {600, 600, 700, 660}, {600, 600, 700, 660}},
  };
  SnapList list = ListWith({kOther});
  for (const Case& c : cases) {
    SnapRect got = Snap(list, away, c.proposed);
    EXPECT_EQ(got, c.expected) << c.what << ": got " << got.left << "," << got.top << "," << got.right << ","
                               << got.bottom;
    EXPECT_EQ(got.right - got.left, c.proposed.right - c.proposed.left) << c.what;
    EXPECT_EQ(got.bottom - got.top, c.proposed.bottom - c.proposed.top) << c.what;
  }
}

TEST(SnapGeometry, OwnEntryNeverAttracts) {
  // The dragged window's own rectangle is in the list. Dragged by its width
  // less 3, its left edge comes 3 pixels from its old right edge: it must not
  // be pulled onto it.
  SnapRect self{500, 500, 600, 560};
  SnapList list = ListWith({self});
  EXPECT_EQ(Snap(list, self, SnapRect{597, 503, 697, 563}), (SnapRect{597, 503, 697, 563}));
  // The same rectangle belonging to another window does attract.
  EXPECT_EQ(Snap(list, SnapRect{0, 0, 1, 1}, SnapRect{597, 503, 697, 563}), (SnapRect{600, 500, 700, 560}));
}

TEST(SnapGeometry, DistancesAreMeasuredAgainstTheFirstProposal) {
  // The first entry shifts x by 5; the second entry's distance is still taken
  // from the proposal as it came in.
  SnapList list;
  list.Add({0, 0, 95, 1000});      // right edge 95: left edge 100 -> 95 (x-snapped)
  list.Add({0, 1003, 2000, 1100}); // top 1003: bottom 1000 -> 1003 (above it)
  SnapRect got = Snap(list, SnapRect{0, 0, 1, 1}, SnapRect{100, 900, 200, 1000});
  EXPECT_EQ(got, (SnapRect{95, 903, 195, 1003}));
}

TEST(SnapGeometry, ListHolds260Entries) {
  SnapList list;
  int added = 0;
  for (int i = 0; i < 300; i++) added += list.Add({i, i, i + 1, i + 1});
  EXPECT_EQ(added, 260);
  EXPECT_EQ(list.count, 260);
}

}  // namespace
