// The Volume Control page: the wave volume as a gauge, changed by the
// navigation keys (Up and Down by 5 points, Left and Right by 2). The
// volume belongs to ChangeVolume; the page only asks it for a change and
// draws the answer.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

int VolumePage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
               int keyEvent) {
  // The page never refreshes by itself.
  if (eventClass == PAGE_EVENT_TICK) return PAGE_KEEP;

  int change = 0;
  if (eventClass == PAGE_EVENT_KEY) {
    switch (keyEvent) {
      case PAGE_KEY_UP:
        change = 5;
        break;
      case PAGE_KEY_DOWN:
        change = -5;
        break;
      case PAGE_KEY_LEFT:
        change = -2;
        break;
      case PAGE_KEY_RIGHT:
        change = 2;
        break;
      default:
        // The action key closes the host.
        return PAGE_EXIT;
    }
  } else if (eventClass != PAGE_EVENT_SHOW) {
    return PAGE_EXIT;
  }
  // Clamped to 0...100 there; the page redraws anyway.
  int volume = ChangeVolume(change);

  int h = barHeight;
  int q = h / 4;
  int left = rect->left + q;
  int right = rect->right - q;
  int top = rect->top;
  COLORREF textColour = SysColor(COLOR_WINDOWTEXT);

  RECT gauge = {left, top + 2 * h, right, top + 3 * h};
  DrawGauge(surface, &gauge, (float)volume);
  WCHAR text[32];
  wsprintfW(text, TEXT("Volume: %i%%"), volume);
  SelectPluginFont(surface, 2);
  DrawShadowText(surface, text, &gauge, textColour, TEXT_SHADOWED, LAYOUT_CENTRE);

  SelectPluginFont(surface, 1);
  RECT note1 = {left, top + 3 * h, right, top + 4 * h};
  DrawShadowText(surface, TEXT("Not finished!"), &note1, textColour, TEXT_SHADOWED,
                 LAYOUT_BOTTOM_CENTRE);
  RECT note2 = {left, top + 4 * h, right, top + 5 * h - q};
  DrawShadowText(surface, TEXT("This is an ALPHA Test."), &note2, textColour, TEXT_SHADOWED,
                 LAYOUT_BOTTOM_CENTRE);
  return PAGE_REDRAW;
}
