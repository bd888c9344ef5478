// The SDL2 window of halyard-phone.
#include "frontend/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <vector>

namespace frontend {
namespace {

// Phone virtual-key codes (as the platform's headers define them).
enum : uint8_t {
  kSoft1 = 0x70, kSoft2 = 0x71, kTalk = 0x72, kEnd = 0x73, kVolUp = 0x75, kVolDown = 0x76,
  kStar = 0x77, kPound = 0x78, kHome = 0x5B, kBack = 0x1B, kAction = 0x0D, kLeft = 0x25,
  kUp = 0x26, kRight = 0x27, kDown = 0x28, kPower = 0xDF
};

// A 5x7 pixel font for the labels on the body and the legend.
struct Glyph {
  char c;
  uint8_t rows[7];
};
const Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'/', {1, 1, 2, 4, 8, 16, 16}},      {'*', {0, 21, 14, 31, 14, 21, 0}},
    {'#', {10, 10, 31, 10, 31, 10, 10}}, {':', {0, 12, 12, 0, 12, 12, 0}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {',', {0, 0, 0, 0, 12, 4, 8}},
    {'(', {2, 4, 8, 8, 8, 4, 2}},        {')', {8, 4, 2, 2, 2, 4, 8}},
    {'<', {2, 4, 8, 16, 8, 4, 2}},       {'>', {8, 4, 2, 1, 2, 4, 8}},
    {'^', {4, 10, 17, 0, 0, 0, 0}},      {'=', {0, 0, 31, 0, 31, 0, 0}},
};

const uint8_t* GlyphRows(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const Glyph& g : kFont)
    if (g.c == c) return g.rows;
  return nullptr;
}

void DrawLabel(SDL_Renderer* r, int x, int y, const char* text, int scale) {
  for (; *text; ++text, x += 6 * scale) {
    const uint8_t* rows = GlyphRows(*text);
    if (!rows) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (rows[row] & (16 >> col)) {
          SDL_Rect px{x + col * scale, y + row * scale, scale, scale};
          SDL_RenderFillRect(r, &px);
        }
  }
}

int LabelWidth(const char* text, int scale) {
  int n = static_cast<int>(std::strlen(text));
  return n ? (n * 6 - 1) * scale : 0;
}

enum class Shape { Key, Talk, End, Side, PadUp, PadDown, PadLeft, PadRight, PadOk };

struct Button {
  SDL_Rect rect;  // where a click counts
  uint8_t vk;
  const char* label;  // from the key table
  Shape shape = Shape::Key;
  bool down = false;
  bool mouse = false;
};

struct Layout {
  int width = 0, height = 0;
  SDL_Rect body{};
  SDL_Rect bezel{};
  SDL_Rect screen{};
  SDL_Point pad{};  // the navigation pad's centre
  int padRadius = 0;
  std::vector<Button> buttons;
  int legendX = 0;
  int legendScale = 1;
};

const char* Label(uint8_t vk) {
  const phone::keys::PhoneKey* k = phone::keys::ByVk(vk);
  return k && k->label ? k->label : "";
}

// The legend: the key table's.
std::vector<phone::keys::LegendLine> LegendLines() { return phone::keys::Legend(); }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

constexpr int kLegendRow = 22;

// Where the phone key's name starts, at scale 1: past the widest PC key.
int LegendColumn() {
  int widest = 0;
  for (const auto& line : LegendLines()) widest = SDL_max(widest, static_cast<int>(line.pcKeys.size()) * 6);
  return widest + 16;
}

int LegendWidth(int scale) {
  int widest = 0;
  for (const auto& line : LegendLines())
    widest = SDL_max(widest, static_cast<int>(line.role.size()) * 6 - 1);
  return (LegendColumn() + widest) * scale;
}

int LegendHeight(int scale) {
  return (34 + static_cast<int>(LegendLines().size()) * kLegendRow + 10 + 7) * scale;
}

// The body: the screen in its bezel, under it the soft keys, Home, Back,
// Talk and End around the navigation pad, then the keypad; volume on the
// left edge, Power on the top edge; the legend of the PC keys beside it.
Layout MakeLayout(int w, int h, int zoom) {
  Layout l;
  const int edge = 8;     // room for the side keys around the body
  const int margin = 20;  // body edge to the bezel
  const int bezel = 6;
  l.bezel = {edge + margin, edge + 30, w * zoom + 2 * bezel, h * zoom + 2 * bezel};
  l.screen = {l.bezel.x + bezel, l.bezel.y + bezel, w * zoom, h * zoom};
  int bodyW = l.bezel.w + 2 * margin;
  int inner = l.bezel.w;
  int x0 = l.bezel.x;
  int y = l.bezel.y + l.bezel.h + 16;

  // The navigation pad between two columns of three keys.
  const int keyH = 30, keyGap = 8;
  int padSize = 3 * keyH + 2 * keyGap;
  int colW = (inner - padSize - 2 * 14) / 2;
  int rightX = x0 + inner - colW;
  auto column = [&](int x, uint8_t a, uint8_t b, uint8_t c, Shape last) {
    l.buttons.push_back({{x, y, colW, keyH}, a, Label(a)});
    l.buttons.push_back({{x, y + keyH + keyGap, colW, keyH}, b, Label(b)});
    l.buttons.push_back({{x, y + 2 * (keyH + keyGap), colW, keyH}, c, Label(c), last});
  };
  column(x0, kSoft1, kHome, kTalk, Shape::Talk);
  column(rightX, kSoft2, kBack, kEnd, Shape::End);
  l.pad = {x0 + inner / 2, y + padSize / 2};
  l.padRadius = padSize / 2;
  int arm = padSize / 3;
  int px = l.pad.x - padSize / 2, py = y;
  l.buttons.push_back({{px + arm, py, arm, arm}, kUp, "", Shape::PadUp});
  l.buttons.push_back({{px + arm, py + 2 * arm, arm, padSize - 2 * arm}, kDown, "", Shape::PadDown});
  l.buttons.push_back({{px, py + arm, arm, arm}, kLeft, "", Shape::PadLeft});
  l.buttons.push_back({{px + 2 * arm, py + arm, padSize - 2 * arm, arm}, kRight, "", Shape::PadRight});
  l.buttons.push_back({{px + arm, py + arm, arm, arm}, kAction, Label(kAction), Shape::PadOk});
  y += padSize + 18;

  // The keypad.
  const int cellH = 28, gap = 7;
  int cellW = (inner - 2 * gap) / 3;
  auto row = [&](uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t vks[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
      l.buttons.push_back({{x0 + i * (cellW + gap), y, cellW, cellH}, vks[i], Label(vks[i])});
    y += cellH + gap;
  };
  row('1', '2', '3');
  row('4', '5', '6');
  row('7', '8', '9');
  row(kStar, '0', kPound);
  y += 14 - gap;

  l.body = {edge, edge, bodyW, y - edge};
  // Volume on the left edge, Power on the top edge, standing out of it.
  l.buttons.push_back({{edge - 5, l.screen.y + 30, 9, 44}, kVolUp, Label(kVolUp), Shape::Side});
  l.buttons.push_back({{edge - 5, l.screen.y + 80, 9, 44}, kVolDown, Label(kVolDown), Shape::Side});
  l.buttons.push_back({{edge + bodyW - 90, edge - 5, 52, 9}, kPower, Label(kPower), Shape::Side});
  // The legend's text grows with the zoom.
  l.legendScale = zoom >= 4 ? zoom / 2 : 1;
  l.legendX = edge + bodyW + 24;
  l.width = l.legendX + LegendWidth(l.legendScale) + 16;
  int legendBottom = l.bezel.y + LegendHeight(l.legendScale) + 16;
  l.height = SDL_max(y + edge, legendBottom);
  return l;
}

// The PC key the window's keyboard event stands for.
phone::keys::PcKey PcKeyOf(SDL_Keycode key) {
  using phone::keys::PcKey;
  switch (key) {
    case SDLK_F1: return PcKey::F1;
    case SDLK_F2: return PcKey::F2;
    case SDLK_F3: return PcKey::F3;
    case SDLK_F4: return PcKey::F4;
    case SDLK_F10: return PcKey::F10;
    case SDLK_F12: return PcKey::F12;
    case SDLK_HOME: return PcKey::Home;
    case SDLK_ESCAPE: return PcKey::Escape;
    case SDLK_BACKSPACE: return PcKey::Backspace;
    case SDLK_DELETE: return PcKey::Delete;
    case SDLK_RETURN: return PcKey::Enter;
    case SDLK_KP_ENTER: return PcKey::KeypadEnter;
    case SDLK_UP: return PcKey::Up;
    case SDLK_DOWN: return PcKey::Down;
    case SDLK_LEFT: return PcKey::Left;
    case SDLK_RIGHT: return PcKey::Right;
    case SDLK_PAGEUP: return PcKey::PageUp;
    case SDLK_PAGEDOWN: return PcKey::PageDown;
    case SDLK_ASTERISK: return PcKey::Asterisk;
    case SDLK_HASH: return PcKey::Hash;
    case SDLK_KP_MULTIPLY: return PcKey::KeypadMultiply;
    case SDLK_KP_0: return PcKey::Keypad0;
    default: break;
  }
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<PcKey>(static_cast<int>(PcKey::Digit0) + (key - SDLK_0));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    return static_cast<PcKey>(static_cast<int>(PcKey::Keypad1) + (key - SDLK_KP_1));
  return PcKey::None;
}


// ---------------------------------------------------------------- drawing

void SetColor(SDL_Renderer* r, uint32_t rgb, uint8_t alpha = 255) {
  SDL_SetRenderDrawColor(r, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
}

// A filled rectangle with corners of the given radius, row by row.
void FillRound(SDL_Renderer* r, const SDL_Rect& rc, int radius) {
  radius = SDL_min(radius, SDL_min(rc.w, rc.h) / 2);
  for (int y = 0; y < rc.h; ++y) {
    int inset = 0;
    int dy = y < radius ? radius - y : y >= rc.h - radius ? y - (rc.h - radius - 1) : 0;
    if (dy > 0) {
      double dx = radius - SDL_sqrt(static_cast<double>(radius * radius - (dy - 0.5) * (dy - 0.5)));
      inset = static_cast<int>(dx + 0.5);
    }
    SDL_RenderDrawLine(r, rc.x + inset, rc.y + y, rc.x + rc.w - 1 - inset, rc.y + y);
  }
}

void FillDisc(SDL_Renderer* r, int cx, int cy, int radius) {
  FillRound(r, {cx - radius, cy - radius, 2 * radius, 2 * radius}, radius);
}

// A small triangle pointing in (dx, dy), centred on (cx, cy).
void FillArrow(SDL_Renderer* r, int cx, int cy, int dx, int dy, int size) {
  for (int i = 0; i < size; ++i) {
    int half = size - 1 - i;
    int along = i - size / 2;
    if (dx)
      SDL_RenderDrawLine(r, cx + dx * along, cy - half, cx + dx * along, cy + half);
    else
      SDL_RenderDrawLine(r, cx - half, cy + dy * along, cx + half, cy + dy * along);
  }
}

constexpr uint32_t kDesk = 0x24272D, kBody = 0x3B4049, kBodyEdge = 0x4B515C, kBezel = 0x121416;
constexpr uint32_t kKey = 0x5A606C, kKeyEdge = 0x2A2D33, kKeyLit = 0xF0B030, kInk = 0xF2F2F2;
constexpr uint32_t kTalkKey = 0x2F8F46, kEndKey = 0xB3352E, kPadRing = 0x4E5460;

void DrawKey(SDL_Renderer* r, const Button& b) {
  uint32_t face = b.shape == Shape::Talk ? kTalkKey : b.shape == Shape::End ? kEndKey : kKey;
  if (b.down) face = kKeyLit;
  SetColor(r, kKeyEdge);
  FillRound(r, {b.rect.x, b.rect.y + 1, b.rect.w, b.rect.h}, b.rect.h / 2);
  SetColor(r, face);
  FillRound(r, {b.rect.x, b.rect.y, b.rect.w, b.rect.h - 1}, b.rect.h / 2);
  int scale = 2;
  int lw = LabelWidth(b.label, scale);
  if (lw > b.rect.w - 8) scale = 1, lw = LabelWidth(b.label, 1);
  SetColor(r, b.down ? 0x202020 : kInk);
  DrawLabel(r, b.rect.x + (b.rect.w - lw) / 2, b.rect.y + (b.rect.h - 1 - 7 * scale) / 2, b.label, scale);
}

void DrawPad(SDL_Renderer* r, const Layout& l) {
  const Button* arms[5] = {};
  for (const Button& b : l.buttons) {
    switch (b.shape) {
      case Shape::PadUp: arms[0] = &b; break;
      case Shape::PadDown: arms[1] = &b; break;
      case Shape::PadLeft: arms[2] = &b; break;
      case Shape::PadRight: arms[3] = &b; break;
      case Shape::PadOk: arms[4] = &b; break;
      default: break;
    }
  }
  int cx = l.pad.x, cy = l.pad.y, rad = l.padRadius;
  SetColor(r, kKeyEdge);
  FillDisc(r, cx, cy + 1, rad);
  SetColor(r, kPadRing);
  FillDisc(r, cx, cy, rad);
  // A pressed direction lights its part of the ring.
  int reach = rad * 2 / 3;
  const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    if (!arms[i]) continue;
    int ax = cx + dirs[i][0] * reach, ay = cy + dirs[i][1] * reach;
    if (arms[i]->down) {
      SetColor(r, kKeyLit);
      FillDisc(r, ax, ay, rad / 3);
    }
    SetColor(r, arms[i]->down ? 0x202020 : kInk);
    FillArrow(r, ax, ay, dirs[i][0], dirs[i][1], 7);
  }
  bool ok = arms[4] && arms[4]->down;
  SetColor(r, kKeyEdge);
  FillDisc(r, cx, cy + 1, rad * 2 / 5);
  SetColor(r, ok ? kKeyLit : kKey);
  FillDisc(r, cx, cy, rad * 2 / 5);
  SetColor(r, ok ? 0x202020 : kInk);
  DrawLabel(r, cx - LabelWidth("OK", 2) / 2, cy - 7, "OK", 2);
}

// What does not change: the body and its keys (all up), the bezel and the
// legend. Drawn once into a texture, so a frame is a few copies.
void DrawChrome(SDL_Renderer* renderer, const Layout& layout) {
  SetColor(renderer, kDesk);
  SDL_RenderClear(renderer);
  // The side keys stand out of the body's edges, so they go first.
  for (const Button& b : layout.buttons) {
    if (b.shape != Shape::Side) continue;
    SetColor(renderer, kKey);
    FillRound(renderer, b.rect, 3);
  }
  const SDL_Rect& body = layout.body;
  SetColor(renderer, kBodyEdge);
  FillRound(renderer, body, 30);
  SetColor(renderer, kBody);
  FillRound(renderer, {body.x + 2, body.y + 2, body.w - 4, body.h - 4}, 28);
  // The earpiece.
  SetColor(renderer, kBezel);
  FillRound(renderer, {body.x + body.w / 2 - 28, body.y + 14, 56, 6}, 3);
  FillRound(renderer, layout.bezel, 6);
  for (const Button& b : layout.buttons)
    if (b.shape == Shape::Key || b.shape == Shape::Talk || b.shape == Shape::End) DrawKey(renderer, b);
  DrawPad(renderer, layout);

  // The side keys' names, on the body beside them.
  SetColor(renderer, 0xAEB4BE);
  for (const Button& b : layout.buttons) {
    if (b.shape != Shape::Side) continue;
    if (b.rect.w < b.rect.h)  // volume, on the left edge
      DrawLabel(renderer, body.x + 8, b.rect.y + (b.rect.h - 7) / 2, b.label, 1);
    else  // Power, on the top edge
      DrawLabel(renderer, b.rect.x + (b.rect.w - LabelWidth(b.label, 1)) / 2, body.y + 8, b.label, 1);
  }

  // The legend: each PC key beside the phone key it stands for.
  int s = layout.legendScale;
  int y = layout.bezel.y;
  SetColor(renderer, kInk);
  DrawLabel(renderer, layout.legendX, y, "PC KEYS", 2 * s);
  y += 34 * s;
  for (const auto& line : LegendLines()) {
    std::string keys = Upper(line.pcKeys), role = Upper(line.role);
    int w = LabelWidth(keys.c_str(), s);
    SetColor(renderer, kKey);
    FillRound(renderer, {layout.legendX - 4 * s, y - 4 * s, w + 8 * s, 15 * s}, 3 * s);
    SetColor(renderer, kInk);
    DrawLabel(renderer, layout.legendX, y, keys.c_str(), s);
    SetColor(renderer, 0xAEB4BE);
    DrawLabel(renderer, layout.legendX + LegendColumn() * s, y, role.c_str(), s);
    y += kLegendRow * s;
  }
  SetColor(renderer, 0x8A909A);
  y += 10 * s;
  DrawLabel(renderer, layout.legendX, y, "CLICK THE KEYS TOO", s);
}

// One frame of the window: the chrome (drawn afresh when there is no
// texture for it), the screen (dimmed as the backlight says), and the keys
// that are down, lit.
void Compose(SDL_Renderer* renderer, SDL_Texture* chrome, SDL_Texture* texture, const Layout& layout,
             const SDL_Rect& view, const std::vector<uint32_t>& frame, int screenWidth, Backlight light,
             bool flash) {
  // The phone stands in the middle of a window larger than it.
  SDL_RenderSetViewport(renderer, nullptr);
  SetColor(renderer, kDesk);
  SDL_RenderClear(renderer);
  SDL_RenderSetViewport(renderer, &view);
  if (chrome)
    SDL_RenderCopy(renderer, chrome, nullptr, nullptr);
  else
    DrawChrome(renderer, layout);
  if (flash) {
    // A screenshot flashes the bezel.
    SetColor(renderer, 0xFFFFFF);
    FillRound(renderer, layout.bezel, 6);
  }
  SDL_UpdateTexture(texture, nullptr, frame.data(), screenWidth * 4);
  SDL_RenderCopy(renderer, texture, nullptr, &layout.screen);
  if (light != Backlight::On) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, light == Backlight::Dim ? 150 : 255);
    SDL_RenderFillRect(renderer, &layout.screen);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  }
  bool padDown = false;
  for (const Button& b : layout.buttons) {
    if (!b.down) continue;
    switch (b.shape) {
      case Shape::Side:
        SetColor(renderer, kKeyLit);
        FillRound(renderer, b.rect, 3);
        break;
      case Shape::Key:
      case Shape::Talk:
      case Shape::End:
        DrawKey(renderer, b);
        break;
      default:
        padDown = true;
        break;
    }
  }
  if (padDown) DrawPad(renderer, layout);
}

SDL_Texture* MakeChrome(SDL_Renderer* renderer, const Layout& layout) {
  if (!SDL_RenderTargetSupported(renderer)) return nullptr;
  SDL_Texture* chrome = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                          layout.width, layout.height);
  if (!chrome) return nullptr;
  if (SDL_SetRenderTarget(renderer, chrome) != 0) {
    SDL_DestroyTexture(chrome);
    return nullptr;
  }
  DrawChrome(renderer, layout);
  SDL_SetRenderTarget(renderer, nullptr);
  return chrome;
}

// The largest whole zoom at which the phone and its legend fit the window.
int FitZoom(int windowW, int windowH, int screenW, int screenH) {
  for (int zoom = 16; zoom > 1; --zoom) {
    Layout l = MakeLayout(screenW, screenH, zoom);
    if (l.width <= windowW && l.height <= windowH) return zoom;
  }
  return 1;
}

SDL_Rect Centered(const Layout& l, int windowW, int windowH) {
  return {SDL_max(0, (windowW - l.width) / 2), SDL_max(0, (windowH - l.height) / 2), l.width, l.height};
}

}  // namespace

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  // A video driver chosen by hand (offscreen, kmsdrm, ...) needs neither.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return (x && *x) || (w && *w) || (driver && *driver);
}

namespace {

// The phone side writes the screen here through the inbox; the window
// uploads it when a new one arrived.
struct Shared {
  std::mutex m;
  std::vector<uint32_t> pixels;
  uint64_t generation = ~0ull;
  bool fresh = false;
  bool pending = false;  // a fetch is in the inbox
  bool closed = false;   // the window is gone: fetch nothing more
};

// Travels with a fetch through the inbox and ends it when the work is
// gone, whether it ran or was dropped (a reboot empties the inbox), so the
// window never waits for a fetch that will not come.
struct FetchTicket {
  std::shared_ptr<Shared> shared;
  ~FetchTicket() {
    std::lock_guard<std::mutex> lk(shared->m);
    shared->pending = false;
  }
};

}  // namespace

int RunWindow(const WindowOptions& o, const std::function<bool()>& stop, std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return 1;
  }
  int zoom = o.zoom;
  Layout layout = MakeLayout(o.screenWidth, o.screenHeight, zoom);
  SDL_Window* window = SDL_CreateWindow("Halyard phone", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        layout.width, layout.height, SDL_WINDOW_RESIZABLE);
  SDL_Rect view = {0, 0, layout.width, layout.height};
  if (window) {
    Layout smallest = MakeLayout(o.screenWidth, o.screenHeight, 1);
    SDL_SetWindowMinimumSize(window, smallest.width, smallest.height);
  }
  phone::keys::Matcher matcher;
  // Every key's light follows the matcher.
  auto relight = [&] {
    for (Button& b : layout.buttons) b.down = phone::keys::IsDown(matcher, b.vk);
  };
  auto send = [&](const std::optional<phone::keys::KeyEvent>& e) {
    if (!e) return;
    if (o.key) o.key(e->vk, e->action);
    relight();
  };
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    if (error) *error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, o.screenWidth,
                                           o.screenHeight);
  std::vector<uint32_t> frame(static_cast<size_t>(o.screenWidth) * o.screenHeight);
  SDL_Texture* chrome = MakeChrome(renderer, layout);

  auto shared = std::make_shared<Shared>();
  shared->pixels.resize(frame.size());

  SDL_StartTextInput();
  bool dirty = true;
  Backlight lastLight = Backlight::On;
  bool quit = false;
  // Busy while something happens (a key, a new picture): then the screen is
  // looked at every frame; after a while of nothing, a few times a second,
  // so that a phone at rest costs the host next to nothing.
  Uint32 lastActivity = SDL_GetTicks();
  Uint32 flashUntil = 0;
  bool flashing = false;
  while (!quit && !(stop && stop())) {
    bool post = false;
    {
      std::lock_guard<std::mutex> lk(shared->m);
      if (!shared->pending && o.fetchScreen && o.post) {
        shared->pending = true;
        post = true;
      }
      if (shared->fresh) {
        frame = shared->pixels;
        shared->fresh = false;
        dirty = true;
        lastActivity = SDL_GetTicks();
      }
    }
    if (post) {
      auto ticket = std::make_shared<FetchTicket>();
      ticket->shared = shared;
      auto fetch = o.fetchScreen;
      o.post([ticket, fetch] {
        Shared& s = *ticket->shared;
        std::lock_guard<std::mutex> lk(s.m);
        if (!s.closed && fetch(&s.generation, s.pixels.data())) s.fresh = true;
      });
    }
    if ((SDL_GetTicks() < flashUntil) != flashing) {
      flashing = !flashing;
      dirty = true;
    }
    Backlight light = o.backlight ? o.backlight() : Backlight::On;
    if (light != lastLight) {
      lastLight = light;
      dirty = true;
    }

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          using phone::keys::KeyAction;
          lastActivity = SDL_GetTicks();
          KeyAction action = ev.type == SDL_KEYDOWN ? KeyAction::Down : KeyAction::Up;
          phone::keys::PcKey key = PcKeyOf(ev.key.keysym.sym);
          if (key == phone::keys::PcKey::F12) {
            if (action == KeyAction::Down && !ev.key.repeat && o.screenshot) {
              o.screenshot();
              flashUntil = SDL_GetTicks() + 150;
              dirty = true;
            }
            break;
          }
          bool shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
          send(phone::keys::MatchPcKey(&matcher, key, action, shift, ev.key.repeat != 0));
          dirty = true;
          break;
        }
        case SDL_TEXTINPUT: {
          lastActivity = SDL_GetTicks();
          // Whole characters, whatever the keyboard layout made of the keys;
          // digits, star and pound are phone keys and came as key events.
          std::u16string text = phone::keys::TypedText(ev.text.text);
          if (!text.empty() && o.type) o.type(text);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          using phone::keys::KeyAction;
          lastActivity = SDL_GetTicks();
          bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          SDL_Point pt{ev.button.x - view.x, ev.button.y - view.y};
          for (Button& b : layout.buttons) {
            if (down && SDL_PointInRect(&pt, &b.rect))
              send(phone::keys::MatchClick(&matcher, b.vk, KeyAction::Down));
            else if (!down)
              send(phone::keys::MatchClick(&matcher, b.vk, KeyAction::Up));
          }
          dirty = true;
          break;
        }
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while the window did not see it must not stay down.
            for (const auto& e : phone::keys::ReleaseAll(&matcher))
              if (o.key) o.key(e.vk, e.action);
            relight();
          }
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int fit = FitZoom(ev.window.data1, ev.window.data2, o.screenWidth, o.screenHeight);
            if (fit != zoom) {
              zoom = fit;
              layout = MakeLayout(o.screenWidth, o.screenHeight, zoom);
              relight();
              if (chrome) SDL_DestroyTexture(chrome);
              chrome = MakeChrome(renderer, layout);
            }
            view = Centered(layout, ev.window.data1, ev.window.data2);
          }
          dirty = true;
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          // The chrome's texture lost its pixels.
          if (chrome) SDL_DestroyTexture(chrome);
          chrome = MakeChrome(renderer, layout);
          dirty = true;
          break;
        default:
          break;
      }
    }

    if (dirty) {
      dirty = false;
      Compose(renderer, chrome, texture, layout, view, frame, o.screenWidth, lastLight, flashing);
      SDL_RenderPresent(renderer);
    }
    // 60 frames a second while busy, five looks a second for a while after,
    // then two: what the phone changes by itself (the clock turning) shows
    // within half a second. Input ends the wait at once either way.
    Uint32 quiet = SDL_GetTicks() - lastActivity;
    SDL_WaitEventTimeout(nullptr, quiet < 2000 ? 16 : quiet < 10000 ? 200 : 500);
  }
  {
    std::lock_guard<std::mutex> lk(shared->m);
    shared->closed = true;
  }
  if (!o.shotFile.empty() && o.savePng) {
    // The last frame once more, read back before it would be shown.
    Compose(renderer, chrome, texture, layout, view, frame, o.screenWidth, lastLight, false);
    std::vector<uint32_t> shot(static_cast<size_t>(layout.width) * layout.height);
    std::string why;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.data(), layout.width * 4) != 0)
      std::fprintf(stderr, "halyard-phone: cannot read the window back: %s\n", SDL_GetError());
    else if (!o.savePng(o.shotFile, layout.width, layout.height, shot.data(), &why))
      std::fprintf(stderr, "halyard-phone: cannot write %s: %s\n", o.shotFile.c_str(), why.c_str());
  }
  SDL_StopTextInput();
  if (chrome) SDL_DestroyTexture(chrome);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace frontend
