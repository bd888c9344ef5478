// Painting: update regions, exposure, window DCs and the paint messages.
//
// Every change of the window set runs inside a Batch. The batch notes what
// each window showed before; when it ends, what became visible joins the
// update regions: a window newly shown, all of it; a window that stayed in
// place, the parts no longer covered; a window that moved, nothing of itself;
// and the old rectangle of a window hidden or destroyed, on every window it
// overlaps. Windows of the calling thread get WM_ERASEBKGND at once, others
// inside their BeginPaint.
#include <map>
#include <memory>
#include <vector>

#include "user/gdi_link.h"
#include "user/wm.h"

namespace user {

// ---------------------------------------------------------------- visibility
namespace {

// The window's rectangle minus what stands above it, before its own children.
Region VisibleBeforeChildren(const Window* w) {
  // Works in screen coordinates. A child starts from what its parent has left, cut to its own
  // rectangle, and then loses the siblings above it. If a child spans x 0 to 100 and a higher
  // sibling 60 to 160 at the same height, 0 to 60 remains.
  RECT sr = ScreenRect(w);
  if (!w->parent) {
    Region reg(sr);
    for (HWND above : WindowManager().z.TopToBottom()) {
      if (above == w->hwnd) break;
      Window* a = Live(above);
      if (a && a->Shown()) reg.Subtract(a->rect);
      if (reg.Empty()) break;
    }
    return reg;
  }
  Window* p = Live(w->parent);
  if (!p) return Region();
  Region reg = VisibleBeforeChildren(p);
  reg.Intersect(sr);
  for (HWND sib : p->children) {
    // The children are listed topmost first, so the siblings from here on lie below this window
    // and cover nothing of it.
    if (sib == w->hwnd) break;
    Window* s = Live(sib);
    if (s && s->Shown()) reg.Subtract(ScreenRect(s));
  }
  return reg;
}

}  // namespace

// Children are cut out only with WS_CLIPCHILDREN; without it the window may draw over them, which
// is why InvalidateWindow also invalidates the children.
Region VisibleRegion(const Window* w) {
  if (!w || !IsDisplayed(w)) return Region();
  Region reg = VisibleBeforeChildren(w);
  if (w->style & WS_CLIPCHILDREN)
    for (HWND c : w->children)
      if (Window* cw = Live(c); cw && cw->Shown()) reg.Subtract(ScreenRect(cw));
  return reg;
}

bool WindowGeometryFor(HWND hwnd, gdi::WindowGeometry* out) {
  Window* w = Live(hwnd);
  if (!w || !out) return false;
  RECT sr = ScreenRect(w);
  out->rect = sr;
  out->visible = IsDisplayed(w);
  out->visibleParts.clear();
  // A hidden window is no failure: the caller gets its rectangle and an empty list of parts.
  if (!out->visible) return true;
  Region v = VisibleRegion(w);
  if (w->painting) {
    // While painting, a window draws only into what it was asked to paint.
    Region clip = w->paintClip;
    // paintClip is kept in window coordinates, while the visible region is in screen coordinates.
    clip.Move(sr.left, sr.top);
    v.Intersect(clip);
  }
  out->visibleParts = v.Rects();
  return true;
}

// ---------------------------------------------------------------- update regions
namespace {

enum class EraseWhen { Now, InBeginPaint };

// The request itself lives in the window's paintPending, which FindPaintWindow reads. A thread
// without a queue therefore loses nothing, and none is created for it here.
void AddUpdate(Window* w, const Region& windowCoords, EraseWhen erase) {
  w->update.Add(windowCoords);
  w->update.Coarsen(32);
  w->paintPending = true;
  if (erase == EraseWhen::InBeginPaint) w->eraseInBeginPaint = true;
  if (std::shared_ptr<Queue> q = QueueOf(w->tid, false)) {
    q->newInput = true;
    WakeQueue(w->tid);
  }
}

RECT ClientBox(const Window* w) {
  return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

// Sends WM_ERASEBKGND now, the DC clipped to the update region.
LRESULT SendErase(HWND h) {
  Window* w = Live(h);
  if (!w) return 0;
  HDC dc = gdi::NewWindowDC(h, kern::CurrentProcess());
  // An erase can happen while the window is already between BeginPaint and EndPaint. The outer
  // clip is saved and put back, so that painting goes on with its own region.
  bool wasPainting = w->painting;
  Region oldClip = w->paintClip;
  w->painting = true;
  w->paintClip = w->update;
  LRESULT r = CallProc(w->proc, h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  // The window procedure may have destroyed the window, so the old pointer must not be used after
  // the call.
  if ((w = Live(h))) {
    w->painting = wasPainting;
    w->paintClip = oldClip;
  }
  if (dc) DeleteDC(dc);
  return r;
}

void EraseNow(HWND h) {
  Window* w = Live(h);
  if (!w || !IsDisplayed(w) || w->update.Empty()) return;
  LRESULT r = SendErase(h);
  // A result of 0 means the background was not erased. fErase carries that to the next BeginPaint,
  // which reports it in the PAINTSTRUCT.
  if ((w = Live(h)) && !r) w->fErase = true;
}

}  // namespace

void ClearUpdate(Window* w) {
  w->update.Clear();
  w->paintPending = false;
  w->eraseInBeginPaint = false;
  w->fErase = false;
}

void InvalidateWindow(HWND h, const RECT* clientRect, bool erase) {
  Window* w = Live(h);
  if (!w || !IsDisplayed(w)) return;  // a hidden window gets no WM_PAINT
  RECT box = ClientBox(w);
  RECT r = clientRect ? Intersection(*clientRect, box) : box;
  if (RectEmpty(r)) return;
  w->update.Add(r);
  w->update.Coarsen(32);
  w->paintPending = true;
  if (erase) w->eraseInBeginPaint = true;
  if (std::shared_ptr<Queue> q = QueueOf(w->tid, false)) {
    q->newInput = true;
    WakeQueue(w->tid);
  }
  // A parent that does not clip its children paints over them: they repaint too.
  if (!(w->style & WS_CLIPCHILDREN)) {
    for (HWND c : ChildrenSnapshot(h)) {
      Window* cw = Live(c);
      if (!cw) continue;
      // The child's rectangle is relative to its parent. For r = 10,10,50,50 and a child at 30,20
      // this gives -20,-10,20,30, and the call below cuts it to the child's box. A child outside r
      // ends up empty and returns there.
      RECT rc = Offset(r, -cw->rect.left, -cw->rect.top);
      InvalidateWindow(c, &rc, erase);
    }
  }
}

HWND FindPaintWindow(DWORD tid, HWND filter) {
  for (HWND h : AllWindowsInZOrder()) {
    Window* w = Live(h);
    if (!w || w->tid != tid || !w->paintPending) continue;
    if (filter && !IsSelfOrDescendant(h, filter)) continue;
    // A window hidden after it was invalidated drops its request here, so it is not found again on
    // every pump.
    if (!IsDisplayed(w)) {
      ClearUpdate(w);
      continue;
    }
    return h;
  }
  return nullptr;
}

bool EraseWithClassBrush(HWND h, HDC dc) {
  Window* w = Any(h);
  if (!w || !w->cls || !dc) return false;
  HBRUSH brush = w->cls->wc.hbrBackground;
  if (!brush) return false;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Small values are colour numbers plus one, not handles: 6 becomes GetSysColorBrush(5).
  if (v <= 64) brush = GetSysColorBrush(static_cast<int>(v) - 1);  // (HBRUSH)(COLOR_x + 1)
  RECT box = ClientBox(w);
  FillRect(dc, &box, brush);
  return true;
}

// ---------------------------------------------------------------- batches
struct Batch::Snapshot {
  struct Entry {
    RECT screen;
    Region visible;
  };
  // Holds only windows that were displayed when the batch began, so a window missing here but
  // displayed at the end is newly shown.
  std::map<HWND, Entry> displayed;
};

namespace {

// The one batch that collects changes. Batches opened inside it stay inactive, and whatever they
// add goes to this one.
Batch* g_open = nullptr;

std::shared_ptr<Batch::Snapshot> TakeSnapshot() {
  auto snap = std::make_shared<Batch::Snapshot>();
  for (HWND h : AllWindowsInZOrder()) {
    Window* w = Live(h);
    if (!w || !IsDisplayed(w)) continue;
    snap->displayed[h] = Batch::Snapshot::Entry{ScreenRect(w), VisibleRegion(w)};
  }
  return snap;
}

void ApplyExposure(const Batch::Snapshot& before, const std::vector<RECT>& vanished, bool deferAll,
                   std::vector<HWND>* eraseNow) {
  DWORD me = kern::CurrentThread();
  for (HWND h : AllWindowsInZOrder()) {
    Window* w = Live(h);
    if (!w || !IsDisplayed(w)) continue;
    RECT sr = ScreenRect(w);
    Region add;
    auto it = before.displayed.find(h);
    if (it == before.displayed.end()) {
      add.Add(sr);  // newly shown: all of it
    } else if (SameRect(it->second.screen, sr)) {
      add = VisibleRegion(w);
      // If 0 to 60 was visible before and 0 to 100 is now, only 60 to 100 joins the update region.
      add.Subtract(it->second.visible);
    }  // moved or resized: nothing of the window itself
    for (const RECT& v : vanished) add.Add(Intersection(v, sr));
    if (add.Empty()) continue;
    // Update regions are kept relative to the window, so they stay valid when it moves.
    add.Move(-sr.left, -sr.top);
    bool now = !deferAll && w->tid == me;
    AddUpdate(w, add, now ? EraseWhen::Now : EraseWhen::InBeginPaint);
    if (now) eraseNow->push_back(h);
  }
}

}  // namespace

Batch::Batch() {
  if (g_open) return;
  g_open = this;
  outer_ = true;
  before_ = TakeSnapshot();
}

// A batch left without Finish still records its exposure, but with everything deferred, so the
// destructor itself erases no window.
Batch::~Batch() {
  if (outer_ && !finished_) End(true);
}

void Batch::Finish() {
  if (outer_ && !finished_) End(InHook() || !kern::OnPhoneThread());
}

void Batch::End(bool deferAll) {
  finished_ = true;
  // Cleared before any work runs, so that the work and the window procedures called below can open
  // batches of their own.
  g_open = nullptr;
  std::vector<HWND> eraseNow;
  ApplyExposure(*before_, vanished_, deferAll, &eraseNow);
  auto later = std::move(later_);
  later_.clear();
  for (auto& work : later) work(deferAll);
  // Erasing comes last because it calls window procedures. EraseNow looks each handle up again,
  // since the work above or an earlier erase may have destroyed or hidden the window.
  for (HWND h : eraseNow) EraseNow(h);
}

// Inside a batch the work waits until the update regions are complete; without one it runs at
// once. Its argument tells it whether to defer its own calls.
void Batch::AddLater(std::function<void(bool)> work) {
  if (g_open)
    g_open->later_.push_back(std::move(work));
  else
    work(InHook() || !kern::OnPhoneThread());
}

void Batch::AddVanished(const RECT& screenRect) {
  if (g_open) g_open->vanished_.push_back(screenRect);
}

}  // namespace user

// ================================================================ public API
using namespace user;

HDC WINAPI GetDC(HWND hwnd) {
  kern::Tick();
  if (!hwnd) return gdi::NewScreenDC(kern::CurrentProcess());
  if (!Live(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return gdi::NewWindowDC(hwnd, kern::CurrentProcess());
}

// Phone windows have no frame: the window DC and the client DC are the same.
HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
  kern::Tick();
  // GetDC makes a new DC on each call, so releasing one means deleting it.
  return hdc && DeleteDC(hdc) ? 1 : 0;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w || !ps) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HDC dc = gdi::NewWindowDC(hwnd, kern::CurrentProcess());
  // Taken before the erase below, whose procedure may change the update region or destroy the
  // window.
  RECT bounds = w->update.Bounds();
  // From here until EndPaint, WindowGeometryFor limits drawing to paintClip. The clip is a copy
  // because the update region is emptied before the caller starts to draw.
  w->painting = true;
  w->paintClip = w->update;
  bool fErase = w->fErase;
  if (w->eraseInBeginPaint && !w->update.Empty()) {
    w->eraseInBeginPaint = false;
    LRESULT r;
    if (w->tid == kern::CurrentThread())
      r = CallProc(w->proc, hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    else
      r = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    fErase = r == 0;
    w = Live(hwnd);
  }
  if (w) {
    w->update.Clear();
    w->paintPending = false;
    w->eraseInBeginPaint = false;
    w->fErase = false;
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->fErase = fErase ? TRUE : FALSE;
  ps->rcPaint = bounds;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  kern::Tick();
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  // The window may have been destroyed while it painted. The DC is deleted above in either case.
  if (Window* w = Live(hwnd)) {
    w->painting = false;
    w->paintClip.Clear();
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  kern::Tick();
  if (!hwnd) {
    for (HWND h : WindowManager().z.TopToBottom()) InvalidateWindow(h, nullptr, erase != FALSE);
    return TRUE;
  }
  if (!Live(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateWindow(hwnd, rect, erase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w) {
    if (!hwnd) return TRUE;
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (rect)
    w->update.Subtract(*rect);
  else
    w->update.Clear();
  // Once nothing is left to paint, the pending WM_PAINT and the erase flags go as well.
  if (w->update.Empty()) ClearUpdate(w);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->paintPending || !IsDisplayed(w)) return TRUE;
  // Cleared before the call, so the pump does not deliver a second WM_PAINT for the same request.
  // The update region stays for BeginPaint.
  w->paintPending = false;
  if (w->tid == kern::CurrentThread())
    CallProc(w->proc, hwnd, WM_PAINT, 0, 0);
  else
    SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (erase && w->eraseInBeginPaint && !w->update.Empty() && w->tid == kern::CurrentThread()) {
    // Cleared first, so BeginPaint does not erase a second time. The region itself remains, and
    // its bounds are read only after the erase because the procedure may have changed it.
    w->eraseInBeginPaint = false;
    LRESULT r = SendErase(hwnd);
    if (!(w = Live(hwnd))) return FALSE;
    if (!r) w->fErase = true;
  }
  RECT b = w->update.Bounds();
  if (rect) *rect = b;
  return w->update.Empty() ? FALSE : TRUE;
}
