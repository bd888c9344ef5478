// The SDL2 window of halyard-phone.
#include "frontend/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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

struct Button {
  SDL_Rect rect;
  uint8_t vk;
  const char* label;
  bool down = false;
  bool mouse = false;
};

struct Layout {
  int width = 0, height = 0;
  SDL_Rect screen{};
  std::vector<Button> buttons;
  int legendX = 0;
};

Layout MakeLayout(int w, int h, int zoom) {
  Layout l;
  const int margin = 28;
  const int gap = 8;
  l.screen = {margin, margin + 16, w * zoom, h * zoom};
  int bodyW = w * zoom + 2 * margin;
  int cellW = (w * zoom - 2 * gap) / 3;
  int cellH = 30;
  int y = l.screen.y + l.screen.h + 20;
  auto row = [&](uint8_t a, const char* la, uint8_t b, const char* lb, uint8_t c, const char* lc) {
    const uint8_t vks[3] = {a, b, c};
    const char* labels[3] = {la, lb, lc};
    for (int i = 0; i < 3; ++i)
      if (labels[i])
        l.buttons.push_back({{margin + i * (cellW + gap), y, cellW, cellH}, vks[i], labels[i]});
    y += cellH + gap;
  };
  row(kSoft1, "SOFT 1", kUp, "^", kSoft2, "SOFT 2");
  row(kLeft, "<", kAction, "OK", kRight, ">");
  row(kHome, "HOME", kDown, "DOWN", kBack, "BACK");
  row(kTalk, "TALK", 0, nullptr, kEnd, "END");
  y += 6;
  row('1', "1", '2', "2 ABC", '3', "3 DEF");
  row('4', "4 GHI", '5', "5 JKL", '6', "6 MNO");
  row('7', "7 PQRS", '8', "8 TUV", '9', "9 WXYZ");
  row(kStar, "*", '0', "0 +", kPound, "#");
  // Volume on the left edge, power on the top edge.
  l.buttons.push_back({{4, l.screen.y + 40, 18, 50}, kVolUp, "+"});
  l.buttons.push_back({{4, l.screen.y + 100, 18, 50}, kVolDown, "-"});
  l.buttons.push_back({{bodyW - 70, 6, 50, 14}, kPower, "PWR"});
  l.legendX = bodyW + 16;
  l.width = bodyW + 250;
  l.height = y + margin;
  return l;
}

const char* const kLegend[] = {
    "PC KEYS",       "",
    "F1  F2   SOFT KEYS", "F3       TALK",   "F4       END",
    "HOME     HOME",  "ESC BKSP BACK",    "ENTER    ACTION",
    "ARROWS   NAVIGATION", "0-9 * #  KEYPAD", "PGUP     VOLUME +",
    "PGDN     VOLUME -", "F10      POWER",  "F12      SCREENSHOT",
    "LETTERS  TYPE TEXT",
};

int PcKeyToPhone(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1: return kSoft1;
    case SDLK_F2: return kSoft2;
    case SDLK_F3: return kTalk;
    case SDLK_F4: return kEnd;
    case SDLK_HOME: return kHome;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return kBack;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kAction;
    case SDLK_UP: return kUp;
    case SDLK_DOWN: return kDown;
    case SDLK_LEFT: return kLeft;
    case SDLK_RIGHT: return kRight;
    case SDLK_PAGEUP: return kVolUp;
    case SDLK_PAGEDOWN: return kVolDown;
    case SDLK_F10: return kPower;
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY: return kStar;
    case SDLK_HASH: return kPound;
    default: break;
  }
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return '1' + (key - SDLK_KP_1);
  if (key == SDLK_KP_0) return '0';
  return -1;
}

}  // namespace

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int RunWindow(const WindowOptions& o, const std::function<bool()>& stop, std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return 1;
  }
  Layout layout = MakeLayout(o.screenWidth, o.screenHeight, o.zoom);
  SDL_Window* window = SDL_CreateWindow("Halyard phone", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, layout.width, layout.height, 0);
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

  // The phone side writes the screen here through the inbox; the window
  // uploads it when a new one arrived.
  struct Shared {
    std::mutex m;
    std::vector<uint32_t> pixels;
    uint64_t generation = ~0ull;
    bool fresh = false;
    bool pending = false;
  };
  auto shared = std::make_shared<Shared>();
  shared->pixels.resize(frame.size());

  SDL_StartTextInput();
  bool dirty = true;
  Backlight lastLight = Backlight::On;
  bool quit = false;
  while (!quit && !(stop && stop())) {
    {
      std::lock_guard<std::mutex> lk(shared->m);
      if (!shared->pending && o.fetchScreen && o.post) {
        shared->pending = true;
        std::weak_ptr<Shared> weak = shared;
        auto fetch = o.fetchScreen;
        o.post([weak, fetch] {
          auto s = weak.lock();
          if (!s) return;
          std::lock_guard<std::mutex> lk2(s->m);
          if (fetch(&s->generation, s->pixels.data())) s->fresh = true;
          s->pending = false;
        });
      }
      if (shared->fresh) {
        frame = shared->pixels;
        shared->fresh = false;
        dirty = true;
      }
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
          bool down = ev.type == SDL_KEYDOWN;
          if (ev.key.keysym.sym == SDLK_F12) {
            if (down && !ev.key.repeat && o.screenshot) o.screenshot();
            break;
          }
          SDL_Keycode sym = ev.key.keysym.sym;
          // Shifted digits on a PC keyboard: * and #.
          if ((ev.key.keysym.mod & KMOD_SHIFT) && sym == SDLK_8) sym = SDLK_ASTERISK;
          if ((ev.key.keysym.mod & KMOD_SHIFT) && sym == SDLK_3) sym = SDLK_HASH;
          int vk = PcKeyToPhone(sym);
          if (vk < 0 || ev.key.repeat) break;  // the phone makes its own repeats
          for (Button& b : layout.buttons)
            if (b.vk == vk) b.down = down;
          if (o.key) o.key(static_cast<uint8_t>(vk), down);
          dirty = true;
          break;
        }
        case SDL_TEXTINPUT: {
          // Letters and punctuation type into the focused window; digits,
          // star and pound are phone keys and arrive as key events.
          for (const char* p = ev.text.text; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c >= 0x80) continue;
            if (o.type) o.type(static_cast<char16_t>(c));
          }
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          SDL_Point pt{ev.button.x, ev.button.y};
          for (Button& b : layout.buttons) {
            bool inside = SDL_PointInRect(&pt, &b.rect);
            if (down && inside) {
              b.down = b.mouse = true;
              if (o.key) o.key(b.vk, true);
              dirty = true;
            } else if (!down && b.mouse) {
              b.down = b.mouse = false;
              if (o.key) o.key(b.vk, false);
              dirty = true;
            }
          }
          break;
        }
        case SDL_WINDOWEVENT:
          dirty = true;
          break;
        default:
          break;
      }
    }

    if (dirty) {
      dirty = false;
      SDL_SetRenderDrawColor(renderer, 0x26, 0x2A, 0x30, 255);
      SDL_RenderClear(renderer);
      // Body.
      SDL_Rect body{0, 0, layout.legendX - 16, layout.height};
      SDL_SetRenderDrawColor(renderer, 0x3A, 0x3F, 0x48, 255);
      SDL_RenderFillRect(renderer, &body);
      SDL_SetRenderDrawColor(renderer, 0x1A, 0x1C, 0x20, 255);
      SDL_Rect speaker{body.w / 2 - 30, 20, 60, 5};
      SDL_RenderFillRect(renderer, &speaker);
      // Screen.
      SDL_UpdateTexture(texture, nullptr, frame.data(), o.screenWidth * 4);
      SDL_RenderCopy(renderer, texture, nullptr, &layout.screen);
      if (lastLight != Backlight::On) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, lastLight == Backlight::Dim ? 150 : 235);
        SDL_RenderFillRect(renderer, &layout.screen);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      }
      // Keys.
      for (const Button& b : layout.buttons) {
        if (b.down)
          SDL_SetRenderDrawColor(renderer, 0xF0, 0xB0, 0x30, 255);
        else
          SDL_SetRenderDrawColor(renderer, 0x5A, 0x60, 0x6C, 255);
        SDL_RenderFillRect(renderer, &b.rect);
        SDL_SetRenderDrawColor(renderer, 0x22, 0x24, 0x28, 255);
        SDL_RenderDrawRect(renderer, &b.rect);
        int scale = b.rect.h >= 24 ? 2 : 1;
        int lw = LabelWidth(b.label, scale);
        if (lw > b.rect.w - 4) scale = 1, lw = LabelWidth(b.label, 1);
        SDL_SetRenderDrawColor(renderer, b.down ? 0x20 : 0xF2, b.down ? 0x20 : 0xF2,
                               b.down ? 0x20 : 0xF2, 255);
        DrawLabel(renderer, b.rect.x + (b.rect.w - lw) / 2, b.rect.y + (b.rect.h - 7 * scale) / 2,
                  b.label, scale);
      }
      // Legend.
      SDL_SetRenderDrawColor(renderer, 0xD8, 0xDC, 0xE2, 255);
      int y = 40;
      for (const char* line : kLegend) {
        DrawLabel(renderer, layout.legendX, y, line, 1);
        y += 14;
      }
      SDL_RenderPresent(renderer);
    }
    // About 30 frames a second; at rest this costs next to nothing.
    SDL_WaitEventTimeout(nullptr, 33);
  }
  SDL_StopTextInput();
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace frontend
