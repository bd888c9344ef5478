// System colours (the Smartphone scheme, changeable at run time like a
// theme) and system metrics from the device configuration.
#include "gdi/objects.h"
#include "kernel/config.h"

namespace gdi {
namespace {

constexpr int kColors = 31;

// The Smartphone scheme: white windows and menus, black text, a blue
// caption and highlight, grey 3-D parts.
constexpr COLORREF kScheme[kColors] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 64, 128),     // COLOR_BACKGROUND
    RGB(0, 78, 152),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(49, 106, 197),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(224, 224, 224),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(255, 255, 255),  // COLOR_STATIC
    RGB(0, 0, 0),        // COLOR_STATICTEXT
    RGB(66, 142, 222),   // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),   // COLOR_MENUHILIGHT
    RGB(255, 255, 255),  // COLOR_MENUBAR
};

COLORREF g_colors[kColors];
bool g_colorsSet = false;

int IndexOf(int index) {
  index &= ~SYS_COLOR_INDEX_FLAG;
  return index >= 0 && index < kColors ? index : -1;
}

}  // namespace

void InitSysColors() {
  for (int i = 0; i < kColors; ++i) g_colors[i] = kScheme[i];
  g_colorsSet = true;
}

void ResetSysColors() { InitSysColors(); }

COLORREF SysColor(int index) {
  if (!g_colorsSet) InitSysColors();
  int i = IndexOf(index);
  return i < 0 ? 0 : g_colors[i];
}

bool SetSysColor(int index, COLORREF color) {
  int i = IndexOf(index);
  if (i < 0) return false;
  if (!g_colorsSet) InitSysColors();
  g_colors[i] = color & 0xFFFFFF;
  return true;
}

COLORREF ResolveColor(COLORREF c) {
  if ((c & 0xFF000000u) == SYS_COLOR_INDEX_FLAG && (c & 0xFFFFFF) < kColors)
    return SysColor(static_cast<int>(c & 0xFFFFFF));
  return c & 0xFFFFFF;
}

HBRUSH MakeSysBrush(int index) {
  Brush* b = new Brush;
  b->style = BS_SOLID;
  b->sysIndex = index;
  b->color = SysColor(index);
  b->stock = true;
  return static_cast<HBRUSH>(Register(b, kern::Kind::Brush, 0));
}

}  // namespace gdi

using namespace gdi;

DWORD WINAPI GetSysColor(int index) {
  Enter();
  return SysColor(index);
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  Enter();
  int i = IndexOf(index);
  if (i < 0) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return G().sysBrushes[i];
}

BOOL WINAPI SetSysColors(int count, const INT* indices, const COLORREF* colors) {
  Enter();
  if (count < 0 || (count > 0 && (!indices || !colors))) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; ++i) SetSysColor(indices[i], colors[i]);
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  Enter();
  const kern::DeviceConfig& c = kern::Config();
  int dpi = c.dpi > 0 ? c.dpi : 96;
  auto scaled = [dpi](int v) { return (v * dpi + 48) / 96; };
  switch (index) {
    case SM_CXSCREEN: return c.screenWidth;
    case SM_CYSCREEN: return c.screenHeight;
    case SM_CXSMICON:
    case SM_CYSMICON: return c.smallIcon;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    // A Smartphone's title band and soft-key bar are as tall as the tray.
    case SM_CYCAPTION: return c.trayHeight;
    case SM_CYMENU: return c.trayHeight;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYHSCROLL: return scaled(13);
    default: return 0;
  }
}
