// The Resources page: battery charge, power source, battery temperature and
// the use of physical memory, with two glossy gauges. The gauge is shared
// with the Volume Control page.
#include <windows.h>
#include <cesys.h>
#include <math.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

int ResourceRefreshTicks = 0;

void DrawGauge(DrawSurface* surface, const RECT* rect, float percent) {
  RECT r = *rect;
  // A reading outside 0...100 (or none at all) must not paint beside the
  // gauge.
  if (!(percent >= 0.0f)) percent = 0.0f;
  if (percent > 100.0f) percent = 100.0f;

  // The frame, then the glass tube in two halves.
  COLORREF frame = SysColor(COLOR_WINDOWFRAME);
  FillGradient(surface, &r, frame, MixColor(255, frame, 100), GRADIENT_FILL_RECT_V);
  int middle = r.top + 1 + (r.bottom - r.top - 2) / 2;
  RECT upper = {r.left + 1, r.top + 1, r.right - 1, middle};
  FillGradient(surface, &upper, 0x00FFFFFF, 0x00DDDDDD, GRADIENT_FILL_RECT_V);
  RECT lower = {r.left + 1, middle, r.right - 1, r.bottom - 1};
  FillGradient(surface, &lower, 0x00999999, 0x00FFFFFF, GRADIENT_FILL_RECT_V);

  RECT f = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  int fillWidth = (int)floorf((float)(f.right - f.left) * percent * 0.01f);
  f.right = f.left + fillWidth;
  if (fillWidth <= 0) return;  // the empty tube

  // The weight runs from 50 at the top and bottom edges to about 250 in the
  // middle: pale green at the edges, full in the middle.
  int fillHeight = f.bottom - f.top;
  float k = 200.0f / ((float)fillHeight * 0.5f);
  for (int y = f.top; y < f.bottom; y++) {
    COLORREF inner, outer;
    if (y - f.top < fillHeight / 2) {
      int w = (int)floorf((float)(y - f.top) * k) + 50;
      inner = MixColor(255, 0x0050FF50, w);
      outer = MixColor(255, 0x0032C832, w);
    } else {
      int w = (int)floorf((float)(f.bottom - y) * k) + 50;
      inner = MixColor(255, 0x0000DC00, w);
      outer = MixColor(255, 0x0000A000, w);
    }
    if (fillWidth > 5) {
      // Brightest along the seam in the middle of the fill.
      int seam = f.left + fillWidth / 2;
      RECT left = {f.left, y, seam, y + 1};
      FillGradient(surface, &left, outer, inner, GRADIENT_FILL_RECT_H);
      RECT right = {seam, y, f.right, y + 1};
      FillGradient(surface, &right, inner, outer, GRADIENT_FILL_RECT_H);
    } else {
      RECT row = {f.left, y, f.right, y + 1};
      FillGradient(surface, &row, inner, outer, GRADIENT_FILL_RECT_H);
    }
  }
}

static LPCWSTR PowerSourceText(BYTE acLineStatus) {
  switch (acLineStatus) {
    case 0:
      return TEXT("AC: Not Present");
    case 1:
      return TEXT("AC: Charging");
    case 2:
      return TEXT("AC: Backup Power");
  }
  return TEXT("AC: Unknown");
}

// _snwprintf leaves the buffer unterminated when the text does not fit.
static void FormatText(WCHAR* buffer, LPCWSTR format, double value) {
  _snwprintf(buffer, RESOURCE_TEXT_LENGTH - 1, format, value);
  buffer[RESOURCE_TEXT_LENGTH - 1] = 0;
}

void ReadResourceTexts(ResourceTexts* texts) {
  MEMORYSTATUS memory = {0};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);
  // A failed call leaves the zeroed record: no charge, no power source.
  SYSTEM_POWER_STATUS_EX2 power = {0};
  GetSystemPowerStatusEx2(&power, sizeof(power), TRUE);
  int fahrenheit = 0;
  ReadSettingDword(TEXT("_CFG_TEMPERATURE"), fahrenheit);

  // 255 is no reading.
  texts->batteryPercent = power.BatteryLifePercent == 255 ? 0 : power.BatteryLifePercent;
  wsprintfW(texts->batteryText, TEXT("Battery: %i%%"), texts->batteryPercent);
  lstrcpynW(texts->sourceText, PowerSourceText(power.ACLineStatus), RESOURCE_TEXT_LENGTH);

  float t = (float)power.BatteryTemperature / 10.0f;
  if (fahrenheit == 1) {
    FormatText(texts->temperatureText, TEXT("Temp: %0.1f\x00B0") TEXT("F"),
               (double)(t * 9.0f / 5.0f + 32.0f));
  } else {
    FormatText(texts->temperatureText, TEXT("Temp: %0.1f\x00B0") TEXT("C"), (double)t);
  }

  texts->memoryUsed = 100.0f - (float)memory.dwAvailPhys / (float)memory.dwTotalPhys * 100.0f;
  FormatText(texts->memoryText, TEXT("Memory: %0.2f%%"), (double)texts->memoryUsed);
  const float perKilobyte = 1.0f / 1024.0f;
  float usedKB = (float)(memory.dwTotalPhys - memory.dwAvailPhys) * perKilobyte;
  float freeKB = (float)memory.dwAvailPhys * perKilobyte;
  _snwprintf(texts->kilobytesText, RESOURCE_TEXT_LENGTH - 1,
             TEXT("Used: %0.0f KB - Free: %0.0f KB"), (double)usedKB, (double)freeKB);
  texts->kilobytesText[RESOURCE_TEXT_LENGTH - 1] = 0;
}

static void DrawResources(DrawSurface* surface, const RECT* rect, int barHeight) {
  int h = barHeight;
  int q = h / 4;
  int left = rect->left + q;
  int right = rect->right - q;
  int middle = right - (right - left) / 2;
  int top = rect->top;
  COLORREF textColour = SysColor(COLOR_WINDOWTEXT);
  // Read afresh at every drawing.
  ResourceTexts texts;
  ReadResourceTexts(&texts);

  // Row 1: the battery gauge.
  RECT row1 = {left, top + h, right, top + 2 * h};
  DrawGauge(surface, &row1, (float)texts.batteryPercent);
  SelectPluginFont(surface, 2);
  DrawShadowText(surface, texts.batteryText, &row1, textColour, TEXT_SHADOWED, LAYOUT_CENTRE);

  // Row 2: the power source at the left, the temperature at the right.
  SelectPluginFont(surface, 1);
  RECT source = {left, top + 2 * h, middle, top + 3 * h};
  DrawShadowText(surface, texts.sourceText, &source, textColour, TEXT_SHADOWED, LAYOUT_LEFT);
  RECT temperature = {middle, top + 2 * h, right, top + 3 * h};
  DrawShadowText(surface, texts.temperatureText, &temperature, textColour, TEXT_SHADOWED,
                 LAYOUT_RIGHT);

  // Row 3: the memory gauge.
  RECT row3 = {left, top + 3 * h + q, right, top + 4 * h + q};
  DrawGauge(surface, &row3, texts.memoryUsed);
  SelectPluginFont(surface, 2);
  DrawShadowText(surface, texts.memoryText, &row3, textColour, TEXT_SHADOWED, LAYOUT_CENTRE);

  // Row 4: used and free kilobytes.
  SelectPluginFont(surface, 1);
  RECT row4 = {left, top + 4 * h + q, right, top + 5 * h + q};
  DrawShadowText(surface, texts.kilobytesText, &row4, textColour, TEXT_SHADOWED, LAYOUT_CENTRE);
}

int ResourcesPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
                  int keyEvent) {
  if (eventClass == PAGE_EVENT_SHOW) {
    DrawResources(surface, rect, barHeight);
    return PAGE_REDRAW;
  }
  if (eventClass == PAGE_EVENT_TICK) {
    // Once the counter reaches 90 it stays there and every tick redraws,
    // until the Clock page sets it back.
    if (ResourceRefreshTicks == RESOURCE_REFRESH_TICK) {
      DrawResources(surface, rect, barHeight);
      return PAGE_REDRAW;
    }
    ResourceRefreshTicks++;
    if (ResourceRefreshTicks > 100) ResourceRefreshTicks = 0;
    Sleep(10);
    return PAGE_KEEP;
  }
  // Keys and the close event: back to the bar.
  return PAGE_EXIT;
}
