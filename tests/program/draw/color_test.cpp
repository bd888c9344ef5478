// Colour mixing, gradients and blended copies.
#include <cstring>

#include "phone_fixture.h"

namespace drawtest {
namespace {

struct MixCase {
  unsigned grey;
  COLORREF colour;
  int weight;
  COLORREF expected;
};

TEST(MixColorTest, EdgeCases) {
  const MixCase cases[] = {
      // 255 keeps the colour whatever the grey.
      {0, 0x00123456, 255, 0x00123456},
      {255, 0x00123456, 255, 0x00123456},
      {0, 0x00FFFFFF, 255, 0x00FFFFFF},
      {255, 0x00000000, 255, 0x00000000},
      // 0 gives the grey alone.
      {255, 0x00123456, 0, 0x00FFFFFF},
      {0, 0x00123456, 0, 0x00000000},
      {0x80, 0x00123456, 0, 0x00808080},
      // Truncation: half of white from black is 126, not 127.
      {255, 0x00000000, 128, 0x007E7E7E},
      {0, 0x00FFFFFF, 128, 0x00808080},
      {255, 0x00808080, 100, 0x00CDCDCD},
      {255, 0x00000000, 1, 0x00FEFEFE},
      // Each channel on its own, in the 0x00BBGGRR layout.
      {0, 0x00FF8000, 128, 0x00804000},
      // Weights are clamped, only the low byte of grey counts.
      {0, 0x00123456, 300, 0x00123456},
      {255, 0x00123456, -5, 0x00FFFFFF},
      {static_cast<unsigned>(-1), 0x00000000, 128, 0x007E7E7E},
      {static_cast<unsigned>(-1), 0x00123456, 0, 0x00FFFFFF},
      {0x1FF, 0x00000000, 0, 0x00FFFFFF},
      {0x100, 0x00FFFFFF, 0, 0x00000000},
  };
  for (const MixCase& c : cases)
    EXPECT_EQ(MixColor(c.grey, c.colour, c.weight), c.expected)
        << std::hex << "MixColor(" << c.grey << ", " << c.colour << ", " << std::dec
        << c.weight << ")";
}

class ColorTest : public PhoneTest {
 protected:
  void SetUp() override { Boot("qvga"); }
};

void Fill(DrawSurface* s, COLORREF colour) {
  RECT r = {0, 0, s->width, s->height};
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(s->dc, &r, b);
  DeleteObject(b);
}

TEST_F(ColorTest, GradientChannelsAreScaledBy255) {
  // 255 * 255 = 0xFE01 reaches the pixels as 254 (0xFF00 or 0xFFFF would
  // give 255); 1, 2, 3 give 0, 1, 2.
  std::vector<uint32_t> white, low, horizontal, vertical;
  RunOnPhone([&] {
    HDC screen = GetDC(nullptr);
    DrawSurface s;
    ASSERT_TRUE(CreateDrawSurface(screen, 16, 8, &s));
    RECT r = {0, 0, 16, 8};
    EXPECT_TRUE(FillGradient(&s, &r, 0x00FFFFFF, 0x00FFFFFF, GRADIENT_FILL_RECT_H));
    white = SurfacePixels(&s);
    FillGradient(&s, &r, 0x00030201, 0x00030201, GRADIENT_FILL_RECT_V);
    low = SurfacePixels(&s);
    FillGradient(&s, &r, 0x00000000, 0x00FFFFFF, GRADIENT_FILL_RECT_H);
    horizontal = SurfacePixels(&s);
    FillGradient(&s, &r, 0x00000000, 0x00FFFFFF, GRADIENT_FILL_RECT_V);
    vertical = SurfacePixels(&s);
    DeleteDrawSurface(&s);
    ReleaseDC(nullptr, screen);
  });
  for (uint32_t p : white) ASSERT_EQ(p, 0xFEFEFEu);
  for (uint32_t p : low) ASSERT_EQ(p, 0x000102u);  // B,G,R,X: R 0, G 1, B 2
  // From black at the left edge (or the top) towards white.
  EXPECT_EQ(horizontal[0], 0u);
  EXPECT_EQ(horizontal[8 * 16 - 16], 0u);
  EXPECT_GT(horizontal[15] & 0xFF, 0xE0u);
  EXPECT_EQ(horizontal[15], horizontal[7 * 16 + 15]);
  EXPECT_EQ(vertical[15], 0u);
  EXPECT_GT(vertical[7 * 16] & 0xFF, 0xC0u);
  EXPECT_EQ(vertical[7 * 16], vertical[7 * 16 + 15]);
}

// What the entry point was last called with.
struct BlendCall {
  int calls = 0;
  int width, height, srcWidth, srcHeight;
  BLENDFUNCTION blend;
} g_call;

BOOL WINAPI FailingBlend(HDC, int, int, int width, int height, HDC, int, int, int srcWidth,
                         int srcHeight, BLENDFUNCTION blend) {
  g_call.calls++;
  g_call.width = width;
  g_call.height = height;
  g_call.srcWidth = srcWidth;
  g_call.srcHeight = srcHeight;
  g_call.blend = blend;
  return FALSE;
}

TEST_F(ColorTest, BlendBltBlendsWhereItCanAndCopiesOtherwise) {
  const COLORREF src = 0x00204080, dst = 0x00F0F0F0;
  struct Result {
    std::vector<uint32_t> pixels;
  } none, failing, blended, full, copy;
  g_call = BlendCall{};
  RunOnPhone([&] {
    HDC screen = GetDC(nullptr);
    DrawSurface a, b;
    CreateDrawSurface(screen, 8, 8, &a);
    CreateDrawSurface(screen, 8, 8, &b);
    Fill(&a, src);
    auto run = [&](AlphaBlendFunc proc, int alpha, Result* out) {
      Fill(&b, dst);
      AlphaBlendProc = proc;
      EXPECT_TRUE(BlendBlt(b.dc, 2, 2, 4, 4, a.dc, 1, 1, alpha));
      out->pixels = SurfacePixels(&b);
    };
    run(nullptr, 100, &none);
    run(FailingBlend, 100, &failing);
    run(AlphaBlend, 100, &blended);
    run(AlphaBlend, 0x1FF, &full);  // only the low 8 bits: 255
    // The reference: a plain opaque copy.
    Fill(&b, dst);
    BitBlt(b.dc, 2, 2, 4, 4, a.dc, 1, 1, SRCCOPY);
    copy.pixels = SurfacePixels(&b);
    AlphaBlendProc = nullptr;
    DeleteDrawSurface(&a);
    DeleteDrawSurface(&b);
    ReleaseDC(nullptr, screen);
  });
  EXPECT_EQ(none.pixels, copy.pixels);
  EXPECT_EQ(failing.pixels, copy.pixels);
  EXPECT_EQ(full.pixels, copy.pixels);
  // The entry point saw the same size for both sides and a constant alpha.
  ASSERT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.width, 4);
  EXPECT_EQ(g_call.srcWidth, 4);
  EXPECT_EQ(g_call.height, 4);
  EXPECT_EQ(g_call.srcHeight, 4);
  EXPECT_EQ(g_call.blend.BlendOp, AC_SRC_OVER);
  EXPECT_EQ(g_call.blend.BlendFlags, 0);
  EXPECT_EQ(g_call.blend.SourceConstantAlpha, 100);
  EXPECT_EQ(g_call.blend.AlphaFormat, 0);
  // Blended inside the block, untouched around it.
  auto mix = [](int s, int d) { return (s * 100 + d * 155 + 127) / 255; };
  uint32_t expected = uint32_t(mix(0x80, 0xF0)) << 16 | uint32_t(mix(0x40, 0xF0)) << 8 |
                      uint32_t(mix(0x20, 0xF0));
  EXPECT_EQ(blended.pixels[2 * 8 + 2], expected);
  EXPECT_EQ(blended.pixels[5 * 8 + 5], expected);
  EXPECT_EQ(blended.pixels[1 * 8 + 1], 0xF0F0F0u);
  EXPECT_EQ(blended.pixels[6 * 8 + 6], 0xF0F0F0u);
}

}  // namespace
}  // namespace drawtest
