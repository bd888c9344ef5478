// Positions, the Z order and activation.
//
// There is one foreground window. Showing a window activates it and raises
// it with the windows it owns; when the foreground window is hidden or
// destroyed its visible owner takes over, else the most recent window of the
// activation history still visible, else the home screen. The tray, the
// soft-key bars and popup menus are never activated that way.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "user/hooks.h"
#include "user/wm.h"

namespace user {
namespace {

// Changes where windows stand, whether they are shown and which one holds the foreground. The
// public entries call kern::Tick and then work through SetWindowPosImpl, ShowInternal or
// BringToFront, which act on the shared State. Top-level windows are stacked in State::z, child
// windows in their parent's children list, and WS_EX_TOPMOST is kept in step with the Topmost and
// Normal bands. Each change of order, visibility or foreground runs inside a Batch, so the
// activation messages and observer calls that Activate queues wait until the change is complete.
HookList<void(HWND, HWND)>& Observers() {
  static HookList<void(HWND, HWND)> observers;
  return observers;
}

// Follows the owner chain upwards, so indirect ownership counts: if C is owned by B and B by A,
// OwnedBy(C, A) succeeds on the second step. The limit of 64 steps ends the walk even if the chain
// were circular.
bool OwnedBy(HWND h, HWND owner) {
  Window* w = Live(h);
  for (int depth = 0; w && w->owner && depth < 64; ++depth) {
    if (w->owner == owner) return true;
    w = Live(w->owner);
  }
  return false;
}

void NotifyForeground(HWND oldFg, HWND newFg) {
  Observers().CallAll(oldFg, newFg);
}

// Shows or hides without touching activation; hiding the foreground window
// hands the foreground on.
void SetShown(Window* w, bool show) {
  if (show) {
    w->style |= WS_VISIBLE;
    return;
  }
  if (!w->Shown()) return;
  // The old rectangle must be recorded before WS_VISIBLE is cleared, because IsDisplayed would no
  // longer report the window afterwards.
  if (IsDisplayed(w)) Batch::AddVanished(ScreenRect(w));
  w->style &= ~WS_VISIBLE;
  ClearUpdate(w);
  // A copy of the child list serves as a work stack, so pending paint is dropped for the whole
  // subtree. The descendants keep their own WS_VISIBLE bit and reappear with this window.
  std::vector<HWND> below = w->children;
  while (!below.empty()) {
    HWND c = below.back();
    below.pop_back();
    if (Window* cw = Live(c)) {
      ClearUpdate(cw);
      below.insert(below.end(), cw->children.begin(), cw->children.end());
    }
  }
  if (WindowManager().foreground == w->hwnd) ForegroundFallback(w->hwnd);
}

bool IsSpecialAfter(HWND after) {
  return after == HWND_TOP || after == HWND_BOTTOM || after == HWND_TOPMOST || after == HWND_NOTOPMOST;
}

void MarkTopmost(HWND h, bool topmost) {
  if (Window* w = Live(h)) {
    if (topmost)
      w->exStyle |= WS_EX_TOPMOST;
    else
      w->exStyle &= ~WS_EX_TOPMOST;
  }
}

// Moves a window (with what it owns, unless told not to) to the top of a band.
void RaiseInBand(HWND h, Band band, bool withOwned) {
  ZOrder& z = WindowManager().z;
  // Read before the move, since InsertGroupTop takes every member out of its old band.
  Band from = z.BandOf(h);
  std::vector<HWND> group;
  if (withOwned) {
    // Owned windows of the same band (or of the band it goes to) come along;
    // a topmost window owned by a normal one stays topmost.
    for (HWND x : z.TopToBottom()) {
      Band xb = z.BandOf(x);
      if (x != h && (xb == from || xb == band) && OwnedBy(x, h)) group.push_back(x);
    }
  }
  // The owned windows were collected from top to bottom and h goes in last, so they keep their
  // mutual order and stand above it. With P, D1, D2, H in a band and both D windows owned by H,
  // raising H gives D1, D2, H, P.
  group.push_back(h);
  z.InsertGroupTop(group, band);
  if (band != Band::Menu)
    for (HWND x : group) MarkTopmost(x, band == Band::Topmost);
}

void Restack(Window* w, HWND after, bool withOwned) {
  HWND h = w->hwnd;
  if (w->parent) {
    Window* p = Live(w->parent);
    if (!p) return;
    auto& kids = p->children;
    // Taking h out first keeps it listed once and makes the position found below valid. Moving C
    // after A in [A, B, C] goes through [A, B] to [A, C, B].
    std::erase(kids, h);
    if (after == HWND_BOTTOM) {
      kids.push_back(h);
    } else if (IsSpecialAfter(after)) {
      // For a child, HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all mean the front of its siblings;
      // an `after` that is not a sibling leads there too.
      kids.insert(kids.begin(), h);
    } else {
      auto it = std::find(kids.begin(), kids.end(), after);
      kids.insert(it == kids.end() ? kids.begin() : it + 1, h);
    }
    return;
  }
  ZOrder& z = WindowManager().z;
  Band band = z.BandOf(h);
  if (after == HWND_TOP) {
    RaiseInBand(h, band, withOwned);
  } else if (after == HWND_BOTTOM) {
    if (band == Band::Menu) {
      z.InsertBottom(h, Band::Menu);
    } else {
      z.InsertBottom(h, Band::Normal);  // the bottom of everything loses topmost
      MarkTopmost(h, false);
    }
  } else if (after == HWND_TOPMOST) {
    RaiseInBand(h, band == Band::Menu ? Band::Menu : Band::Topmost, withOwned);
  } else if (after == HWND_NOTOPMOST) {
    // Does nothing for a window that is not topmost, so its place in the Normal or Menu band is
    // kept.
    if (band == Band::Topmost) RaiseInBand(h, Band::Normal, withOwned);
  } else if (Window* a = Live(after); a && !a->parent) {
    // InsertBelow puts h into the band of `after`, so the band is read again and the topmost flag
    // follows it. Placing a normal window below a topmost one makes it topmost.
    z.InsertBelow(h, after);
    Band nb = z.BandOf(h);
    if (nb != Band::Menu) MarkTopmost(h, nb == Band::Topmost);
  }
}

BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Live(hwnd);
  if (!w || w->dying) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool reorder = !(flags & SWP_NOZORDER) && after != hwnd;
  // Checked before anything is changed, so a bad `after` handle leaves position, order and
  // visibility as they were.
  if (reorder && !IsSpecialAfter(after) && !Live(after)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Batch b;
  RECT r = w->rect;
  // Move and size are applied independently, each keeping the other part of the old rectangle.
  // Moving {10, 10, 110, 60} to 0, 0 keeps 100 by 50; a size change then starts from the new
  // corner.
  if (!(flags & SWP_NOMOVE))
    r = MakeRect(x, y, static_cast<int>(int64_t(r.right) - r.left), static_cast<int>(int64_t(r.bottom) - r.top));
  if (!(flags & SWP_NOSIZE)) r = MakeRect(r.left, r.top, cx, cy);
  w->rect = r;
  if (reorder) Restack(w, after, !(flags & SWP_NOOWNERZORDER));
  if (flags & SWP_SHOWWINDOW) SetShown(w, true);
  // Comes after the show step, so a call with both flags ends hidden.
  if (flags & SWP_HIDEWINDOW) SetShown(w, false);
  // Tested after the show step so that a window shown by this very call qualifies. Activate does
  // not raise, so under SWP_NOZORDER the window takes the foreground where it stands.
  if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !w->parent && IsDisplayed(w) && Activatable(w))
    Activate(hwnd);
  // Queued notices may run application code here, so `w` must not be used after this point.
  b.Finish();
  return TRUE;
}

// Callers hold an open Batch. Raising is a separate step because Activate leaves the Z order
// alone.
void BringToFront(HWND h) {
  Window* w = Live(h);
  if (!w) return;
  RaiseGroup(h);
  Activate(h);
}

}  // namespace

// ---------------------------------------------------------------- internal
bool Activatable(const Window* w) {
  // The null test has to come first, as the later tests read the record. Class names below are
  // compared without regard to case, but the title must be exactly "Tray".
  if (!w || w->parent || w->dying || w->zombie) return false;
  if (w->exStyle & WS_EX_NOACTIVATE) return false;
  if (WindowManager().z.BandOf(w->hwnd) == Band::Menu) return false;
  // The shell's bars never take the foreground.
  if (SameName(w->cls->name, u"tray") || w->title == u"Tray") return false;
  if (SameName(w->cls->name, u"MS_SOFTKEY_CE_1.0")) return false;
  return true;
}

void RaiseGroup(HWND h) {
  Window* w = Live(h);
  if (!w) return;
  // A child is only moved to the front of its siblings; its top-level window stays where it is.
  if (w->parent) {
    Restack(w, HWND_TOP, false);
    return;
  }
  RaiseInBand(h, WindowManager().z.BandOf(h), true);
}

void Activate(HWND h) {
  State& s = WindowManager();
  HWND old = s.foreground;
  if (old == h) return;
  // The state changes at once while the messages wait for the batch, so code later in the same
  // batch already sees the new foreground.
  s.foreground = h;
  if (h) {
    // Erasing first keeps each handle in the history once, with the latest at the end; a 257th
    // entry pushes out the oldest.
    std::erase(s.history, h);
    s.history.push_back(h);
    if (s.history.size() > 256) s.history.erase(s.history.begin());
  }
  FocusOnActivate(h, old);
  // Captures handles, not record pointers, because either window may be gone when this runs. The
  // old window is told first, then the new one, then the observers.
  Batch::AddLater([old, h](bool deferAll) {
    if (old) {
      DeliverNotice(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h), deferAll);
      DeliverNotice(old, WM_NCACTIVATE, FALSE, 0, deferAll);
    }
    if (h) {
      DeliverNotice(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old), deferAll);
      DeliverNotice(h, WM_NCACTIVATE, TRUE, 0, deferAll);
    }
    NotifyForeground(old, h);
  });
}

void ForegroundFallback(HWND leaving) {
  State& s = WindowManager();
  if (s.foreground != leaving) return;
  // `leaving` is excluded by handle, since its record may still count as displayed at this point.
  auto usable = [leaving](HWND c) {
    Window* cw = Live(c);
    return c != leaving && cw && IsDisplayed(cw) && Activatable(cw);
  };
  HWND next = nullptr;
  if (Window* w = Live(leaving); w && w->owner && usable(w->owner)) next = w->owner;
  // Searched from the most recent end: with history [A, B, C], C leaving and B hidden, A is
  // chosen.
  for (auto it = s.history.rbegin(); !next && it != s.history.rend(); ++it)
    if (usable(*it)) next = *it;
  // The desktop is tested without Activatable, as the last resort. If it fails too, `next` stays
  // null and there is no foreground window.
  if (!next && s.desktop && s.desktop != leaving) {
    Window* d = Live(s.desktop);
    if (d && !d->dying && IsDisplayed(d)) next = s.desktop;
  }
  if (next) RaiseGroup(next);
  Activate(next);
}

void ForgetWindowActivation(HWND h) {
  // Drops h from the history and from every record's remembered focus, so neither refers to it
  // later. The foreground itself is not touched here.
  std::erase(WindowManager().history, h);
  for (auto& [hw, w] : WindowManager().windows)
    if (w->lastFocus == h) w->lastFocus = nullptr;
}

void ResetActivation() { Observers().Clear(); }

int AddForegroundObserver(std::function<void(HWND, HWND)> observer) {
  return Observers().Add(std::move(observer));
}

void RemoveForegroundObserver(int id) { Observers().Remove(id); }

void SetDesktopWindow(HWND hwnd) {
  Window* w = Live(hwnd);
  if (!w || w->parent) return;
  WindowManager().desktop = hwnd;
  Batch b;
  WindowManager().z.InsertBottom(hwnd, Band::Normal);  // at the bottom only at boot
  MarkTopmost(hwnd, false);
  // The desktop takes the foreground only if no displayed window holds it, and is activated
  // without being raised, so it stays at the bottom.
  Window* fg = Live(WindowManager().foreground);
  if ((!fg || !IsDisplayed(fg)) && IsDisplayed(w)) Activate(hwnd);
  b.Finish();
}

void SetWindowBand(HWND hwnd, Band band) {
  Window* w = Live(hwnd);
  if (!w || w->parent) return;
  Batch b;
  WindowManager().z.InsertTop(hwnd, band);
  if (band != Band::Menu) MarkTopmost(hwnd, band == Band::Topmost);
  // A window in the Menu band is no longer activatable, so it has to give up the foreground.
  if (band == Band::Menu && WindowManager().foreground == hwnd) ForegroundFallback(hwnd);
  b.Finish();
}

bool ShowInternal(HWND h, int cmd) {
  Window* w = Live(h);
  if (!w || w->dying) return false;
  // Taken before the change: the result is the earlier visibility, not success.
  bool was = w->Shown();
  Batch b;
  switch (cmd) {
    // Minimizing is the same as hiding here; no separate minimized state is kept.
    case SW_HIDE:
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      SetShown(w, false);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      SetShown(w, true);
      break;
    default:
      SetShown(w, true);
      // IsDisplayed needs the bit set just above. A child fails Activatable, so it is shown
      // without being raised.
      if (Activatable(w) && IsDisplayed(w)) BringToFront(h);
      break;
  }
  b.Finish();
  return was;
}

namespace {

enum class Coords { Screen, Client };

// GetWindowRect and GetClientRect (no frame: the client area is the whole
// window, at 0, 0 in its own coordinates).
BOOL WindowRect(HWND hwnd, LPRECT rect, Coords coords) {
  Window* w = Live(hwnd);
  if (!w || !rect) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A screen rectangle of {10, 20, 110, 70} gives {0, 0, 100, 50} as the client rectangle.
  RECT r = ScreenRect(w);
  *rect = coords == Coords::Screen ? r : RECT{0, 0, r.right - r.left, r.bottom - r.top};
  return TRUE;
}

}  // namespace
}  // namespace user

// ================================================================ public API
using namespace user;

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  kern::Tick();
  return WindowRect(hwnd, rect, Coords::Screen);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  kern::Tick();
  return WindowRect(hwnd, rect, Coords::Client);
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  kern::Tick();
  Window* w = Live(hwnd);
  // Fails without setting an error code, and the point is left unchanged.
  if (!w || !pt) return FALSE;
  RECT sr = ScreenRect(w);
  pt->x += sr.left;
  pt->y += sr.top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w || !pt) return FALSE;
  RECT sr = ScreenRect(w);
  pt->x -= sr.left;
  pt->y -= sr.top;
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  kern::Tick();
  return SetWindowPosImpl(hwnd, insertAfter, x, y, cx, cy, flags);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  kern::Tick();
  // Moving exposes nothing of the window itself, whatever `repaint` says.
  return SetWindowPosImpl(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  kern::Tick();
  if (!Live(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return ShowInternal(hwnd, cmd) ? TRUE : FALSE;
}

// Without SWP_NOACTIVATE this also activates a displayed top-level window that Activatable
// accepts; a child only moves ahead of its siblings.
BOOL WINAPI BringWindowToTop(HWND hwnd) {
  kern::Tick();
  return SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  kern::Tick();
  if (!Live(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A child handle stands for its top-level window, which is what gets raised and activated.
  HWND root = Root(hwnd);
  Window* w = Live(root);
  if (!w || w->dying || !IsDisplayed(w) || WindowManager().z.BandOf(root) == Band::Menu) return FALSE;
  Batch b;
  BringToFront(root);
  b.Finish();
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
  kern::Tick();
  // A handle that is no longer live is reported as null.
  return Live(WindowManager().foreground) ? WindowManager().foreground : nullptr;
}

HWND WINAPI GetActiveWindow(void) {
  kern::Tick();
  // Passes false so that merely asking does not create a queue for a thread without one.
  std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
  if (!q) return nullptr;
  Window* a = Live(q->active);
  return a && !a->dying ? q->active : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND root = Root(hwnd);
  w = Live(root);
  // Only the thread that owns the top-level window may make it active.
  if (!w || w->tid != kern::CurrentThread()) {
    kern::SetError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::shared_ptr<Queue> q = MyQueue();
  HWND prev = Live(q->active) ? q->active : nullptr;
  Window* fg = Live(WindowManager().foreground);
  Batch b;
  // The foreground is taken only if it is free or already held by this thread. Otherwise, or if
  // the window is not displayed, just the queue's own active window changes and no messages are
  // queued.
  if ((!fg || fg->tid == w->tid) && IsDisplayed(w))
    BringToFront(root);
  else
    q->active = root;
  b.Finish();
  return prev;
}
