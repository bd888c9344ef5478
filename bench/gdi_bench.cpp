// GDI's hot paths on a 240 x 320 screen, with memcpy of the same bytes as
// the bound for full-screen copies.
#include <benchmark/benchmark.h>
#include <windows.h>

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

void BM_Memcpy_FullScreen(benchmark::State& state) {
  std::vector<uint32_t> a(kW * kH, 0x123456), b(kW * kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Memcpy_FullScreen);

// The same bytes a row at a time, as a blit moves them (one large memcpy
// may take the cache-bypassing path of the C library).
void BM_Memcpy_Rows(benchmark::State& state) {
  std::vector<uint32_t> a(kW * kH, 0x123456), b(kW * kH);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) std::memcpy(&b[y * kW], &a[y * kW], kW * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Memcpy_Rows);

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

void BM_GradientFill_FullScreen(benchmark::State& state) {
  Phone& p = P();
  TRIVERTEX v[2] = {};
  v[0].Red = 0x0000;
  v[0].Blue = 0x8000;
  v[1].x = kW;
  v[1].y = kH;
  v[1].Red = 0xFF00;
  v[1].Green = 0x8000;
  GRADIENT_RECT r{0, 1};
  const ULONG mode = state.range(0) ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
  for (auto _ : state) {
    GradientFill(p.screen, v, 2, &r, 1, mode);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
  state.SetLabel(state.range(0) ? "V" : "H");
}
BENCHMARK(BM_GradientFill_FullScreen)->Arg(0)->Arg(1);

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
