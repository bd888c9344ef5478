// The Clock page: an analogue face with sixty tick marks and hour, minute
// and second hands, smoothed by the antialiasing routines. It redraws once
// per second: every idle tick compares the current second with the one it
// drew last, since the smoothed marks and edges are drawn pixel by pixel.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/antialias.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

int LastClockSecond = 0;

#define CLOCK_HOUR_MARK 0x00444444
#define CLOCK_MINUTE_MARK 0x00777777
#define CLOCK_HAND 0x00777777
#define CLOCK_HAND_EDGE 0x00000000
#define CLOCK_SECOND_HAND 0x00009900
#define CLOCK_SECOND_EDGE 0x00006600

// A hand as a four-point polygon around the centre: tail (a + 180), side
// (a + spread), tip (a), side (a - spread); sizes are diameters.
static void DrawHand(DrawSurface* surface, int cx, int cy, int angle, int tail, int side,
                     int spread, int tip, COLORREF fill, COLORREF edge) {
  POINT points[4];
  DialPoint(&points[0], cx, cy, tail, tail, angle + 180);
  DialPoint(&points[1], cx, cy, side, side, angle + spread);
  DialPoint(&points[2], cx, cy, tip, tip, angle);
  DialPoint(&points[3], cx, cy, side, side, angle - spread);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(surface->dc, brush);
  Polygon(surface->dc, points, 4);
  DrawQuadAA(surface, points, edge);
  SelectObject(surface->dc, oldBrush);
  DeleteObject(brush);
}

static void DrawClockFace(DrawSurface* surface, const RECT* rect, int barHeight,
                          const SYSTEMTIME* time) {
  int h = barHeight;
  int q = h / 4;
  // The largest circle inside the rectangle shrunk by q, centred
  // horizontally.
  int d = (rect->bottom - q) - (rect->top + q);
  int spare = (rect->right - q - d) - (rect->left + q);
  int cx = rect->left + q + spare / 2 + d / 2;
  int cy = rect->top + q + d / 2;

  // The Resources page waits its 90 ticks again after a visit here.
  ResourceRefreshTicks = 0;

  for (int i = 0; i < 60; i++) {
    int angle = 6 * i;
    POINT rim;
    DialPoint(&rim, cx, cy, d, d, angle);
    if (i % 5 == 0) {
      // The quarter marks are h / 2 long, the other hour marks h / 4.
      int inner = i % 15 == 0 ? d - h : d - h / 2;
      POINT end;
      DialPoint(&end, cx, cy, inner, inner, angle);
      DrawLineAA(surface, rim.x, rim.y, end.x, end.y, CLOCK_HOUR_MARK);
    } else {
      PlotPointAA(surface, rim.x, rim.y, CLOCK_MINUTE_MARK);
    }
  }

  // The filled hands have no outline of their own: the smoothed edges are
  // drawn over them.
  HPEN nullPen = CreatePen(PS_NULL, 0, 0);
  HGDIOBJ oldPen = SelectObject(surface->dc, nullPen);
  // The hour hand steps once every 12 minutes.
  int hourAngle = 6 * (5 * (time->wHour % 12) + time->wMinute / 12);
  DrawHand(surface, cx, cy, hourAngle, 2 * h, h / 3, 60, d - 2 * h, CLOCK_HAND, CLOCK_HAND_EDGE);
  DrawHand(surface, cx, cy, 6 * time->wMinute, 2 * h, h / 5, 90, d, CLOCK_HAND, CLOCK_HAND_EDGE);
  DrawHand(surface, cx, cy, 6 * time->wSecond, 2 * h, h / 6, 90, d, CLOCK_SECOND_HAND,
           CLOCK_SECOND_EDGE);
  SelectObject(surface->dc, oldPen);
  DeleteObject(nullPen);
}

int ClockPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
              int keyEvent) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Ticks within the second already drawn cost nothing.
  if (eventClass == PAGE_EVENT_TICK && now.wSecond == LastClockSecond) return PAGE_KEEP;
  LastClockSecond = now.wSecond;
  if (eventClass == PAGE_EVENT_KEY) return PAGE_EXIT;
  if (eventClass != PAGE_EVENT_SHOW && eventClass != PAGE_EVENT_TICK) return PAGE_KEEP;
  DrawClockFace(surface, rect, barHeight, &now);
  return PAGE_REDRAW;
}
