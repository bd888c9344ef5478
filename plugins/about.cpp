// The About page: the product name, the makers' credit and web address,
// and the installed version and build from the settings.
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"
#include "draw/draw.h"
#include "plugins/plugins.h"

void AboutRowTops(int barHeight, int tops[ABOUT_ROWS]) {
  int h = barHeight;
  int q = h / 4;
  // Rows 3 to 5 overlap the row above by q: bottom-aligned, the lines stand
  // h - q apart.
  tops[0] = h / 2;
  tops[1] = tops[0] + h;
  tops[2] = tops[1] + h - q;
  tops[3] = tops[2] + h - q;
  tops[4] = tops[3] + h - q;
}

void ReadAboutVersionTexts(WCHAR* versionText, WCHAR* buildText) {
  // A missing value shows as an empty string.
  WCHAR version[MAX_PATH] = {0};
  WCHAR build[MAX_PATH] = {0};
  ReadSettingString(TEXT("Version"), version);
  ReadSettingString(TEXT("Version Build"), build);
  // At most 259 characters of value: the texts fit their buffers.
  wsprintfW(versionText, TEXT("Version %s"), version);
  wsprintfW(buildText, TEXT("Build [%s]"), build);
}

static void DrawAboutRow(DrawSurface* surface, const RECT* rect, int q, int top, int h,
                         LPCWSTR text) {
  RECT row = {rect->left + q, top, rect->right - q, top + h};
  DrawShadowText(surface, text, &row, SysColor(COLOR_WINDOWTEXT), TEXT_SHADOWED,
                 LAYOUT_BOTTOM_CENTRE);
}

int AboutPage(DrawSurface* surface, const RECT* rect, int barHeight, int eventClass,
              int keyEvent) {
  if (eventClass == PAGE_EVENT_TICK) return PAGE_KEEP;
  if (eventClass != PAGE_EVENT_SHOW) return PAGE_EXIT;

  int h = barHeight;
  int q = h / 4;
  WCHAR versionText[ABOUT_TEXT_LENGTH];
  WCHAR buildText[ABOUT_TEXT_LENGTH];
  ReadAboutVersionTexts(versionText, buildText);

  int tops[ABOUT_ROWS];
  AboutRowTops(h, tops);
  SelectPluginFont(surface, 3);
  DrawAboutRow(surface, rect, q, rect->top + tops[0], h, TEXT("Halyard"));
  SelectPluginFont(surface, 1);
  DrawAboutRow(surface, rect, q, rect->top + tops[1], h, TEXT("By the Halyard team"));
  DrawAboutRow(surface, rect, q, rect->top + tops[2], h, TEXT("www.example.com/halyard"));
  DrawAboutRow(surface, rect, q, rect->top + tops[3], h, versionText);
  DrawAboutRow(surface, rect, q, rect->top + tops[4], h, buildText);

  // The host does not act on an exit answered to a show event, so the page
  // stays up; any key then closes the host.
  return PAGE_EXIT;
}
