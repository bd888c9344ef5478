// The edit control: window class "EDIT", a system class every process can
// create. One line, or many with ES_MULTILINE (wrapped at blanks unless
// ES_AUTOHSCROLL); a blinking caret while it has the focus; Shift with the
// movement keys selects; Ctrl+A/C/X/V/Z/Y select all, copy, cut, paste, undo
// and redo, with a history of steps (consecutive typing is one step).
// Ctrl and Shift are read with GetKeyState, so they count as they were when
// the key message was made. The text is kept as the window's title too, so
// GetWindowTextW reads it from any process.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "user/families.h"
#include "user/user.h"

namespace user {
namespace {

const char16_t kEditClass[] = u"EDIT";
constexpr UINT_PTR kBlinkTimer = 0x4544;  // "ED"
constexpr UINT kBlinkMs = 500;
constexpr size_t kHistory = 100;
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMultiLineLimit = 0x7FFFFFFE;

struct Step {
  size_t pos = 0;
  std::u16string removed;
  std::u16string inserted;
  size_t anchorBefore = 0, caretBefore = 0;
  bool typing = false;
};

struct Edit {
  HWND hwnd = nullptr;
  DWORD style = 0;
  std::u16string text;
  size_t anchor = 0, caret = 0;
  std::vector<Step> undo, redo;
  bool typingOpen = false;  // the next typed character joins the last step
  bool caretOn = false;
  bool modified = false;
  bool controlCharTaken = false;  // a Ctrl+letter acted at its key: its WM_CHAR is dropped
  size_t limit = kDefaultLimit;
  int scrollX = 0;
  int firstLine = 0;
  int wantX = -1;  // the column up and down keep
  HFONT font = nullptr;

  bool Multi() const { return (style & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (style & ES_READONLY) != 0; }
  size_t SelStart() const { return std::min(anchor, caret); }
  size_t SelEnd() const { return std::max(anchor, caret); }
};

std::map<HWND, std::unique_ptr<Edit>>& Edits() {
  static std::map<HWND, std::unique_ptr<Edit>> edits;
  return edits;
}

Edit* Of(HWND hwnd) {
  auto it = Edits().find(hwnd);
  return it == Edits().end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- text positions
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

size_t Next(const Edit& e, size_t p) {
  if (p >= e.text.size()) return e.text.size();
  if (e.text[p] == u'\r' && p + 1 < e.text.size() && e.text[p + 1] == u'\n') return p + 2;
  return p + 1;
}

size_t Prev(const Edit& e, size_t p) {
  if (p == 0) return 0;
  if (p >= 2 && e.text[p - 1] == u'\n' && e.text[p - 2] == u'\r') return p - 2;
  return p - 1;
}

bool IsWordChar(char16_t c) { return !(c == u' ' || c == u'\t' || IsBreak(c)); }

size_t WordRight(const Edit& e, size_t p) {
  size_t n = e.text.size();
  while (p < n && IsWordChar(e.text[p])) ++p;
  while (p < n && !IsWordChar(e.text[p])) p = Next(e, p);
  return p;
}

size_t WordLeft(const Edit& e, size_t p) {
  while (p > 0 && !IsWordChar(e.text[p - 1])) p = Prev(e, p);
  while (p > 0 && IsWordChar(e.text[p - 1])) --p;
  return p;
}

// ---------------------------------------------------------------- layout
struct Line {
  size_t start = 0, end = 0;  // the characters shown, without the line break
};

struct Metrics {
  RECT inner{};     // where text goes, client coordinates
  int lineHeight = 13;
  int tab = 16;
};

class Canvas {
 public:
  explicit Canvas(const Edit& e) : hwnd_(e.hwnd), dc_(GetDC(e.hwnd)) {
    old_ = SelectObject(dc_, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(SYSTEM_FONT));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

Metrics MetricsOf(const Edit& e, HDC dc) {
  Metrics m;
  RECT client{};
  GetClientRect(e.hwnd, &client);
  int border = (e.style & WS_BORDER) ? 1 : 0;
  m.inner = RECT{client.left + border + 2, client.top + border + 1, client.right - border - 2,
                 client.bottom - border - 1};
  if (m.inner.right < m.inner.left) m.inner.right = m.inner.left;
  if (m.inner.bottom < m.inner.top) m.inner.bottom = m.inner.top;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  m.lineHeight = std::max<int>(1, tm.tmHeight);
  SIZE space{};
  GetTextExtentPoint32W(dc, u" ", 1, &space);
  m.tab = std::max<int>(4, 4 * space.cx);
  return m;
}

// The text as it is shown (ES_PASSWORD: stars).
std::u16string Display(const Edit& e, size_t start, size_t end) {
  std::u16string s = e.text.substr(start, end - start);
  if (e.style & ES_PASSWORD)
    for (auto& c : s) c = u'*';
  return s;
}

// x of every boundary from start to end (end - start + 1 values), tabs
// stopping at multiples of the tab width.
std::vector<int> Xs(const Edit& e, HDC dc, const Metrics& m, size_t start, size_t end) {
  std::u16string s = Display(e, start, end);
  std::vector<int> xs(s.size() + 1, 0);
  int x = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == u'\t') {
      x = (x / m.tab + 1) * m.tab;
      xs[++i] = x;
      continue;
    }
    size_t j = i;
    while (j < s.size() && s[j] != u'\t') ++j;
    std::vector<INT> dx(j - i);
    GetTextExtentExPointW(dc, s.c_str() + i, static_cast<int>(j - i), INT_MAX, nullptr, dx.data(), nullptr);
    for (size_t k = i; k < j; ++k) xs[k + 1] = x + dx[k - i];
    x = xs[j];
    i = j;
  }
  return xs;
}

bool Wraps(const Edit& e) { return e.Multi() && !(e.style & ES_AUTOHSCROLL); }

std::vector<Line> Lines(const Edit& e, HDC dc, const Metrics& m) {
  std::vector<Line> lines;
  if (!e.Multi()) {
    lines.push_back(Line{0, e.text.size()});
    return lines;
  }
  const int width = std::max<int>(1, m.inner.right - m.inner.left);
  size_t p = 0, n = e.text.size();
  for (;;) {
    size_t hardEnd = p;
    while (hardEnd < n && !IsBreak(e.text[hardEnd])) ++hardEnd;
    if (!Wraps(e)) {
      lines.push_back(Line{p, hardEnd});
    } else {
      std::vector<int> xs = Xs(e, dc, m, p, hardEnd);
      size_t s = p;
      for (;;) {
        size_t k = s;
        while (k < hardEnd && xs[k + 1 - p] - xs[s - p] <= width) ++k;
        if (k >= hardEnd) {
          lines.push_back(Line{s, hardEnd});
          break;
        }
        if (k == s) k = s + 1;  // a character wider than the control stays whole
        size_t brk = k;
        for (size_t b = k; b > s + 1; --b)
          if (e.text[b - 1] == u' ' || e.text[b - 1] == u'\t') {
            brk = b;
            break;
          }
        // Blanks at the break stay on this line.
        while (brk < hardEnd && e.text[brk] == u' ') ++brk;
        lines.push_back(Line{s, brk});
        s = brk;
        if (s >= hardEnd) break;
      }
    }
    if (hardEnd >= n) break;
    p = Next(e, hardEnd);
    if (p >= n) {
      lines.push_back(Line{n, n});
      break;
    }
  }
  return lines;
}

// The visual line a position is on (at a wrap, the next line).
int LineOf(const std::vector<Line>& lines, size_t pos) {
  for (size_t i = 0; i < lines.size(); ++i) {
    bool wrapsOn = i + 1 < lines.size() && lines[i + 1].start == lines[i].end;
    if (pos >= lines[i].start && (pos < lines[i].end || (pos == lines[i].end && !wrapsOn)))
      return static_cast<int>(i);
  }
  return lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
}

// The position on a line nearest to x.
size_t PosAt(const Edit& e, HDC dc, const Metrics& m, const Line& line, int x) {
  std::vector<int> xs = Xs(e, dc, m, line.start, line.end);
  size_t best = 0;
  for (size_t i = 0; i < xs.size(); ++i)
    if (std::abs(xs[i] - x) < std::abs(xs[best] - x)) best = i;
  return line.start + best;
}

int XOf(const Edit& e, HDC dc, const Metrics& m, const Line& line, size_t pos) {
  std::vector<int> xs = Xs(e, dc, m, line.start, line.end);
  size_t i = std::min(pos, line.end) - line.start;
  return xs[i];
}

int VisibleLines(const Metrics& m) {
  return std::max(1, static_cast<int>((m.inner.bottom - m.inner.top) / m.lineHeight));
}

// Scrolls so that the caret shows.
void KeepCaretVisible(Edit* e, HDC dc, const Metrics& m, const std::vector<Line>& lines) {
  int line = LineOf(lines, e->caret);
  int x = XOf(*e, dc, m, lines[static_cast<size_t>(line)], e->caret);
  if (e->Multi()) {
    int visible = VisibleLines(m);
    if (line < e->firstLine) e->firstLine = line;
    if (line >= e->firstLine + visible) e->firstLine = line - visible + 1;
    e->firstLine = std::clamp(e->firstLine, 0, std::max(0, static_cast<int>(lines.size()) - 1));
  }
  if (!Wraps(*e)) {
    int width = m.inner.right - m.inner.left;
    if (x - e->scrollX > width - 1) e->scrollX = x - width + 1 + width / 4;
    if (x < e->scrollX) e->scrollX = std::max(0, x - width / 4);
  } else {
    e->scrollX = 0;
  }
}

// ---------------------------------------------------------------- painting
bool HasFocus(const Edit& e) { return GetFocus() == e.hwnd; }

void Paint(Edit* e, HDC dc) {
  RECT client{};
  GetClientRect(e->hwnd, &client);
  if (e->style & WS_BORDER) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT in{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FillRect(dc, &in, GetSysColorBrush(COLOR_WINDOW));
  } else {
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  }
  HGDIOBJ old = SelectObject(dc, e->font ? static_cast<HGDIOBJ>(e->font) : GetStockObject(SYSTEM_FONT));
  Metrics m = MetricsOf(*e, dc);
  std::vector<Line> lines = Lines(*e, dc, m);
  KeepCaretVisible(e, dc, m, lines);
  SetBkMode(dc, TRANSPARENT);
  const bool focused = HasFocus(*e);
  const bool showSel = focused || (e->style & ES_NOHIDESEL);
  const size_t selA = e->SelStart(), selB = e->SelEnd();
  const int visible = VisibleLines(m) + 1;
  for (int li = e->firstLine; li < static_cast<int>(lines.size()) && li < e->firstLine + visible; ++li) {
    const Line& line = lines[static_cast<size_t>(li)];
    int y = m.inner.top + (li - e->firstLine) * m.lineHeight;
    if (y >= m.inner.bottom) break;
    std::vector<int> xs = Xs(*e, dc, m, line.start, line.end);
    int x0 = m.inner.left - e->scrollX;
    RECT clip{m.inner.left, y, m.inner.right, std::min<LONG>(y + m.lineHeight, m.inner.bottom)};
    // Runs of one colour, split at the selection and at tabs.
    size_t i = line.start;
    while (i < line.end) {
      bool sel = showSel && i >= selA && i < selB;
      size_t j = i;
      while (j < line.end && (showSel && j >= selA && j < selB) == sel && e->text[j] != u'\t') ++j;
      if (j == i) j = i + 1;  // a tab alone
      int xa = x0 + xs[i - line.start], xb = x0 + xs[j - line.start];
      if (sel) {
        RECT r{std::max<LONG>(xa, clip.left), clip.top, std::min<LONG>(xb, clip.right), clip.bottom};
        if (r.right > r.left) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      if (e->text[i] != u'\t') {
        std::u16string run = Display(*e, i, j);
        SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        ExtTextOutW(dc, xa, y, ETO_CLIPPED, &clip, run.c_str(), static_cast<UINT>(run.size()), nullptr);
      }
      i = j;
    }
  }
  if (focused && e->caretOn) {
    int li = LineOf(lines, e->caret);
    if (li >= e->firstLine && li < e->firstLine + visible) {
      const Line& line = lines[static_cast<size_t>(li)];
      int x = m.inner.left - e->scrollX + XOf(*e, dc, m, line, e->caret);
      int y = m.inner.top + (li - e->firstLine) * m.lineHeight;
      RECT caret{x, y, x + 1, std::min<LONG>(y + m.lineHeight, m.inner.bottom)};
      if (x >= m.inner.left - 1 && x <= m.inner.right)
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old);
}

void Redraw(Edit* e) { InvalidateRect(e->hwnd, nullptr, FALSE); }

// The blink timer runs for the control's life: activation moves the focus
// without telling the windows, so each tick asks where the focus is.
void RestartBlink(Edit* e) {
  e->caretOn = true;
  SetTimer(e->hwnd, kBlinkTimer, kBlinkMs, nullptr);
}

// ---------------------------------------------------------------- changes
void Notify(Edit* e, WORD code) {
  HWND parent = GetParent(e->hwnd);
  if (parent && (GetWindowLongW(e->hwnd, GWL_STYLE) & WS_CHILD))
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongW(e->hwnd, GWL_ID), code),
                 reinterpret_cast<LPARAM>(e->hwnd));
}

void Mirror(Edit* e) {
  // The window manager's title holds the text for GetWindowTextW.
  DefWindowProcW(e->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e->text.c_str()));
}

void Changed(Edit* e) {
  e->modified = true;
  Mirror(e);
  RestartBlink(e);
  Redraw(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

// Replaces the selection with s, as one step of the history.
bool Replace(Edit* e, std::u16string s, bool typing) {
  if (e->style & ES_NUMBER) std::erase_if(s, [](char16_t c) { return c < u'0' || c > u'9'; });
  if (e->style & ES_UPPERCASE)
    for (auto& c : s) c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
  if (e->style & ES_LOWERCASE)
    for (auto& c : s) c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
  if (!e->Multi()) std::erase_if(s, IsBreak);
  size_t a = e->SelStart(), b = e->SelEnd();
  size_t room = e->limit > e->text.size() - (b - a) ? e->limit - (e->text.size() - (b - a)) : 0;
  if (s.size() > room) {
    s.resize(room);
    Notify(e, EN_MAXTEXT);
  }
  if (a == b && s.empty()) return false;
  Step step;
  step.pos = a;
  step.removed = e->text.substr(a, b - a);
  step.inserted = s;
  step.anchorBefore = e->anchor;
  step.caretBefore = e->caret;
  step.typing = typing && step.removed.empty();
  e->text.replace(a, b - a, s);
  e->anchor = e->caret = a + s.size();
  Step* last = e->undo.empty() ? nullptr : &e->undo.back();
  if (step.typing && e->typingOpen && last && last->typing &&
      last->pos + last->inserted.size() == a) {
    last->inserted += s;
  } else {
    e->undo.push_back(std::move(step));
    if (e->undo.size() > kHistory) e->undo.erase(e->undo.begin());
  }
  e->typingOpen = typing;
  e->redo.clear();
  e->wantX = -1;
  Changed(e);
  return true;
}

bool Undo(Edit* e) {
  if (e->undo.empty()) return false;
  Step s = std::move(e->undo.back());
  e->undo.pop_back();
  e->text.replace(s.pos, s.inserted.size(), s.removed);
  e->anchor = std::min(s.anchorBefore, e->text.size());
  e->caret = std::min(s.caretBefore, e->text.size());
  e->redo.push_back(std::move(s));
  e->typingOpen = false;
  Changed(e);
  return true;
}

bool Redo(Edit* e) {
  if (e->redo.empty()) return false;
  Step s = std::move(e->redo.back());
  e->redo.pop_back();
  e->text.replace(s.pos, s.removed.size(), s.inserted);
  e->anchor = e->caret = s.pos + s.inserted.size();
  e->undo.push_back(std::move(s));
  e->typingOpen = false;
  Changed(e);
  return true;
}

void SetText(Edit* e, const std::u16string& text) {
  e->text = text;
  if (!e->Multi()) std::erase_if(e->text, IsBreak);
  e->anchor = e->caret = 0;
  e->undo.clear();
  e->redo.clear();
  e->typingOpen = false;
  e->modified = false;
  e->firstLine = 0;
  e->scrollX = 0;
  Mirror(e);
  Redraw(e);
}

// ---------------------------------------------------------------- the clipboard
void Copy(Edit* e) {
  if (e->SelStart() == e->SelEnd() || (e->style & ES_PASSWORD)) return;
  std::u16string s = e->text.substr(e->SelStart(), e->SelEnd() - e->SelStart());
  if (!OpenClipboard(e->hwnd)) return;
  EmptyClipboard();
  HLOCAL block = LocalAlloc(LMEM_FIXED, (s.size() + 1) * sizeof(WCHAR));
  if (block) {
    s.copy(static_cast<WCHAR*>(block), s.size());
    static_cast<WCHAR*>(block)[s.size()] = 0;
    if (!SetClipboardData(CF_UNICODETEXT, block)) LocalFree(block);
  }
  CloseClipboard();
}

void Paste(Edit* e) {
  if (e->ReadOnly() || !OpenClipboard(e->hwnd)) return;
  std::u16string s;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) s = static_cast<const WCHAR*>(h);
  CloseClipboard();
  if (!s.empty()) Replace(e, s, false);
}

// ---------------------------------------------------------------- keys
void MoveCaret(Edit* e, size_t pos, bool extend) {
  e->caret = std::min(pos, e->text.size());
  if (!extend) e->anchor = e->caret;
  e->typingOpen = false;
  RestartBlink(e);
  Redraw(e);
}

void SelectAll(Edit* e) {
  e->anchor = 0;
  e->caret = e->text.size();
  e->typingOpen = false;
  Redraw(e);
}

// Ctrl+letter commands; true when the letter is one.
bool Command(Edit* e, char16_t letter) {
  switch (letter) {
    case u'A': SelectAll(e); return true;
    case u'C': Copy(e); return true;
    case u'X':
      if (!e->ReadOnly() && e->SelStart() != e->SelEnd()) {
        Copy(e);
        Replace(e, u"", false);
      }
      return true;
    case u'V': Paste(e); return true;
    case u'Z': Undo(e); return true;
    case u'Y': Redo(e); return true;
  }
  return false;
}

void KeyDown(Edit* e, UINT vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (ctrl && vk >= 'A' && vk <= 'Z') {
    if (Command(e, static_cast<char16_t>(vk))) e->controlCharTaken = true;
    return;
  }
  // Up, down and the page keys need the layout.
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_END) {
    if (ctrl && (vk == VK_HOME || vk == VK_END)) {
      MoveCaret(e, vk == VK_HOME ? 0 : e->text.size(), shift);
      e->wantX = -1;
      return;
    }
    Canvas c(*e);
    Metrics m = MetricsOf(*e, c.dc());
    std::vector<Line> lines = Lines(*e, c.dc(), m);
    int li = LineOf(lines, e->caret);
    const Line& line = lines[static_cast<size_t>(li)];
    if (vk == VK_HOME || vk == VK_END) {
      MoveCaret(e, vk == VK_HOME ? line.start : line.end, shift);
      e->wantX = -1;
      return;
    }
    if (!e->Multi()) return;
    int x = e->wantX >= 0 ? e->wantX : XOf(*e, c.dc(), m, line, e->caret);
    int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : std::max(1, VisibleLines(m) - 1);
    int target = (vk == VK_UP || vk == VK_PRIOR) ? li - step : li + step;
    target = std::clamp(target, 0, static_cast<int>(lines.size()) - 1);
    if (target == li) {
      // At the top or bottom: the page keys go to the very start or end.
      if (vk == VK_PRIOR || vk == VK_NEXT) MoveCaret(e, vk == VK_PRIOR ? 0 : e->text.size(), shift);
      return;
    }
    size_t pos = PosAt(*e, c.dc(), m, lines[static_cast<size_t>(target)], x);
    if (vk == VK_PRIOR) e->firstLine = std::max(0, e->firstLine - step);
    if (vk == VK_NEXT) e->firstLine = e->firstLine + step;
    MoveCaret(e, pos, shift);
    e->wantX = x;
    return;
  }
  e->wantX = -1;
  switch (vk) {
    case VK_LEFT:
      if (!shift && e->anchor != e->caret)
        MoveCaret(e, e->SelStart(), false);
      else
        MoveCaret(e, ctrl ? WordLeft(*e, e->caret) : Prev(*e, e->caret), shift);
      return;
    case VK_RIGHT:
      if (!shift && e->anchor != e->caret)
        MoveCaret(e, e->SelEnd(), false);
      else
        MoveCaret(e, ctrl ? WordRight(*e, e->caret) : Next(*e, e->caret), shift);
      return;
    case VK_DELETE:
      if (e->ReadOnly()) return;
      if (e->anchor == e->caret) {
        if (e->caret >= e->text.size()) return;
        e->anchor = Next(*e, e->caret);
      }
      if (shift) Copy(e);  // Shift+Delete cuts
      Replace(e, u"", false);
      return;
    case VK_INSERT:
      if (ctrl) Copy(e);
      if (shift) Paste(e);
      return;
  }
}

void Char(Edit* e, char16_t c) {
  if (c < 0x20 && c != 8 && c != 9 && c != 13 && c != 10) {
    // Ctrl+letter arrives as its control character as well.
    bool taken = e->controlCharTaken;
    e->controlCharTaken = false;
    if (!taken && c >= 1 && c <= 26) Command(e, static_cast<char16_t>(u'A' + c - 1));
    return;
  }
  e->controlCharTaken = false;
  if (e->ReadOnly()) return;
  switch (c) {
    case 8:  // backspace
      if (e->anchor == e->caret) {
        if (e->caret == 0) return;
        e->anchor = Prev(*e, e->caret);
      }
      Replace(e, u"", false);
      return;
    case 9:
      if (e->Multi()) Replace(e, u"\t", true);
      return;
    case 13:
    case 10:
      if (e->Multi()) Replace(e, u"\r\n", false);
      return;
  }
  Replace(e, std::u16string(1, c), true);
}

void Focus(Edit* e, bool on) {
  if (on) RestartBlink(e);
  Notify(e, on ? EN_SETFOCUS : EN_KILLFOCUS);
  Redraw(e);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit* e = Of(hwnd);
  if (msg == WM_NCCREATE) {
    auto rec = std::make_unique<Edit>();
    rec->hwnd = hwnd;
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    rec->style = cs ? static_cast<DWORD>(cs->style) : 0;
    rec->limit = (rec->style & ES_MULTILINE) ? kMultiLineLimit : kDefaultLimit;
    if (cs && cs->lpszName) rec->text = cs->lpszName;
    if (!(rec->style & ES_MULTILINE)) std::erase_if(rec->text, IsBreak);
    Edits()[hwnd] = std::move(rec);
    return TRUE;
  }
  if (!e) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      Mirror(e);
      SetTimer(hwnd, kBlinkTimer, kBlinkMs, nullptr);
      return 0;
    case WM_NCDESTROY:
      KillTimer(hwnd, kBlinkTimer);
      Edits().erase(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(e, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kBlinkTimer) {
        bool had = e->caretOn;
        e->caretOn = !e->caretOn && HasFocus(*e);
        if (had != e->caretOn) Redraw(e);
      }
      return 0;
    case WM_SETFOCUS:
      Focus(e, true);
      return 0;
    case WM_KILLFOCUS:
      Focus(e, false);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (e->Multi() ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
      KeyDown(e, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      Char(e, static_cast<char16_t>(wParam));
      return 0;
    case WM_SETTEXT:
      SetText(e, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
      Notify(e, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT: {
      LPWSTR buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf || wParam == 0) return 0;
      size_t n = std::min<size_t>(e->text.size(), wParam - 1);
      e->text.copy(buf, n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e->text.size());
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(e);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e->font);
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(e->SelStart()), b = static_cast<DWORD>(e->SelEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      // (0, -1) selects everything; a start of -1 takes the selection away.
      LONG a = static_cast<LONG>(wParam), b = static_cast<LONG>(lParam);
      size_t n = e->text.size();
      if (a < 0) {
        e->anchor = e->caret;
      } else {
        e->anchor = std::min<size_t>(static_cast<size_t>(a), n);
        e->caret = b < 0 ? n : std::min<size_t>(static_cast<size_t>(b), n);
      }
      e->typingOpen = false;
      Redraw(e);
      return 0;
    }
    case EM_REPLACESEL:
      Replace(e, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", false);
      if (!wParam) {
        // Not undoable: the step goes.
        if (!e->undo.empty()) e->undo.pop_back();
      }
      return 0;
    case WM_COPY:
      Copy(e);
      return 0;
    case WM_CUT:
      Command(e, u'X');
      return 0;
    case WM_PASTE:
      Paste(e);
      return 0;
    case WM_CLEAR:
      if (!e->ReadOnly()) Replace(e, u"", false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      return Undo(e) ? TRUE : FALSE;
    case EM_CANUNDO:
      return e->undo.empty() ? FALSE : TRUE;
    case EM_EMPTYUNDOBUFFER:
      e->undo.clear();
      e->redo.clear();
      e->typingOpen = false;
      return 0;
    case EM_GETMODIFY:
      return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e->modified = wParam != 0;
      return 0;
    case EM_LIMITTEXT:
      e->limit = wParam ? static_cast<size_t>(wParam) : (e->Multi() ? kMultiLineLimit : 0x7FFFFFFE);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e->limit);
    case EM_SETREADONLY:
      if (wParam)
        e->style |= ES_READONLY;
      else
        e->style &= ~static_cast<DWORD>(ES_READONLY);
      return TRUE;
    case EM_SCROLLCARET:
      Redraw(e);
      return TRUE;
    case EM_GETLINECOUNT:
    case EM_LINEFROMCHAR:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETFIRSTVISIBLELINE: {
      Canvas c(*e);
      Metrics m = MetricsOf(*e, c.dc());
      std::vector<Line> lines = Lines(*e, c.dc(), m);
      switch (msg) {
        case EM_GETLINECOUNT:
          return static_cast<LRESULT>(lines.size());
        case EM_GETFIRSTVISIBLELINE:
          return e->firstLine;
        case EM_LINEFROMCHAR: {
          size_t pos = static_cast<LONG>(wParam) < 0 ? e->SelStart() : static_cast<size_t>(wParam);
          return LineOf(lines, std::min(pos, e->text.size()));
        }
        case EM_LINEINDEX: {
          LONG li = static_cast<LONG>(wParam);
          if (li < 0) li = LineOf(lines, e->caret);
          return li < static_cast<LONG>(lines.size()) ? static_cast<LRESULT>(lines[static_cast<size_t>(li)].start) : -1;
        }
        default: {  // EM_LINELENGTH: of the line holding that character
          size_t pos = static_cast<LONG>(wParam) < 0 ? e->SelStart() : static_cast<size_t>(wParam);
          const Line& l = lines[static_cast<size_t>(LineOf(lines, std::min(pos, e->text.size())))];
          return static_cast<LRESULT>(l.end - l.start);
        }
      }
    }
    case EM_GETLINE: {
      LPWSTR buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf) return 0;
      WORD room = 0;
      std::memcpy(&room, buf, sizeof room);  // the first word holds the buffer's size
      Canvas c(*e);
      Metrics m = MetricsOf(*e, c.dc());
      std::vector<Line> lines = Lines(*e, c.dc(), m);
      if (wParam >= lines.size()) return 0;
      const Line& l = lines[wParam];
      size_t n = std::min<size_t>(l.end - l.start, room);
      e->text.copy(buf, n, l.start);
      return static_cast<LRESULT>(n);  // not terminated, as Windows
    }
    case EM_GETRECT: {
      if (!lParam) return 0;
      Canvas c(*e);
      *reinterpret_cast<RECT*>(lParam) = MetricsOf(*e, c.dc()).inner;
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterEditClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = EditProc;
  wc.lpszClassName = kEditClass;
  wc.hCursor = nullptr;
  user::RegisterSystemClass(wc);
}

void ResetEdits() { Edits().clear(); }

void EditsProcessGone(DWORD) {
  // Windows of an ended thread go without WM_NCDESTROY.
  std::erase_if(Edits(), [](const auto& kv) { return !WindowAlive(kv.first); });
}

}  // namespace user
