// Text: DrawTextW placement and wrapping, measuring, prefixes, control
// characters, quality, background, and a golden image of a few strings.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gdi_fixture.h"

namespace {

const COLORREF kInk = RGB(0, 0, 0), kPaper = RGB(255, 255, 255);

struct Box {
  int l = 0, t = 0, r = 0, b = 0;  // r, b exclusive; empty when r == l
  bool Empty() const { return r <= l; }
};

// Bounding box of everything that is not paper.
Box InkOf(const Canvas& c, COLORREF paper = kPaper) {
  // Starts inside out, with the left and top at the far edges and the right and bottom at 0, so
  // the first inked pixel sets all four. A single pixel at (3, 2) gives {3, 2, 4, 3}.
  Box box{c.width, c.height, 0, 0};
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.At(x, y) != paper) {
        box.l = std::min(box.l, x);
        box.t = std::min(box.t, y);
        box.r = std::max(box.r, x + 1);
        box.b = std::max(box.b, y + 1);
      }
  // Any inked pixel makes r at least 1, so 0 means that nothing was drawn. The inside-out start
  // values must not reach the caller.
  if (box.r == 0) return Box{};
  return box;
}

// Gives each test a 120 x 48 paper canvas with black, transparent text in the DC's initial font.
// Most tests compare Width, which measures, with Draw, which renders and returns the bounding box
// of the ink, so they need no fixed glyph sizes.
class TextTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    canvas = std::make_unique<Canvas>(120, 48, kPaper);
    SetBkMode(canvas->dc, TRANSPARENT);
    SetTextColor(canvas->dc, kInk);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas->dc, &tm);
    lineHeight = tm.tmHeight;
  }
  void TearDown() override {
    // Released before the base class tears down; left to the destructor, the canvas would outlive
    // GdiTest::TearDown.
    canvas.reset();
    GdiTest::TearDown();
  }
  // Measures with the font selected at the time and takes every character literally, so an '&'
  // counts here although DrawTextW may treat it as a prefix.
  int Width(const char16_t* s) {
    SIZE sz{};
    GetTextExtentPoint32W(canvas->dc, s, static_cast<int>(std::char_traits<char16_t>::length(s)),
                          &sz);
    return sz.cx;
  }
  // Draws into a fresh canvas and returns where the ink landed.
  Box Draw(const char16_t* s, RECT r, UINT format, int* height = nullptr) {
    // Ink from an earlier call would otherwise be counted in the box. The rectangle is taken by
    // value, so the caller's copy stays as it was.
    canvas->Fill(kPaper);
    int h = DrawTextW(canvas->dc, s, -1, &r, format);
    if (height) *height = h;
    return InkOf(*canvas);
  }
  std::unique_ptr<Canvas> canvas;
  // Belongs to the font selected during SetUp; a test that selects another font has to measure
  // again.
  int lineHeight = 0;
};

TEST_F(TextTest, SystemFontMetrics) {
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas->dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // A 12-pixel em: the cell is a little taller.
  EXPECT_GE(tm.tmHeight, 13);
  EXPECT_LE(tm.tmHeight, 16);
  // Internal leading is the cell height less the em, so this pins the em at exactly 12 pixels.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 12);
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas->dc, u"Start", 5, &sz));
  EXPECT_EQ(sz.cy, tm.tmHeight);
  EXPECT_GT(sz.cx, 20);
  EXPECT_LT(sz.cx, 40);
}

// The flag combinations the program uses: the ink of each lands where its
// alignment puts a block of the measured size.
struct PlacementCase {
  UINT format;
  const char16_t* text;
  // Lines after both explicit breaks and wrapping within the 100-pixel box.
  int lines;
};

class Placement : public TextTest, public ::testing::WithParamInterface<PlacementCase> {};

// Three passes over the same text: DT_CALCRECT for the block size, a top-left drawing as
// reference, then the real format. Comparing the two drawings cancels the blank space around the
// glyphs, so the ink must move by exactly the offset that the alignment gives the block.
TEST_P(Placement, InkLandsInTheAlignedBlock) {
  const PlacementCase& c = GetParam();
  const RECT box{10, 4, 110, 44};  // 100 x 40
  const int W = 100, H = 40;
  RECT calc = box;
  // DT_CALCRECT draws nothing and only adjusts the rectangle, hence the copy of box.
  int calcHeight = DrawTextW(canvas->dc, c.text, -1, &calc, c.format | DT_CALCRECT);
  EXPECT_EQ(calcHeight, c.lines * lineHeight);
  EXPECT_EQ(calc.left, box.left);
  EXPECT_EQ(calc.top, box.top);
  EXPECT_EQ(calc.bottom, box.top + c.lines * lineHeight);
  const int blockWidth = calc.right - calc.left;
  EXPECT_GT(blockWidth, 0);
  EXPECT_LE(blockWidth, W);

  // Reference: the same text at the top left.
  int topHeight = 0;
  // Only the flags that change the line breaks or the characters are kept, so the reference holds
  // the same lines without any alignment.
  Box ref = Draw(c.text, box, (c.format & (DT_WORDBREAK | DT_NOPREFIX)), &topHeight);
  ASSERT_FALSE(ref.Empty());
  EXPECT_EQ(topHeight, c.lines * lineHeight);
  EXPECT_GE(ref.t, box.top);
  // (An antialiased descender may reach one row below the cell.)
  EXPECT_LE(ref.b, box.top + c.lines * lineHeight + 1);
  EXPECT_GE(ref.l, box.left);
  // Allows for the small gap that a glyph may have on its left side.
  EXPECT_LE(ref.l, box.left + 2);

  int height = 0;
  Box ink = Draw(c.text, box, c.format, &height);
  EXPECT_EQ(height, c.lines * lineHeight);
  // With a line height of 14, one line moves down 26 pixels for DT_BOTTOM and 13 for DT_VCENTER.
  // The halves are cut to whole pixels, so the drawing code has to round the same way.
  int dy = 0;
  if (c.format & DT_BOTTOM)
    dy = H - c.lines * lineHeight;
  else if (c.format & DT_VCENTER)
    dy = (H - c.lines * lineHeight) / 2;
  EXPECT_EQ(ink.t - ref.t, dy);
  EXPECT_EQ(ink.b - ref.b, dy);
  // Each line of a longer text is aligned by its own width, so no single horizontal offset would
  // describe the whole ink box.
  if (c.lines == 1) {
    int dx = 0;
    if (c.format & DT_CENTER)
      dx = (W - blockWidth) / 2;
    else if (c.format & DT_RIGHT)
      dx = W - blockWidth;
    EXPECT_EQ(ink.l - ref.l, dx);
    EXPECT_EQ(ink.r - ref.r, dx);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Placement,
    ::testing::Values(PlacementCase{2052, u"Start", 1},           // NOPREFIX VCENTER
                      PlacementCase{2053, u"Start", 1},           // + CENTER
                      PlacementCase{2054, u"12:34 PM", 1},        // + RIGHT
                      PlacementCase{2057, u"Contacts", 1},        // NOPREFIX BOTTOM CENTER
                      PlacementCase{2064, u"Open the Start menu", 2},  // NOPREFIX WORDBREAK
                      // Several lines are placed as one block, also without DT_SINGLELINE.
                      PlacementCase{0x804, u"Battery\nSignal", 2},
                      PlacementCase{0x805, u"Line one\r\nLine two", 2},
                      PlacementCase{DT_BOTTOM | DT_NOPREFIX, u"a\nb\nc", 3},
                      PlacementCase{DT_VCENTER | DT_SINGLELINE | DT_RIGHT, u"x", 1}));

// The expected line count is worked out here from single word widths, so the test does not depend
// on the font's exact measures.
TEST_F(TextTest, WordBreakWrapsAtSpacesAndKeepsLongWordsWhole) {
  const char16_t* text = u"Open the Start menu now";
  RECT r{0, 0, 60, 100};
  int h = DrawTextW(canvas->dc, text, -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h % lineHeight, 0);
  int lines = h / lineHeight;
  EXPECT_GE(lines, 2);
  EXPECT_LE(r.right, 60);
  // Greedy: no line could have taken the next word.
  const int space = Width(u" ");
  const char16_t* words[] = {u"Open", u"the", u"Start", u"menu", u"now"};
  // lineWidth 0 means that no word has been placed yet. A following word costs a space plus its
  // own width, and a line of exactly 60 still fits.
  int expectLines = 1, lineWidth = 0;
  for (const char16_t* w : words) {
    int ww = Width(w);
    if (lineWidth == 0) {
      lineWidth = ww;
    } else if (lineWidth + space + ww <= 60) {
      lineWidth += space + ww;
    } else {
      ++expectLines;
      lineWidth = ww;
    }
  }
  EXPECT_EQ(lines, expectLines);

  // A word wider than the box stays whole on its line and is clipped.
  RECT narrow{0, 0, 30, 48};
  RECT calc = narrow;
  EXPECT_EQ(DrawTextW(canvas->dc, u"Supercalifragilistic go", -1, &calc,
                      DT_WORDBREAK | DT_CALCRECT),
            2 * lineHeight);
  // The calculated rectangle grows past the 30 pixels given, because the word is not split.
  // Drawing into the same 30 pixels clips it instead.
  EXPECT_EQ(calc.right, Width(u"Supercalifragilistic"));
  Box ink = Draw(u"Supercalifragilistic go", narrow, DT_WORDBREAK);
  EXPECT_LE(ink.r, 30);
  EXPECT_GT(ink.b, lineHeight);  // "go" on the second line
}

TEST_F(TextTest, ClippedToTheRectangleUnlessNoClip) {
  // Smaller than one line of text in both directions, so clipping has to act on the right and at
  // the bottom.
  RECT r{0, 0, 12, 8};
  Box ink = Draw(u"Wide text", r, 0);
  EXPECT_LE(ink.r, 12);
  EXPECT_LE(ink.b, 8);
  Box free = Draw(u"Wide text", r, DT_NOCLIP);
  EXPECT_GT(free.r, 12);
  EXPECT_GT(free.b, 8);
}

TEST_F(TextTest, LineBreaksAndControlCharacters) {
  RECT r{0, 0, 120, 48};
  // DT_CALCRECT overwrites its rectangle, so c is set back to r before each measurement.
  RECT c = r;
  EXPECT_EQ(DrawTextW(canvas->dc, u"a\nb", -1, &c, DT_CALCRECT), 2 * lineHeight);
  c = r;
  EXPECT_EQ(DrawTextW(canvas->dc, u"a\r\nb", -1, &c, DT_CALCRECT), 2 * lineHeight);
  c = r;
  // With DT_SINGLELINE the newline no longer breaks the line.
  EXPECT_EQ(DrawTextW(canvas->dc, u"a\nb", -1, &c, DT_CALCRECT | DT_SINGLELINE), lineHeight);
  // A tab or a lone CR takes no room and shows nothing.
  EXPECT_EQ(Width(u"a\tb"), Width(u"ab"));
  EXPECT_EQ(Width(u"a\rb"), Width(u"ab"));
  Box tab = Draw(u"a\tb", r, 0);
  Box plain = Draw(u"ab", r, 0);
  EXPECT_EQ(tab.l, plain.l);
  EXPECT_EQ(tab.r, plain.r);
  // A count stops the text; -1 reads to the terminator.
  c = r;
  DrawTextW(canvas->dc, u"abcdef", 3, &c, DT_CALCRECT);
  EXPECT_EQ(c.right, Width(u"abc"));
  c = r;
  // Empty text has no lines, so the height is 0 and not one line.
  EXPECT_EQ(DrawTextW(canvas->dc, u"", -1, &c, DT_CALCRECT), 0);
}

TEST_F(TextTest, EndEllipsisShortensWhatDoesNotFit) {
  RECT r{0, 0, 50, 20};
  RECT c = r;
  DrawTextW(canvas->dc, u"Calendar appointments", -1, &c,
            DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  EXPECT_LE(c.right, 50);
  // The longest start of the text that fits with the dots.
  std::u16string full = u"Calendar appointments";
  // Counts how many characters fit in 50 pixels together with the dots. Each step tries one more
  // character and stops at the first that is too wide.
  size_t keep = 0;
  while (keep < full.size() && Width((full.substr(0, keep + 1) + u"...").c_str()) <= 50) ++keep;
  EXPECT_EQ(c.right, Width((full.substr(0, keep) + u"...").c_str()));
  c = r;
  // Text that already fits gets no dots and keeps its plain width.
  DrawTextW(canvas->dc, u"Fits", -1, &c, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(c.right, Width(u"Fits"));
}

TEST_F(TextTest, PrefixUnderlinesTheMarkedCharacter) {
  RECT r{0, 0, 120, 48};
  RECT c = r;
  DrawTextW(canvas->dc, u"&File", -1, &c, DT_CALCRECT);
  // The marker takes no room; with DT_NOPREFIX it is an ordinary character, and a doubled one
  // shows as a single '&'.
  EXPECT_EQ(c.right, Width(u"File"));
  c = r;
  DrawTextW(canvas->dc, u"&File", -1, &c, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(c.right, Width(u"&File"));
  c = r;
  DrawTextW(canvas->dc, u"A&&B", -1, &c, DT_CALCRECT);
  EXPECT_EQ(c.right, Width(u"A&B"));

  Box marked = Draw(u"&File", r, 0);
  Box plain = Draw(u"File", r, 0);
  // The underline goes below the baseline, under "F" only.
  EXPECT_GT(marked.b, plain.b);
  TEXTMETRICW tm{};
  GetTextMetricsW(canvas->dc, &tm);
  // The canvas holds the unmarked text by now, so the marked one is drawn again before its pixels
  // are read.
  Draw(u"&File", r, 0);
  // The bottom of the box is exclusive, so the last inked row is one above it.
  int underlineRow = marked.b - 1;
  EXPECT_GT(underlineRow, tm.tmAscent - 1);
  int inkOnRow = 0;
  for (int x = 0; x < 120; ++x)
    if (canvas->At(x, underlineRow) != kPaper) ++inkOnRow;
  // No letter of "File" reaches this row, so its ink is the underline alone, exactly as long as
  // the advance of "F".
  EXPECT_EQ(inkOnRow, Width(u"F"));
}

// The background covers only the text cell, not the rectangle passed in. The corners just inside
// the cell are blue, and the first pixel to the right of it and the first below it are still
// paper.
TEST_F(TextTest, OpaqueBackgroundFillsTheCell) {
  SetBkMode(canvas->dc, OPAQUE);
  SetBkColor(canvas->dc, RGB(0, 0, 255));
  RECT r{5, 5, 120, 48};
  DrawTextW(canvas->dc, u"Hi", -1, &r, DT_NOPREFIX);
  EXPECT_EQ(canvas->At(5, 5), RGB(0, 0, 255));  // the cell's corner
  EXPECT_EQ(canvas->At(5 + Width(u"Hi") - 1, 5 + lineHeight - 1), RGB(0, 0, 255));
  EXPECT_EQ(canvas->At(5 + Width(u"Hi"), 5), kPaper);
  EXPECT_EQ(canvas->At(5, 5 + lineHeight), kPaper);
}

TEST_F(TextTest, QualityDecidesAntialiasing) {
  // Returns the number of blended pixels and the width of the text. Any colour that is neither ink
  // nor paper can only come from smoothed edges.
  auto colours = [&](BYTE quality, LONG weight) {
    LOGFONTW lf{};
    lf.lfHeight = -14;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(canvas->dc, f);
    canvas->Fill(kPaper);
    RECT r{0, 0, 120, 48};
    DrawTextW(canvas->dc, u"Agenda 12", -1, &r, 0);
    int grey = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 120; ++x) {
        COLORREF c = canvas->At(x, y);
        if (c != kInk && c != kPaper) ++grey;
      }
    SIZE sz{};
    GetTextExtentPoint32W(canvas->dc, u"Agenda 12", 9, &sz);
    // The font must be out of the DC before it is deleted.
    SelectObject(canvas->dc, old);
    DeleteObject(f);
    return std::make_pair(grey, static_cast<int>(sz.cx));
  };
  EXPECT_EQ(colours(NONANTIALIASED_QUALITY, FW_NORMAL).first, 0);
  EXPECT_EQ(colours(NONANTIALIASED_QUALITY, FW_BOLD).first, 0);
  EXPECT_GT(colours(ANTIALIASED_QUALITY, FW_NORMAL).first, 0);
  EXPECT_GT(colours(CLEARTYPE_QUALITY, FW_NORMAL).first, 0);
  EXPECT_GT(colours(DEFAULT_QUALITY, FW_NORMAL).first, 0);
  // Weight 600 and up is the bold face, which is wider.
  EXPECT_GT(colours(CLEARTYPE_QUALITY, FW_SEMIBOLD).second,
            colours(CLEARTYPE_QUALITY, FW_MEDIUM).second);
}

// A height of -20 asks for an em of 20, with the leading on top of it. A height of 20 asks for the
// whole cell including the leading, so its glyphs and its cell come out smaller. The cell may miss
// the request by one pixel.
TEST_F(TextTest, HeightsNegativeIsTheEmPositiveTheCell) {
  auto metrics = [&](LONG height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(canvas->dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas->dc, &tm);
    SelectObject(canvas->dc, old);
    DeleteObject(f);
    return tm;
  };
  TEXTMETRICW em = metrics(-20);
  EXPECT_EQ(em.tmHeight - em.tmInternalLeading, 20);
  TEXTMETRICW cell = metrics(20);
  EXPECT_NEAR(cell.tmHeight, 20, 1);
  EXPECT_LT(cell.tmHeight, em.tmHeight);
}

TEST_F(TextTest, ExtentExReportsFitAndPartialExtents) {
  const char16_t* s = u"Calendar";
  // Entry i receives the width of the first i + 1 characters, so dx[2] belongs to "Cal" and dx[7]
  // to the whole word.
  int dx[8] = {};
  int fit = -1;
  SIZE sz{};
  int third = Width(u"Cal");
  ASSERT_TRUE(GetTextExtentExPointW(canvas->dc, s, 8, third, &fit, dx, &sz));
  EXPECT_EQ(fit, 3);
  EXPECT_EQ(dx[2], third);
  EXPECT_EQ(dx[7], sz.cx);
  EXPECT_EQ(sz.cx, Width(s));
  for (int i = 1; i < 8; ++i) EXPECT_GT(dx[i], dx[i - 1]);
  // One pixel less than "Cal" needs leaves room for two characters. The partial widths and the
  // size are optional.
  ASSERT_TRUE(GetTextExtentExPointW(canvas->dc, s, 8, third - 1, &fit, nullptr, nullptr));
  EXPECT_EQ(fit, 2);
}

TEST_F(TextTest, ExtTextOutOpaqueAndClipped) {
  SetBkColor(canvas->dc, RGB(0, 255, 0));
  // The text starts at (0, 0), outside this rectangle, and is wider than it. The green fill counts
  // as ink too, so the box found below must equal the rectangle exactly.
  RECT r{2, 2, 20, 10};
  ASSERT_TRUE(ExtTextOutW(canvas->dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, u"Wide words", 10,
                          nullptr));
  EXPECT_EQ(canvas->At(2, 2), RGB(0, 255, 0));
  // The text is wider than the rectangle; nothing lands outside it.
  Box ink = InkOf(*canvas);
  EXPECT_EQ(ink.l, 2);
  EXPECT_EQ(ink.t, 2);
  EXPECT_EQ(ink.r, 20);
  EXPECT_EQ(ink.b, 10);
  // An empty string with no rectangle draws nothing but still succeeds.
  ASSERT_TRUE(ExtTextOutW(canvas->dc, 0, 0, 0, nullptr, nullptr, 0, nullptr));
}

// ---------------------------------------------------------------- golden image

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string; no error is raised.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Draws straight to the screen, which is what the PNG is saved from or compared with. Changing any
// text, colour, font or position here means the golden image has to be made again.
void DrawGoldenScene() {
  HDC dc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  gdi::FillScreen(RGB(255, 255, 255));
  // A caption bar: gradient, bold white title, the time on the right.
  TRIVERTEX v[2] = {};
  // TRIVERTEX channels are 16 bits wide with the usual 8-bit value in the high byte: 0x4E00 is 78
  // and 0x9800 is 152. The position stays (0, 0) from the initialiser.
  v[0].Red = 0x0000; v[0].Green = 0x4E00; v[0].Blue = 0x9800;
  v[1].x = 240; v[1].y = 20;
  v[1].Red = 0x4200; v[1].Green = 0x8E00; v[1].Blue = 0xDE00;
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
  SetBkMode(dc, TRANSPARENT);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  lf.lfQuality = CLEARTYPE_QUALITY;
  HFONT bold = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, bold);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT cap{4, 0, 236, 20};
  DrawTextW(dc, u"Halyard", -1, &cap, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  DrawTextW(dc, u"12:34 PM", -1, &cap, DT_VCENTER | DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  // The system font, a mnemonic, centred and wrapped text.
  SetTextColor(dc, RGB(0, 0, 0));
  RECT line{4, 24, 236, 40};
  // A hex escape runs until the first character that is not a hex digit, so the letter after it
  // must not be a to f. Format 0 keeps prefix handling on, which underlines the "O".
  DrawTextW(dc, u"&Options  \x00C9t\x00E9  Agenda 1/2/2004", -1, &line, 0);
  RECT mid{4, 40, 236, 56};
  SetTextColor(dc, RGB(0, 78, 152));
  DrawTextW(dc, u"Centred in blue", -1, &mid, DT_CENTER | DT_NOPREFIX);
  // lf is reused, so whatever is not set again carries over to the next font. Fonts already
  // created keep their own settings.
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  lf.lfHeight = -11;
  HFONT crisp = CreateFontIndirectW(&lf);
  old = SelectObject(dc, crisp);
  SetTextColor(dc, RGB(128, 0, 0));
  RECT wrap{4, 58, 120, 100};
  DrawTextW(dc, u"Crisp text without antialiasing wraps here", -1, &wrap,
            DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  lf.lfHeight = 18;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfItalic = TRUE;
  HFONT italic = CreateFontIndirectW(&lf);
  old = SelectObject(dc, italic);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 192));
  SetTextColor(dc, RGB(0, 96, 0));
  RECT right{120, 60, 236, 100};
  // The opaque background shows behind the word only, at the lower right of the rectangle.
  DrawTextW(dc, u"Italic", -1, &right, DT_RIGHT | DT_BOTTOM | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(bold);
  DeleteObject(crisp);
  DeleteObject(italic);
  DeleteDC(dc);
}

// Stands outside the fixture because it needs its own screen height, set before the kernel and the
// screen start. It therefore also has to shut down and restore the configuration itself.
TEST(GdiGolden, TextMatchesTheGoldenImage) {
  kern::Config() = kern::DeviceConfig{};
  kern::Config().screenHeight = 100;
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  DrawGoldenScene();
  const std::string dir = std::string(HALYARD_SOURCE_DIR) + "/tests/golden/";
  const std::string png = dir + "gdi_text.png", txt = dir + "gdi_text.txt";
  const std::string fingerprint = gdi::FontFingerprint();
  const char* update = std::getenv("HALYARD_UPDATE_GOLDEN");
  std::string error, detail;
  // Only the exact value "1" rewrites the image; the fingerprint of the fonts is stored beside it
  // so that later runs know what it was made with.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(gdi::SavePng(png, &error)) << error;
    std::ofstream(txt) << fingerprint << "\n";
  } else {
    std::string recorded = ReadFile(txt);
    // Line endings are stripped, so a file with CRLF still matches the fingerprint.
    while (!recorded.empty() && (recorded.back() == '\n' || recorded.back() == '\r'))
      recorded.pop_back();
    // Other fonts give other pixels, so a different or absent record skips the comparison instead
    // of failing it. GTEST_SKIP returns at once, which is why the clean-up is repeated before it.
    if (recorded != fingerprint) {
      kern::Shutdown();
      kern::Config() = kern::DeviceConfig{};
      GTEST_SKIP() << "not comparable: the golden image was made with \"" << recorded
                   << "\", this build has \"" << fingerprint << "\"";
    }
    EXPECT_TRUE(gdi::ComparePng(png, &detail)) << detail;
  }
  kern::Shutdown();
  // The configuration is shared by the whole process, so the 100-pixel screen must not leak into
  // later tests.
  kern::Config() = kern::DeviceConfig{};
}

}  // namespace
