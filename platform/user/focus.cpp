// Keyboard focus: one focus window per thread. Key messages go to the focus
// window of the foreground window's thread when it lies inside the
// foreground window, else to the foreground window itself.
#include <memory>

#include "user/wm.h"

namespace user {

HWND KeyTarget() {
  HWND fg = WindowManager().foreground;
  Window* w = Live(fg);
  if (!w) return nullptr;
  std::shared_ptr<Queue> q = QueueOf(w->tid, false);
  if (q && q->focus) {
    Window* f = Live(q->focus);
    if (f && !f->dying && IsDisplayed(f) && IsSelfOrDescendant(q->focus, fg)) return q->focus;
  }
  return fg;
}

// Activation moves a thread's focus into the activated window (without
// messages: nothing is sent unasked), back to where it was when that window
// was last deactivated.
void FocusOnActivate(HWND newActive, HWND oldActive) {
  if (Window* o = Live(oldActive)) {
    std::shared_ptr<Queue> q = QueueOf(o->tid, false);
    if (q && q->focus && IsSelfOrDescendant(q->focus, oldActive)) o->lastFocus = q->focus;
  }
  Window* n = Live(newActive);
  if (!n) return;
  std::shared_ptr<Queue> q = QueueOf(n->tid, true);
  if (!q) return;
  q->active = newActive;
  if (q->focus && Live(q->focus) && IsSelfOrDescendant(q->focus, newActive)) return;
  HWND f = n->lastFocus;
  q->focus = f && Live(f) && IsSelfOrDescendant(f, newActive) ? f : newActive;
}

void ForgetFocus(HWND h) {
  Window* w = Any(h);
  if (!w) return;
  if (std::shared_ptr<Queue> q = QueueOf(w->tid, false)) {
    if (q->focus == h) q->focus = nullptr;
    if (q->active == h) q->active = nullptr;
  }
}

}  // namespace user

using namespace user;

HWND WINAPI SetFocus(HWND hwnd) {
  kern::Tick();
  std::shared_ptr<Queue> q;
  if (hwnd) {
    Window* w = Live(hwnd);
    if (!w || w->dying) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    q = QueueOf(w->tid, true);
  } else {
    q = MyQueue();
  }
  if (!q) return nullptr;
  HWND old = Live(q->focus) ? q->focus : nullptr;
  if (old == hwnd) return old;
  q->focus = hwnd;
  Batch b;
  Batch::AddLater([old, hwnd](bool deferAll) {
    if (old) DeliverNotice(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, deferAll);
    if (hwnd) DeliverNotice(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, deferAll);
  });
  b.Finish();
  return old;
}

HWND WINAPI GetFocus(void) {
  kern::Tick();
  std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
  if (!q) return nullptr;
  Window* f = Live(q->focus);
  return f && !f->dying ? q->focus : nullptr;
}
