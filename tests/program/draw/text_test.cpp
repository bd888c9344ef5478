// Shadowed text and the icon strip.
#include "phone_fixture.h"

#include "res/resource.h"

namespace drawtest {
namespace {

class TextTest : public PhoneTest {};

const COLORREF kBackground = 0x00336699;

void Fill(DrawSurface* s, COLORREF colour) {
  RECT r = {0, 0, s->width, s->height};
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(s->dc, &r, b);
  DeleteObject(b);
}

// Turns a COLORREF, which holds red in its low byte, into the 0xRRGGBB form that SurfacePixels is
// compared in: 0x00336699 becomes 0x996633.
uint32_t Px(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// The copy field is already in pixel form, so it is compared without Px; black and white read the
// same in both byte orders. textMoved says whether the text, rather than its copy, is the one
// shifted by a pixel.
struct ShadowCase {
  COLORREF colour;
  BYTE style;
  int copy;  // -1: none, else the contrast colour
  bool textMoved;
};

// Draws the text once plainly to learn which pixels it covers, then predicts every pixel of each
// shadowed drawing from that mask, a one-pixel shift and two colours. The drawing happens on the
// phone and the comparison afterwards, on plain vectors.
TEST_F(TextTest, ContrastCopyPlaceAndColour) {
  Boot("qvga");
  const ShadowCase cases[] = {
      {0x00FFFFFF, TEXT_SHADOWED, 0x000000, false},
      {0x00000000, TEXT_SUNKEN, 0xFFFFFF, true},
      {0x007F7F7F, TEXT_SHADOWED, 0xFFFFFF, false},  // sum 381: a white copy
      {0x00808080, TEXT_SHADOWED, 0x000000, false},  // sum 384: a black copy
      {0x00807F7F, TEXT_SHADOWED, 0xFFFFFF, false},  // sum 382: not above, white
      {0x00FFFFFF, TEXT_PLAIN, -1, false},
      {0x00FFFFFF, 7, 0x000000, false},  // any other style is shadowed
  };
  const int W = 64, H = 24;
  std::vector<uint32_t> mask;
  std::vector<std::vector<uint32_t>> drawn;
  std::vector<RECT> rects;
  std::vector<int> heights;
  int plainHeight = 0;
  RunOnPhone([&] {
    HDC screen = GetDC(nullptr);
    DrawSurface s;
    CreateDrawSurface(screen, W, H, &s);
    // Without antialiasing every pixel of the text is either set or not.
    LOGFONTW lf{};
    lf.lfHeight = -14;
    lf.lfWeight = 800;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectW(&lf);
    // The font stays selected for the mask and for all the cases, so they share the same letter
    // shapes. It is deleted only after the surface, because a font should not be deleted while a
    // DC still has it selected.
    SelectObject(s.dc, font);
    RECT r = {4, 2, 60, 20};

    // Where the text's own pixels lie.
    Fill(&s, kBackground);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, 0x0000FF00);
    RECT m = r;
    // The same string, rectangle and format value are used for the cases below; otherwise the mask
    // would not line up with them.
    plainHeight = DrawTextW(s.dc, u"Ag#", -1, &m, 2053);
    mask = SurfacePixels(&s);

    for (const ShadowCase& c : cases) {
      Fill(&s, kBackground);
      // A background mode left opaque by someone else must not show.
      SetBkMode(s.dc, OPAQUE);
      SetBkColor(s.dc, 0x000000FF);
      // Each case gets a fresh copy of the rectangle, and the checks below expect its left and
      // bottom edges back unchanged even when the text itself is shifted.
      RECT given = r;
      heights.push_back(DrawShadowText(&s, u"Ag#", &given, c.colour, c.style, 2053));
      rects.push_back(given);
      drawn.push_back(SurfacePixels(&s));
    }
    DeleteDrawSurface(&s);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
  });

  // Only negative coordinates need a guard, since lookups go to (x, y) or (x - 1, y - 1) and never
  // past the right or bottom edge. Outside the surface there is no text, hence the background.
  auto at = [&](const std::vector<uint32_t>& px, int x, int y) -> uint32_t {
    return x < 0 || y < 0 ? Px(kBackground) : px[y * W + x];
  };
  auto text = [&](int x, int y) { return at(mask, x, y) != Px(kBackground); };
  int textPixels = 0;
  for (int i = 0; i < W * H; ++i) textPixels += mask[i] != Px(kBackground);
  // With an empty mask the comparison would expect no text at all and prove little, so the test
  // stops here.
  ASSERT_GT(textPixels, 30);

  for (size_t k = 0; k < std::size(cases); ++k) {
    const ShadowCase& c = cases[k];
    SCOPED_TRACE("case " + std::to_string(k));
    EXPECT_EQ(heights[k], plainHeight);
    EXPECT_EQ(rects[k].left, 4);
    EXPECT_EQ(rects[k].bottom, 20);
    int mismatches = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The copy is drawn first, the text lies on top of it.
        bool atText = c.textMoved ? text(x - 1, y - 1) : text(x, y);
        // Take a mask pixel at (10, 8). Shadowed text keeps it there and puts the copy at (11, 9);
        // sunken text moves to (11, 9) and leaves the copy at (10, 8).
        bool atCopy = c.copy >= 0 && (c.textMoved ? text(x, y) : text(x - 1, y - 1));
        uint32_t expected = atText   ? Px(c.colour)
                            : atCopy ? uint32_t(c.copy)
                                     : Px(kBackground);
        // Mismatches are counted so that a bad drawing gives one failure per case, not up to 64 *
        // 24 = 1536 of them.
        mismatches += at(drawn[k], x, y) != expected;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

// The strip's pixels at source x, in a square of side s.
std::vector<uint32_t> StripCell(UINT id, int x, int s) {
  // Reads the strip directly, independently of DrawStripIcon, and returns the cell row by row, so
  // pixel (i, j) is at j * s + i. Everything created here is released again.
  HBITMAP strip = LoadBitmapW(StartupArgs.instance, MAKEINTRESOURCEW(id));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  std::vector<uint32_t> px;
  for (int j = 0; j < s; ++j)
    for (int i = 0; i < s; ++i) px.push_back(Px(GetPixel(dc, x + i, j)));
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(strip);
  return px;
}

// Expected values follow from the index and the 26-pixel bar: sourceX is index * smallIcon, as in
// 9 * 16 = 144, and the offset on both axes is (26 - smallIcon) / 2, giving 5 for 16-pixel icons
// and 2 for 22-pixel ones.
struct IconCase {
  int smallIcon;
  int index, x, y;
  UINT strip;
  int sourceX;
  int destX, destY;
};

TEST_F(TextTest, StripIconCentredInTheBarCell) {
  const IconCase cases[] = {
      {16, 9, 100, 0, IDB_STRIP16, 144, 105, 5},
      {22, 11, 100, 0, IDB_STRIP22, 242, 102, 2},
      {16, 0, 0, 30, IDB_STRIP16, 0, 5, 35},
  };
  for (const IconCase& c : cases) {
    SCOPED_TRACE("small icons of " + std::to_string(c.smallIcon) + ", icon " +
                 std::to_string(c.index));
    // The icon size is part of the boot configuration, so every case needs a fresh phone.
    Boot("qvga", c.smallIcon);
    const int W = 160, H = 60;
    std::vector<uint32_t> drawn, cell;
    std::vector<int> before, after;
    RunOnPhone([&] {
      // Fixes the cell size that destX and destY were worked out for, whatever the profile would
      // give.
      ScreenMetrics.barHeight = 26;
      HDC screen = GetDC(nullptr);
      DrawSurface s;
      CreateDrawSurface(screen, W, H, &s);
      Fill(&s, kBackground);
      cell = StripCell(c.strip, c.sourceX, c.smallIcon);
      // Counted directly around the draw: the surface and the screen DC exist in both counts, and
      // StripCell has already freed its own objects.
      before = GdiCounts();
      DrawStripIcon(&s, c.index, c.x, c.y);
      after = GdiCounts();
      drawn = SurfacePixels(&s);
      DeleteDrawSurface(&s);
      ReleaseDC(nullptr, screen);
    });
    EXPECT_EQ(before, after) << "the strip is deleted after the draw";
    int n = c.smallIcon, opaque = 0, mismatches = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int i = x - c.destX, j = y - c.destY;
        uint32_t expected = Px(kBackground);
        // Magenta cell pixels count as transparent, so the background is expected to show through
        // there.
        if (i >= 0 && j >= 0 && i < n && j < n && cell[j * n + i] != 0xFF00FF) {
          expected = cell[j * n + i];
          ++opaque;
        }
        mismatches += drawn[y * W + x] != expected;
      }
    // Guards against a blank cell, which would match an untouched background. At least a quarter
    // must be visible: more than 64 pixels at size 16, or 121 at size 22.
    EXPECT_GT(opaque, n * n / 4) << "the icon is drawn";
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace drawtest
