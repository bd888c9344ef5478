/*
 * Checks the Win32 rectangle functions against fixed values: a table for intersection and union,
 * then edge points, moving, growing and subtraction. Throughout, the left and top edges belong to
 * a rectangle, the right and bottom ones do not. The functions work only on the caller's RECTs, so
 * these tests do without the booted phone.
 */
#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct RectCase {
  RECT a, b;
  BOOL intersects;
  RECT intersection, unionRect;
};

TEST(Rect, IntersectAndUnionFollowWin32) {
  const RectCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      // Touching edges do not intersect: right and bottom are exclusive.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}},
      // An empty rectangle takes no part in a union.
      {{0, 0, 0, 0}, {3, 4, 5, 6}, FALSE, {0, 0, 0, 0}, {3, 4, 5, 6}},
  };
  for (const RectCase& c : cases) {
    RECT i, u;
    EXPECT_EQ(IntersectRect(&i, &c.a, &c.b), c.intersects);
    // Checked for a FALSE result too: the output must then be all zeros, not left as it was.
    EXPECT_TRUE(EqualRect(&i, &c.intersection));
    UnionRect(&u, &c.a, &c.b);
    EXPECT_TRUE(EqualRect(&u, &c.unionRect)) << u.left << "," << u.top << "," << u.right << ","
                                             << u.bottom;
  }
}

TEST(Rect, PointsOnTheRightAndBottomEdgesAreOutside) {
  RECT r;
  SetRect(&r, 0, 0, 10, 10);
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_TRUE(PtInRect(&r, POINT{9, 9}));
  EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
  EXPECT_FALSE(PtInRect(&r, POINT{5, 10}));
  // The offset gives 5,-5,15,5; inflating by 1 and 2 then moves each edge outwards to 4,-7,16,7.
  OffsetRect(&r, 5, -5);
  InflateRect(&r, 1, 2);
  RECT want = {4, -7, 16, 7};
  EXPECT_TRUE(EqualRect(&r, &want));
}

TEST(Rect, SubtractCutsOnlyAWholeSide) {
  // `left` spans the full height, so cutting it leaves a rectangle. `middle` would leave a hole,
  // which one RECT cannot describe, so the result is `a` unchanged.
  RECT a = {0, 0, 10, 10}, left = {0, 0, 4, 10}, middle = {3, 3, 6, 6}, out;
  SubtractRect(&out, &a, &left);
  RECT want = {4, 0, 10, 10};
  EXPECT_TRUE(EqualRect(&out, &want));
  SubtractRect(&out, &a, &middle);
  EXPECT_TRUE(EqualRect(&out, &a));
}

}  // namespace
