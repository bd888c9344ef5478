// GDI's hot paths on a 240 x 320 screen, each beside its bound (BM_Bound_*):
// a row-wise memcpy of the same bytes for copies, a plain loop writing the
// same pixels for fills, gradients and blends.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

namespace {

constexpr int kW = 240, kH = 320;

// One booted phone for the whole program.
struct Phone {
  Phone() {
    kern::Config() = kern::DeviceConfig{};
    kern::Init(kern::ClockMode::Virtual);
    gdi::InitScreen();
    screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
    memory = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kW, kH);
    SelectObject(memory, bitmap);
    RECT all{0, 0, kW, kH};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  HDC screen, memory;
  HBITMAP bitmap;
};

Phone& P() {
  static Phone* phone = new Phone;
  return *phone;
}

// Buffers for the bounds: 32-bit pixels, kW a row as on a surface, each
// in an allocation of its own and at a different offset in its 4 KiB page,
// so that a copy from one to the other is not slowed by 4 KiB aliasing of
// loads and stores (which would flatter the figure beside it).
struct Pixels {
  explicit Pixels(size_t pageOffset, uint32_t fill = 0) : store(kW * kH + 2048) {
    uintptr_t a = reinterpret_cast<uintptr_t>(store.data());
    uintptr_t page = (a + 4095) & ~uintptr_t{4095};
    p = reinterpret_cast<uint32_t*>(page + pageOffset);
    std::fill(p, p + kW * kH, fill);
  }
  std::vector<uint32_t> store;
  uint32_t* p;
};

// A full-screen copy, a row at a time as a blit moves it.
void CopyRows(uint32_t* d, const uint32_t* s, int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(d + y * kW, s + y * kW, kW * 4);
}

void BM_Bound_BitBlt_FullScreen(benchmark::State& state) {
  Pixels src(0, 0x123456), dst(1088);
  for (auto _ : state) {
    CopyRows(dst.p, src.p, kH);
    benchmark::DoNotOptimize(dst.p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Bound_BitBlt_FullScreen);

void BM_Bound_BitBlt_WindowDC(benchmark::State& state) {
  Pixels src(0, 0x123456), dst(1088);
  for (auto _ : state) {
    CopyRows(dst.p + 26 * kW, src.p + 26 * kW, kH - 26);
    benchmark::DoNotOptimize(dst.p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * (kH - 26) * 4);
}
BENCHMARK(BM_Bound_BitBlt_WindowDC);

// A plain store loop over the screen's pixels: the bound of every fill.
void StoreLoop(benchmark::State& state) {
  Pixels dst(1088);
  uint32_t v = 0x808080;
  for (auto _ : state) {
    for (int i = 0; i < kW * kH; ++i) dst.p[i] = v;
    benchmark::DoNotOptimize(dst.p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
void BM_Bound_FillRect_FullScreen(benchmark::State& state) { StoreLoop(state); }
BENCHMARK(BM_Bound_FillRect_FullScreen);
void BM_Bound_PatBlt_FullScreen(benchmark::State& state) { StoreLoop(state); }
BENCHMARK(BM_Bound_PatBlt_FullScreen);

// The gradient of BM_GradientFill_FullScreen, each channel
// (c0·(len − pos) + c1·pos) / len / 256, written by a plain loop: the colour
// of each column (rows) computed once, then stored row by row.
constexpr uint32_t kFrom[3] = {0x8000, 0x0000, 0x0000};  // blue, green, red
constexpr uint32_t kTo[3] = {0x0000, 0x8000, 0xFF00};
uint32_t GradientAt(int64_t pos, int64_t len) {
  uint32_t p = 0;
  for (int c = 0; c < 3; ++c)
    p |= static_cast<uint32_t>((kFrom[c] * (len - pos) + kTo[c] * pos) / len / 256) << (8 * c);
  return p;
}

void BM_Bound_GradientFill_FullScreen(benchmark::State& state, ULONG mode) {
  Pixels dst(1088);
  const bool h = mode == GRADIENT_FILL_RECT_H;
  std::vector<uint32_t> row(kW);
  for (auto _ : state) {
    if (h) {
      for (int x = 0; x < kW; ++x) row[x] = GradientAt(x, kW);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) dst.p[y * kW + x] = row[x];
    } else {
      for (int y = 0; y < kH; ++y) {
        uint32_t v = GradientAt(y, kH);
        for (int x = 0; x < kW; ++x) dst.p[y * kW + x] = v;
      }
    }
    benchmark::DoNotOptimize(dst.p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK_CAPTURE(BM_Bound_GradientFill_FullScreen, H, GRADIENT_FILL_RECT_H);
BENCHMARK_CAPTURE(BM_Bound_GradientFill_FullScreen, V, GRADIENT_FILL_RECT_V);

// Constant alpha 128 by a plain loop: each channel
// (s·a + d·(255 − a) + 127) / 255.
void BM_Bound_AlphaBlend_FullScreen(benchmark::State& state) {
  Pixels src(0, 0x808080), dst(1088, 0x123456);
  const uint32_t a = 128;
  for (auto _ : state) {
    for (int i = 0; i < kW * kH; ++i) {
      uint32_t s = src.p[i], d = dst.p[i], out = 0;
      for (int sh = 0; sh < 24; sh += 8)
        out |= ((((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255) << sh;
      dst.p[i] = out;
    }
    benchmark::DoNotOptimize(dst.p);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Bound_AlphaBlend_FullScreen);

void BM_BitBlt_FullScreen(benchmark::State& state) {
  Phone& p = P();
  for (auto _ : state) {
    BitBlt(p.screen, 0, 0, kW, kH, p.memory, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_BitBlt_FullScreen);

gdi::WindowGeometry g_window;
bool Provider(HWND, gdi::WindowGeometry* geo) {
  *geo = g_window;
  return true;
}

// The same copy through a window DC whose top part is covered.
void BM_BitBlt_WindowDC(benchmark::State& state) {
  Phone& p = P();
  g_window.visible = true;
  g_window.rect = {0, 0, kW, kH};
  g_window.visibleParts = {{0, 26, kW, kH}};
  gdi::SetGeometryProvider(Provider);
  HDC dc = gdi::NewWindowDC(reinterpret_cast<HWND>(0x100), 0);
  for (auto _ : state) {
    BitBlt(dc, 0, 0, kW, kH, p.memory, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * (kH - 26) * 4);
  DeleteDC(dc);
  gdi::SetGeometryProvider(nullptr);
}
BENCHMARK(BM_BitBlt_WindowDC);

void BM_GradientFill_FullScreen(benchmark::State& state, ULONG mode) {
  Phone& p = P();
  TRIVERTEX v[2] = {};
  v[0].Blue = kFrom[0];
  v[0].Green = kFrom[1];
  v[0].Red = kFrom[2];
  v[1].x = kW;
  v[1].y = kH;
  v[1].Blue = kTo[0];
  v[1].Green = kTo[1];
  v[1].Red = kTo[2];
  GRADIENT_RECT r{0, 1};
  for (auto _ : state) {
    GradientFill(p.screen, v, 2, &r, 1, mode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK_CAPTURE(BM_GradientFill_FullScreen, H, GRADIENT_FILL_RECT_H);
BENCHMARK_CAPTURE(BM_GradientFill_FullScreen, V, GRADIENT_FILL_RECT_V);

void BM_FillRect_FullScreen(benchmark::State& state) {
  Phone& p = P();
  RECT all{0, 0, kW, kH};
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  for (auto _ : state) {
    FillRect(p.screen, &all, brush);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_FillRect_FullScreen);

void BM_PatBlt_FullScreen(benchmark::State& state) {
  Phone& p = P();
  HGDIOBJ old = SelectObject(p.screen, GetStockObject(GRAY_BRUSH));
  for (auto _ : state) {
    PatBlt(p.screen, 0, 0, kW, kH, PATCOPY);
    benchmark::ClobberMemory();
  }
  SelectObject(p.screen, old);
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_PatBlt_FullScreen);

void BM_AlphaBlend_FullScreen(benchmark::State& state) {
  Phone& p = P();
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  for (auto _ : state) {
    AlphaBlend(p.screen, 0, 0, kW, kH, p.memory, 0, 0, kW, kH, bf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_AlphaBlend_FullScreen);

void BM_TransparentImage_16x16(benchmark::State& state) {
  Phone& p = P();
  std::vector<uint32_t> px(16 * 16, 0x3366CC);
  for (int i = 0; i < 16; ++i) px[i * 16 + i] = 0xFF00FF;  // a diagonal of the key
  HBITMAP icon = gdi::NewBitmap(16, 16, px.data(), 0);
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TransparentImage(p.screen, 100, 100, size, size, icon, 0, 0, 16, 16, RGB(255, 0, 255));
    benchmark::ClobberMemory();
  }
  state.SetLabel(size == 16 ? "1:1" : "stretched to 32");
  DeleteObject(icon);
}
BENCHMARK(BM_TransparentImage_16x16)->Arg(16)->Arg(32);

// A caption: title, time, and two soft-key labels.
void BM_DrawText_Caption(benchmark::State& state) {
  Phone& p = P();
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  lf.lfQuality = CLEARTYPE_QUALITY;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(p.screen, font);
  SetBkMode(p.screen, TRANSPARENT);
  SetTextColor(p.screen, RGB(255, 255, 255));
  RECT caption{4, 0, 236, 26}, keys{4, 294, 236, 320};
  for (auto _ : state) {
    DrawTextW(p.screen, TEXT("Halyard"), -1, &caption, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(p.screen, TEXT("12:34 PM"), -1, &caption,
              DT_VCENTER | DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(p.screen, TEXT("Start"), -1, &keys, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextW(p.screen, TEXT("Contacts"), -1, &keys,
              DT_VCENTER | DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    benchmark::ClobberMemory();
  }
  SelectObject(p.screen, old);
  DeleteObject(font);
}
BENCHMARK(BM_DrawText_Caption);

void BM_GetTextExtent(benchmark::State& state) {
  Phone& p = P();
  SIZE sz;
  for (auto _ : state) {
    GetTextExtentPoint32W(p.screen, TEXT("Start menu"), 10, &sz);
    benchmark::DoNotOptimize(sz);
  }
}
BENCHMARK(BM_GetTextExtent);

}  // namespace
