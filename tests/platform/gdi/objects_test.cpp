// DCs and objects: what a DC starts with, selection, deletion rules, object
// records, device caps, icons, and the accounting a process end clears.
#include "gdi_fixture.h"

namespace {

// A memory DC is usable from creation: each slot is already filled, with a 1 x 1 bitmap as its
// surface. A test that wants real pixels must therefore select a bitmap of its own first, as
// Canvas does.
TEST_F(GdiTest, NewDCHoldsTheStockObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm),
            static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_TRUE(DeleteDC(dc));
  // The second delete must fail and leave an error code behind. GetLastError is read straight
  // afterwards, before another call can change it.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// SelectObject picks the slot from the object's kind and returns what that slot held, so each
// expectation also proves that the earlier selections of other kinds left this slot alone.
TEST_F(GdiTest, SelectObjectReturnsThePreviousObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH a = CreateSolidBrush(RGB(1, 2, 3)), b = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(dc, a), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, b), a);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(9, 9, 9));
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  LOGFONTW lf{};
  lf.lfHeight = -20;
  HFONT font = CreateFontIndirectW(&lf);
  EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 4);
  // Kept because it is needed twice: to free bmp from dc, and later to free it from the second DC
  // before the deletions.
  HGDIOBJ stockBitmap = SelectObject(dc, bmp);
  EXPECT_NE(stockBitmap, nullptr);
  // A bitmap lives in one DC at a time, and never in a screen DC.
  HDC other = CreateCompatibleDC(nullptr);
  // bmp is still in dc here, so the second memory DC is refused. The screen DC is refused for its
  // kind.
  EXPECT_EQ(SelectObject(other, bmp), nullptr);
  EXPECT_EQ(SelectObject(screen, bmp), nullptr);
  // Getting bmp back as the previous object proves that the two refused calls did not disturb dc.
  // Once it is out, the other DC may take it.
  EXPECT_EQ(SelectObject(dc, stockBitmap), bmp);
  EXPECT_NE(SelectObject(other, bmp), nullptr);
  // A null handle selects nothing and returns null, the same value as a refusal.
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
  // Both DCs now hold the stock bitmap, so the rule of one DC at a time does not bind it. Without
  // this line bmp would still be selected and its deletion below would fail.
  SelectObject(other, stockBitmap);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // Each deletion succeeds only because the object is out of every DC by now: a was displaced by
  // b, and the others by the stock objects put back above.
  for (HGDIOBJ o : std::initializer_list<HGDIOBJ>{a, b, pen, font, bmp}) EXPECT_TRUE(DeleteObject(o));
  DeleteDC(other);
  DeleteDC(dc);
  DeleteDC(screen);
}

TEST_F(GdiTest, ASelectedObjectIsNotDeleted) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(7, 7, 7));
  HGDIOBJ old = SelectObject(dc, brush);
  // The refusal must have no side effect: the record read next still has its full size and colour,
  // and the same call succeeds once the old brush is back in the DC.
  EXPECT_FALSE(DeleteObject(brush));
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));  // still there
  EXPECT_EQ(lb.lbColor, RGB(7, 7, 7));
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), 0);  // gone, and its handle stays dead
  EXPECT_FALSE(DeleteObject(brush));
  // Deleting the DC releases what it held.
  HBRUSH held = CreateSolidBrush(RGB(8, 8, 8));
  SelectObject(dc, held);
  // The DC goes while the brush is still selected. If it kept its hold on the brush, the deletion
  // that follows would be refused as above.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(held));
}

TEST_F(GdiTest, StockObjectsAndSystemBrushesSurviveDeletion) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but does nothing. The fills below use the same handles
  // afterwards to show that both brushes still paint.
  EXPECT_TRUE(DeleteObject(white));
  HBRUSH sys = GetSysColorBrush(COLOR_WINDOW);
  EXPECT_TRUE(DeleteObject(sys));
  // One pixel for each brush: the left for the stock brush, the right for the system one. Black is
  // the start colour, so the white fill is visible.
  Canvas c(2, 1, RGB(0, 0, 0));
  RECT r{0, 0, 1, 1};
  EXPECT_TRUE(FillRect(c.dc, &r, static_cast<HBRUSH>(white)));
  EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
  RECT r2{1, 0, 2, 1};
  EXPECT_TRUE(FillRect(c.dc, &r2, sys));
  EXPECT_EQ(c.At(1, 0), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetStockObject(NULL_BRUSH), GetStockObject(HOLLOW_BRUSH));
  // An index that names no stock object gives null, not some default object.
  EXPECT_EQ(GetStockObject(99), nullptr);
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT})
    EXPECT_NE(GetStockObject(i), nullptr) << i;
}

TEST_F(GdiTest, ObjectRecords) {
  // The lower-case spelling must open the same device as the upper-case one used in the other
  // tests.
  HDC screen = CreateDCW(TEXT("display"), nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  HBITMAP bmp = CreateCompatibleBitmap(screen, 7, 3);
  BITMAP bm{};
  // With no buffer the call returns the size that the record needs. A buffer that is too short
  // returns 0 further down, not a partial record.
  EXPECT_EQ(GetObjectW(bmp, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmPlanes, 1);
  // 7 pixels of 4 bytes each make 28 bytes a row, with no padding needed.
  EXPECT_EQ(bm.bmWidthBytes, 28);
  // A compatible bitmap does not expose its memory. A DIB section does, and reports its pointer in
  // this field.
  EXPECT_EQ(bm.bmBits, nullptr);
  EXPECT_EQ(GetObjectW(bmp, 4, &bm), 0);  // too small
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
  // The width of a pen is kept in the x half of a POINT.
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  LOGFONTW in{};
  in.lfHeight = -15;
  in.lfWeight = FW_BOLD;
  in.lfQuality = CLEARTYPE_QUALITY;
  const char16_t face[] = u"Tahoma";
  // The end of the array lies past the terminating zero, so the copy includes it and the name read
  // back ends after "Tahoma".
  std::copy(std::begin(face), std::end(face), in.lfFaceName);
  HFONT font = CreateFontIndirectW(&in);
  LOGFONTW out{};
  ASSERT_EQ(GetObjectW(font, sizeof out, &out), static_cast<int>(sizeof out));
  EXPECT_EQ(out.lfHeight, -15);
  EXPECT_EQ(out.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(out.lfFaceName), u"Tahoma");
  EXPECT_EQ(CreateDCW(TEXT("PRINTER"), nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(0x4444)), 0u);
  DeleteObject(bmp);
  DeleteObject(pen);
  DeleteObject(font);
  DeleteDC(screen);
}

TEST_F(GdiTest, DeviceCapsFollowTheConfiguration) {
  HDC dc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  // 240 x 320 at 96 dpi comes from the default DeviceConfig that SetUp installs before the boot.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 240);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 320);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
  DeleteDC(dc);
  kern::Config().screenWidth = 176;
  kern::Config().screenHeight = 220;
  kern::Config().dpi = 131;
  // The screen is set up again so that it takes the new size, and the DC is opened after that.
  // TearDown resets the configuration, so later tests see the defaults again.
  gdi::InitScreen();
  dc = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 176);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 220);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 131);
  EXPECT_EQ(gdi::ScreenWidth(), 176);
  EXPECT_EQ(gdi::ScreenHeight(), 220);
  DeleteDC(dc);
}

TEST_F(GdiTest, HandlesOfAnEarlierBootStayDead) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  HGDIOBJ stock = GetStockObject(BLACK_BRUSH);
  // A second boot inside the test, with both handles still held. TearDown then shuts down this
  // boot, so the calls stay paired.
  kern::Shutdown();
  kern::Init(kern::ClockMode::Virtual);
  gdi::InitScreen();
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), 0);
  // Stock objects get new handles at each boot too, so a handle from GetStockObject must not be
  // cached across a restart. The new one works at once.
  EXPECT_NE(GetStockObject(BLACK_BRUSH), stock);
  EXPECT_EQ(GetObjectW(GetStockObject(BLACK_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
}

// ---------------------------------------------------------------- icons

TEST_F(GdiTest, IconsDrawWithTheirMaskAtAnySize) {
  // 2 x 2: red, transparent / green, blue.
  const uint32_t px[4] = {0xFF0000, 0x123456, 0x00FF00, 0x0000FF};
  // 1 marks a transparent pixel and 0 an opaque one, row by row from the top. The colour stored
  // under the 1 is distinctive, so that it shows up if the mask is ignored.
  const uint8_t mask[4] = {0, 1, 0, 0};
  HICON icon = gdi::NewIcon(2, 2, px, mask, 0, reinterpret_cast<HINSTANCE>(0x10), 7);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdi::IconResourceId(icon), 7);
  const COLORREF R = RGB(255, 0, 0), Gr = RGB(0, 255, 0), B = RGB(0, 0, 255);
  std::vector<std::pair<COLORREF, char>> legend{
      {R, 'R'}, {Gr, 'G'}, {B, 'B'}, {RGB(255, 255, 255), '.'}, {RGB(0x12, 0x34, 0x56), 'x'},
      {RGB(0, 0, 0), '#'}};
  Canvas c(4, 4);
  ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));  // its own size
  EXPECT_EQ(c.Art(legend), "R...|GB..|....|....");
  c.Fill(RGB(255, 255, 255));
  ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.Art(legend), "RR..|RR..|GGBB|GGBB");
  c.Fill(RGB(255, 255, 255));
  ASSERT_TRUE(DrawIconEx(c.dc, 1, 1, icon, 2, 2, 0, nullptr, DI_IMAGE));
  // DI_IMAGE alone ignores the mask, so the hidden colour appears as 'x' at (2, 1).
  EXPECT_EQ(c.Art(legend), "....|.Rx.|.GB.|....");
  c.Fill(RGB(255, 255, 255));
  // At (-1, -1) only the icon's lower right pixel lands on the canvas. Its mask is 0, which
  // DI_MASK draws as black.
  ASSERT_TRUE(DrawIconEx(c.dc, -1, -1, icon, 2, 2, 0, nullptr, DI_MASK));
  EXPECT_EQ(c.Art(legend), "#...|....|....|....");
  c.Fill(RGB(255, 255, 255));
  ASSERT_TRUE(DrawIcon(c.dc, 2, 2, icon));
  EXPECT_EQ(c.Art(legend), "....|....|..R.|..GB");

  // The copy keeps the resource id and module but is an object of its own: it can still be
  // destroyed after the original is gone.
  HICON copy = gdi::CopyIconFor(icon, 0);
  EXPECT_EQ(gdi::IconResourceId(copy), 7);
  EXPECT_EQ(gdi::IconModule(copy), reinterpret_cast<HINSTANCE>(0x10));
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> m;
  ASSERT_TRUE(gdi::IconPixels(copy, &w, &h, &pixels, &m));
  EXPECT_EQ(pixels[2], 0x00FF00u);
  EXPECT_EQ(m[1], 1);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(gdi::IconPixels(icon, &w, &h, &pixels, &m));
  EXPECT_TRUE(DestroyIcon(copy));
}

TEST_F(GdiTest, IconInfoRoundTrip) {
  const uint32_t px[4] = {0xFF0000, 0, 0x00FF00, 0x0000FF};
  const uint8_t mask[4] = {0, 1, 0, 0};
  HICON icon = gdi::NewIcon(2, 2, px, mask, 0);
  ICONINFO info{};
  // GetIconInfo hands the caller two new bitmaps, which the test must delete itself along with
  // both icons.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  BITMAP bm{};
  GetObjectW(info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HICON again = CreateIconIndirect(&info);
  ASSERT_NE(again, nullptr);
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> m;
  int w = 0, h = 0;
  ASSERT_TRUE(gdi::IconPixels(again, &w, &h, &pixels, &m));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[3], 0x0000FFu);
  // The mask passes through a 1-bit bitmap and back, so this also checks that its bits keep their
  // sense and order.
  EXPECT_EQ(m, std::vector<uint8_t>({0, 1, 0, 0}));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(icon);
  DestroyIcon(again);
}

// ---------------------------------------------------------------- process end

HBRUSH g_leakedBrush;
HDC g_keeper;  // a DC of the host that the program selects its brush into
// Filled in the order of the kinds array in LeakyProgram: DC, bitmap, brush, pen, font.
int g_countsInside[5];

// Makes one of each kind and leaves them all behind, some selected.
int LeakyProgram(HINSTANCE, LPWSTR) {
  HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  SelectObject(mem, bmp);
  g_leakedBrush = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mem, g_leakedBrush);
  // A brush, unlike a bitmap, may be selected into several DCs at once. This one is now in a DC
  // that outlives the process.
  SelectObject(g_keeper, g_leakedBrush);
  CreatePen(PS_SOLID, 1, 0);
  LOGFONTW lf{};
  lf.lfHeight = -10;
  SelectObject(mem, CreateFontIndirectW(&lf));
  const uint32_t px[1] = {0};
  gdi::NewIcon(1, 1, px, nullptr, GetCurrentProcessId());
  DWORD pid = GetCurrentProcessId();
  const kern::Kind kinds[5] = {kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush,
                               kern::Kind::Pen, kern::Kind::Font};
  // The counts are taken while the program still runs, since they must all be 0 once it has ended.
  for (int i = 0; i < 5; ++i) g_countsInside[i] = kern::ObjectCount(pid, kinds[i]);
  return 0;
}

TEST_F(GdiTest, ProcessEndReleasesEveryObject) {
  g_keeper = CreateCompatibleDC(nullptr);
  // A surface of 32 bits, so that the colour painted at the end of the test can be read back
  // exactly.
  HBITMAP surface = CreateBitmap(1, 1, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(g_keeper, surface);
  kern::RegisterProgram(u"\\Windows\\leaky.exe", kern::ProgramSpec{LeakyProgram});
  DWORD pid = kern::StartProcess(u"\\Windows\\leaky.exe", u"");
  ASSERT_NE(pid, 0u);
  // Waiting for the brush as well as for the end of the process makes sure the program really ran,
  // with 1000 as the limit.
  kern::RunUntil([&] { return !kern::ProcessAlive(pid) && g_leakedBrush; }, 1000);
  ASSERT_FALSE(kern::ProcessAlive(pid));
  EXPECT_EQ(g_countsInside[0], 2);  // screen and memory DC
  // One of each: the stock objects and the default bitmaps of the DCs are not charged to the
  // process.
  EXPECT_EQ(g_countsInside[1], 1);
  EXPECT_EQ(g_countsInside[2], 1);
  EXPECT_EQ(g_countsInside[3], 1);
  EXPECT_EQ(g_countsInside[4], 1);
  for (kern::Kind k : {kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush, kern::Kind::Pen,
                       kern::Kind::Font, kern::Kind::Icon})
    EXPECT_EQ(kern::ObjectCount(pid, k), 0) << kern::KindName(k);
  EXPECT_EQ(GetObjectType(g_leakedBrush), 0u);
  EXPECT_EQ(SelectObject(g_keeper, g_leakedBrush), nullptr);
  // The host's DC lost the brush with its owner and paints with the stock one.
  EXPECT_EQ(GetCurrentObject(g_keeper, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // PATCOPY paints with the current brush, so white here, not red, proves that the fallback is
  // really used.
  EXPECT_TRUE(PatBlt(g_keeper, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(GetPixel(g_keeper, 0, 0), RGB(255, 255, 255));
  SelectObject(g_keeper, oldBitmap);
  DeleteObject(surface);
  DeleteDC(g_keeper);
}

}  // namespace
