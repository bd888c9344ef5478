// Drawing surfaces: what is made, and that a part that cannot be made
// leaves nothing behind.
#include "phone_fixture.h"

namespace drawtest {
namespace {

class SurfaceTest : public PhoneTest {};

TEST_F(SurfaceTest, ASurfaceThatCannotBeMadeIsEmptyAndLeavesNothing) {
  struct Case {
    const char* what;
    kern::Kind kind;  // Kind::Free: nothing fails
    BOOL made;
  } cases[] = {
      {"both parts", kern::Kind::Free, TRUE},
      {"no bitmap", kern::Kind::Bitmap, FALSE},
      {"no DC", kern::Kind::DC, FALSE},
  };
  Boot("qvga");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the opposite of the expected result, so a call that never happened fails the
    // check.
    BOOL made = !c.made;
    // Non-zero junk in all four fields shows that a failed creation clears them itself, rather
    // than leaving what the caller had.
    DrawSurface surface = {reinterpret_cast<HDC>(1), reinterpret_cast<HBITMAP>(1), 1, 1};
    DrawSurface afterDelete = surface;
    std::vector<int> before, during, after;
    RunOnPhone([&] {
      HDC screen = GetDC(NULL);
      before = GdiCounts();
      // Armed only after the screen DC is obtained and the first counts are taken, so the failure
      // is aimed at the creation inside CreateDrawSurface.
      if (c.kind != kern::Kind::Free) kern::FailNextCreation(c.kind);
      made = CreateDrawSurface(screen, 30, 20, &surface);
      during = GdiCounts();
      // Deleting a copy keeps the fields of surface for the checks after the body. In the failing
      // cases this also runs DeleteDrawSurface on an empty surface, which must leave the counts
      // alone.
      DrawSurface copy = surface;
      DeleteDrawSurface(&copy);
      afterDelete = copy;
      after = GdiCounts();
      ReleaseDC(NULL, screen);
      // Stops a failure that was not used up from reaching the next case.
      kern::ClearCreationFailures();
    });
    EXPECT_EQ(made, c.made);
    if (c.made) {
      EXPECT_NE(surface.dc, nullptr);
      EXPECT_NE(surface.bitmap, nullptr);
      EXPECT_EQ(surface.width, 30);
      EXPECT_EQ(surface.height, 20);
      EXPECT_NE(during, before);
    } else {
      EXPECT_EQ(surface.dc, nullptr);
      EXPECT_EQ(surface.bitmap, nullptr);
      EXPECT_EQ(surface.width, 0);
      EXPECT_EQ(surface.height, 0);
      EXPECT_EQ(during, before) << "the part that was made is deleted again";
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(afterDelete.dc, nullptr);
    EXPECT_EQ(afterDelete.bitmap, nullptr);
  }
}

}  // namespace
}  // namespace drawtest
