// A booted kernel with a fresh screen, and small canvases to draw on.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "kernel/config.h"
#include "kernel/kernel.h"

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kern::Config() = kern::DeviceConfig{};
    kern::Init(kern::ClockMode::Virtual);
    gdi::InitScreen();
    gdi::SetGeometryProvider(nullptr);
  }
  void TearDown() override {
    gdi::SetGeometryProvider(nullptr);
    kern::Shutdown();
    kern::Config() = kern::DeviceConfig{};
  }
};

// A memory DC with a 32-bit bitmap of its own, filled with one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width, height;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : width(w), height(h) {
    HDC screen = CreateDCW(TEXT("DISPLAY"), nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // One character a pixel, from a table of colours and their characters;
  // '?' for any other colour. Rows joined with '|'.
  std::string Art(const std::vector<std::pair<COLORREF, char>>& legend) const {
    std::string s;
    for (int y = 0; y < height; ++y) {
      if (y) s += '|';
      for (int x = 0; x < width; ++x) {
        COLORREF c = At(x, y);
        char ch = '?';
        for (auto& [color, mark] : legend)
          if (color == c) ch = mark;
        s += ch;
      }
    }
    return s;
  }
};

// The screen's pixel as a COLORREF (the framebuffer holds B,G,R,X bytes).
inline COLORREF ScreenAt(int x, int y) {
  uint32_t p = gdi::ScreenPixels()[y * gdi::ScreenWidth() + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
