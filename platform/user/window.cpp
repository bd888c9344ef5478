// Windows: creation, destruction, the window tree, names and fields, and the
// window manager's boot and exit hooks.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/config.h"
#include "user/families.h"
#include "user/gdi_link.h"
#include "user/wm.h"

namespace user {

// Keeps the window records in one shared State, whose table owns them by handle; the Z order lists
// the top-level windows and a parent lists its children, front first. CreateWindowExW makes a
// record, links it and then sends the creation messages; DestroyTree unlinks it, sends the closing
// messages and frees it. A window destroyed from another thread stays in the table as a zombie
// until DeliverLateDestroys has run its procedure. Window procedures may destroy windows, so code
// that still needs a record after CallProc looks it up by handle again. Init resets all this at
// boot and installs the hooks that clear up after ended threads and processes.
State& WindowManager() {
  static State s;
  return s;
}

Window* Live(HWND h) { return kern::Get<Window>(h, kern::Kind::Window); }

// Also finds a zombie, whose kernel handle is already freed but whose record waits for its late
// messages. Getters that use this keep working inside those last WM_DESTROY and WM_NCDESTROY
// calls.
Window* Any(HWND h) {
  if (Window* w = Live(h)) return w;
  auto it = WindowManager().windows.find(h);
  return it != WindowManager().windows.end() && it->second->zombie ? it->second.get() : nullptr;
}

// ---------------------------------------------------------------- names
namespace {

// Lowers one UTF-16 unit for ASCII, Latin-1 and Latin Extended-A; other characters compare
// exactly.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c <= 0xDE) return c == 0xD7 ? c : static_cast<char16_t>(c + 32);
  if (c < 0x100 || c > 0x17F) return c;
  if (c == 0x178) return 0xFF;
  // Capitals and small letters alternate here with the capital on the even code, so 0x100 becomes
  // 0x101. In the two ranges below the capital is odd, so 0x139 becomes 0x13A.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    return (c & 1) ? static_cast<char16_t>(c + 1) : c;
  return c;
}

}  // namespace

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::u16string NameOf(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// ---------------------------------------------------------------- tree
HWND Root(HWND h) {
  // Gives null when h, or a parent on the way up, has no record left.
  Window* w = Any(h);
  while (w && w->parent) w = Any(w->parent);
  return w ? w->hwnd : nullptr;
}

// Counts h as its own descendant. SetParent and the GWL_HWNDPARENT write use this to refuse links
// that would close a loop, in which walks up the tree would never end.
bool IsSelfOrDescendant(HWND h, HWND ancestor) {
  for (Window* w = Any(h); w; w = w->parent ? Any(w->parent) : nullptr)
    if (w->hwnd == ancestor) return true;
  return false;
}

// A window counts as displayed only if it and all its ancestors are shown and live. Whether other
// windows cover it plays no part.
bool IsDisplayed(const Window* w) {
  while (w) {
    if (!w->Shown() || w->zombie) return false;
    if (!w->parent) return true;
    w = Live(w->parent);
  }
  return false;
}

// A child's rect is relative to its parent's top left corner, so the offsets of all ancestors are
// added: a child at (5,10) in a top-level window at (20,30) starts at (25,40).
RECT ScreenRect(const Window* w) {
  RECT r = w->rect;
  for (const Window* p = w->parent ? Live(w->parent) : nullptr; p;
       p = p->parent ? Live(p->parent) : nullptr)
    r = Offset(r, p->rect.left, p->rect.top);
  return r;
}

// Returns a copy, because callers destroy windows or run callbacks while they loop, and both can
// change the live list.
std::vector<HWND> ChildrenSnapshot(HWND parent) {
  Window* w = Live(parent);
  return w ? w->children : std::vector<HWND>();
}

namespace {
void AppendTree(HWND h, std::vector<HWND>* out) {
  out->push_back(h);
  if (Window* w = Live(h))
    for (HWND c : w->children) AppendTree(c, out);
}
}  // namespace

// Each parent comes before its children. Windows already unlinked are not reached, which is why
// DestroySilently also searches the table.
std::vector<HWND> AllWindowsInZOrder() {
  std::vector<HWND> out;
  for (HWND h : WindowManager().z.TopToBottom()) AppendTree(h, &out);
  return out;
}

// ---------------------------------------------------------------- geometry
namespace {

constexpr int64_t kCoordLimit = int64_t(1) << 28;  // far beyond any screen, far from overflow

// Takes 64-bit input so that a sum of position and size can be cut to the limit before it is
// narrowed to LONG.
LONG Clamp(int64_t v) {
  if (v < -kCoordLimit) v = -kCoordLimit;
  if (v > kCoordLimit) v = kCoordLimit;
  return static_cast<LONG>(v);
}

}  // namespace

// A negative size counts as zero: x = 10 with cx = -5 gives left = right = 10. The right edge is
// added to the clamped left edge, so the rectangle never turns inside out.
RECT MakeRect(int x, int y, int cx, int cy) {
  int64_t w = cx < 0 ? 0 : cx;
  int64_t h = cy < 0 ? 0 : cy;
  RECT r;
  r.left = Clamp(x);
  r.top = Clamp(y);
  r.right = Clamp(int64_t(r.left) + w);
  r.bottom = Clamp(int64_t(r.top) + h);
  return r;
}

// ---------------------------------------------------------------- destruction
namespace {

// Keeps thread and process of destroyed windows for GetWindowThreadProcessId. Past 4096 entries
// the oldest is dropped, which bounds the memory.
void RememberDead(const Window* w) {
  State& s = WindowManager();
  s.dead[w->hwnd] = {w->tid, w->pid};
  s.deadOrder.push_back(w->hwnd);
  while (s.deadOrder.size() > 4096) {
    s.dead.erase(s.deadOrder.front());
    s.deadOrder.pop_front();
  }
}

void FreeRecord(HWND h) {
  auto it = WindowManager().windows.find(h);
  if (it == WindowManager().windows.end()) return;
  Window* w = it->second.get();
  // A zombie was already remembered, counted out of its class and stripped of its handle in
  // DestroyTree; doing it twice would spoil the class's window count.
  if (!w->zombie) {
    RememberDead(w);
    if (w->cls) --w->cls->windows;
    kern::FreeHandle(h);
  }
  WindowManager().windows.erase(it);
}

// Takes a window out of the screen and out of every table that names it.
void Unlink(Window* w) {
  HWND h = w->hwnd;
  State& s = WindowManager();
  // Must come before WS_VISIBLE is cleared: afterwards IsDisplayed is false and the uncovered area
  // would not be reported.
  if (IsDisplayed(w)) Batch::AddVanished(ScreenRect(w));
  w->style &= ~WS_VISIBLE;
  ClearUpdate(w);
  // Only the parent's list is changed. w->parent stays set, so the procedure can still ask for its
  // parent during WM_DESTROY.
  if (w->parent) {
    if (Window* p = Live(w->parent)) std::erase(p->children, h);
  } else {
    s.z.Remove(h);
  }
  if (s.foreground == h) ForegroundFallback(h);
  ForgetWindowActivation(h);
  ForgetFocus(h);
  DropWindowHotkeys(h);
  PurgeWindowMessages(h, w->tid);
  ReleaseSendsTo(h);
  if (s.desktop == h) s.desktop = nullptr;
}

}  // namespace

// Destroys the windows h owns, then its children, then h itself. Windows of silentTid, or of a
// thread that has ended, get no messages; 0 names no thread.
void DestroyTree(HWND h, DWORD silentTid) {
  Window* w = Live(h);
  // The dying mark ends re-entry: a procedure that destroys the same window again from WM_DESTROY
  // comes back here and returns at once.
  if (!w || w->dying) return;
  w->dying = true;
  // Collected first, since the recursive calls erase records and would upset a loop running over
  // the table.
  std::vector<HWND> owned;
  for (auto& [hw, rec] : WindowManager().windows)
    if (!rec->zombie && !rec->dying && rec->owner == h) owned.push_back(hw);
  for (HWND o : owned) DestroyTree(o, silentTid);
  for (HWND c : ChildrenSnapshot(h)) DestroyTree(c, silentTid);

  // The calls above may have run window procedures, so the old pointer can be stale.
  w = Live(h);
  if (!w) return;
  DWORD tid = w->tid;
  bool silent = tid == silentTid || !kern::ThreadAlive(tid);
  // Inside an exit hook no procedure is called directly; a live thread's window then takes the
  // queued path below.
  bool sameThread = !silent && !InHook() && tid == kern::CurrentThread();
  {
    // The window leaves the screen and the tables before WM_DESTROY, while its handle and record
    // still work for the procedure.
    Batch b;
    Unlink(w);
    b.Finish();
  }
  if (silent) {
    FreeRecord(h);
    return;
  }
  if (sameThread) {
    // Looked up before each message: WM_DESTROY may install another procedure, which must then
    // receive WM_NCDESTROY, or the record may be gone.
    if ((w = Live(h))) CallProc(w->proc, h, WM_DESTROY, 0, 0);
    if ((w = Live(h))) CallProc(w->proc, h, WM_NCDESTROY, 0, 0);
    FreeRecord(h);
    return;
  }
  // Another thread's window goes at once; its thread hears of it at its
  // next message call.
  w = Live(h);
  if (!w) return;
  // The same accounting as in FreeRecord, done now because the record itself has to outlive the
  // handle.
  RememberDead(w);
  if (w->cls) --w->cls->windows;
  kern::FreeHandle(h);
  w->zombie = true;
  // Without a queue nobody could deliver the late messages, so the record is erased at once.
  if (auto q = QueueOf(tid, false)) {
    q->late.push_back(h);
    q->newInput = true;
    WakeQueue(tid);
  } else {
    WindowManager().windows.erase(h);
  }
}

// Delivers the messages owed for windows destroyed by another thread.
void DeliverLateDestroys(const std::shared_ptr<Queue>& q) {
  while (!q->late.empty()) {
    HWND h = q->late.front();
    // Taken off before the procedure runs, so a nested message call goes on with the next window
    // instead of repeating this one.
    q->late.pop_front();
    Window* w = Any(h);
    if (!w) continue;
    WNDPROC proc = w->proc;
    CallProc(proc, h, WM_DESTROY, 0, 0);
    // WM_DESTROY may have changed the procedure. If the record has gone meanwhile, the last known
    // procedure still gets WM_NCDESTROY.
    if ((w = Any(h))) proc = w->proc;
    CallProc(proc, h, WM_NCDESTROY, 0, 0);
    WindowManager().windows.erase(h);
  }
}

// ---------------------------------------------------------------- hooks
namespace {

// Destroys, without messages, every window a predicate picks. A window whose
// destruction was cut short (its thread ended inside WM_DESTROY) is freed here.
template <class Pick>
void DestroySilently(Pick pick, DWORD silentTid) {
  // With silentTid 0 each picked window passes its own thread as the silent one, so a process with
  // several threads needs only one call.
  for (HWND h : AllWindowsInZOrder()) {
    Window* w = Live(h);
    if (w && pick(w)) DestroyTree(h, silentTid ? silentTid : w->tid);
  }
  // Second pass for records the Z order no longer reaches. Handles are gathered first because the
  // loop below erases from the table.
  std::vector<HWND> rest;
  for (auto& [h, w] : WindowManager().windows)
    if (pick(w.get())) rest.push_back(h);
  for (HWND h : rest) {
    Window* w = Live(h);
    if (!w) {
      WindowManager().windows.erase(h);  // a zombie whose messages can no longer be delivered
    } else if (!w->dying) {
      DestroyTree(h, silentTid ? silentTid : w->tid);
    } else {
      // DestroyTree would return at once for a window marked dying, so the remaining steps are
      // done by hand.
      Batch b;
      Unlink(w);
      b.Finish();
      FreeRecord(h);
    }
  }
}

// The hook flag keeps DestroyTree from calling procedures directly. Windows go first and the queue
// last, since the release step still has to read the queue.
void ThreadGone(DWORD tid) {
  SetInHook(true);
  DestroySilently([tid](const Window* w) { return w->tid == tid; }, tid);
  // Whoever waits for an answer from this thread gets 0.
  if (auto q = QueueOf(tid, false)) {
    auto release = [](const std::shared_ptr<Sent>& m) {
      // An answer already given must not be overwritten with 0. Messages being handled and
      // messages not yet taken up both have waiting senders.
      if (m->done) return;
      m->done = true;
      m->result = 0;
      WakeQueue(m->sender);
    };
    for (const auto& m : q->handling) release(m);
    for (const auto& m : q->sent) release(m);
  }
  DropThreadHotkeys(tid);
  ForgetQueue(tid);
  SetInHook(false);
}

void ProcessGone(DWORD pid) {
  SetInHook(true);
  DestroySilently([pid](const Window* w) { return w->pid == pid; }, 0);
  // Classes go after the windows, because freeing a window still lowers its class's count.
  DropProcessClasses(pid);
  InputProcessGone(pid);
  SetInHook(false);
}

}  // namespace

// Records are dropped without calling any procedure. State is cleared before the system classes
// are registered, or the reset would forget them again.
void Init() {
  State& s = WindowManager();
  s.windows.clear();
  s.z.Clear();
  s.foreground = nullptr;
  s.desktop = nullptr;
  s.history.clear();
  s.dead.clear();
  s.deadOrder.clear();
  ResetClasses();
  ResetQueues();
  ResetInput();
  ResetActivation();
  ResetMessages();
  gdi::SetGeometryProvider(&WindowGeometryFor);
  // The kernel keeps its hooks across boots: install them once; they act on
  // whatever the current boot's state is.
  static bool hooksInstalled = false;
  if (!hooksInstalled) {
    hooksInstalled = true;
    kern::OnThreadExit([](DWORD tid) {
      ThreadGone(tid);
      MenusThreadGone(tid);
      ClipboardThreadGone(tid);
    });
    kern::OnProcessExit(10, [](DWORD pid) { ProcessGone(pid); });
    // After the windows of the process are gone.
    kern::OnProcessExit(20, [](DWORD pid) {
      MenusProcessGone(pid);
      EditsProcessGone(pid);
      CursorProcessGone(pid);
    });
  }
  // The families built on the windows: after the classes were forgotten.
  ResetMenus();
  ResetEdits();
  ResetClipboard();
  ResetCursor();
  RegisterEditClass();
  RegisterMenuClass();
  RegisterCursorClass();
}

// ---------------------------------------------------------------- checks
HWND FindTopLevel(const std::u16string& cls, std::optional<std::u16string> title) {
  // A dying window can still be in the Z order while the windows it owns handle their WM_DESTROY,
  // so it is skipped. No title matches any window; an empty title matches only untitled ones.
  for (HWND h : WindowManager().z.TopToBottom()) {
    Window* w = Live(h);
    if (!w || w->dying) continue;
    if (!SameName(w->cls->name, cls)) continue;
    if (title && !SameName(w->title, *title)) continue;
    return h;
  }
  return nullptr;
}

}  // namespace user

// ================================================================ public API
using namespace user;

namespace {

// For calls in which a bad handle is an error. IsWindow and the other plain queries use Live and
// leave the last error alone.
Window* Checked(HWND h) {
  Window* w = Live(h);
  if (!w) kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// A creation that failed in WM_NCCREATE: only WM_NCDESTROY follows.
void AbortCreation(HWND h) {
  Window* w = Live(h);
  if (!w) return;
  // Makes a DestroyWindow call from inside WM_NCDESTROY fail instead of starting a second
  // destruction.
  w->dying = true;
  {
    Batch b;
    if (w->parent) {
      if (Window* p = Live(w->parent)) std::erase(p->children, h);
    } else {
      WindowManager().z.Remove(h);
    }
    b.Finish();
  }
  if ((w = Live(h))) CallProc(w->proc, h, WM_NCDESTROY, 0, 0);
  // Searched again because the procedure may have removed the record; a zombie has already given
  // up its handle and its class count.
  auto it = WindowManager().windows.find(h);
  if (it != WindowManager().windows.end() && !it->second->zombie) {
    if (it->second->cls) --it->second->cls->windows;
    kern::FreeHandle(h);
    WindowManager().windows.erase(it);
  }
}

}  // namespace

// Arguments are checked before anything is linked, so an early failure leaves nothing behind. From
// WM_NCCREATE on the window is findable and its procedure can do anything, including destroying
// it; null is returned whenever the window did not survive.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  kern::Tick();
  if (!kern::OnPhoneThread()) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kern::CreationFails(kern::Kind::Window)) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD pid = kern::CurrentProcess();
  DWORD tid = kern::CurrentThread();
  auto cls = FindClass(className, pid);
  if (!cls) {
    kern::SetError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  HWND parentH = nullptr, ownerH = nullptr;
  if (parent) {
    Window* p = Live(parent);
    if (!p || p->dying) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // For a window without WS_CHILD, parent means owner, raised to its top-level window: a popup
    // created with a button as parent is owned by the button's top-level window. The desktop
    // window never becomes an owner.
    if (child)
      parentH = parent;
    else if (parent != WindowManager().desktop)
      ownerH = Root(parent);
  } else if (child) {
    kern::SetError(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }

  // Application windows cover the screen below the tray unless they say otherwise.
  const kern::DeviceConfig& cfg = kern::Config();
  if (!child) {
    // A default x decides y as well, and a default width decides the height. On a 240 by 320
    // screen with a 26-pixel tray, all defaults give position (0,26) and size 240 by 294.
    if (x == CW_USEDEFAULT) {
      x = 0;
      y = cfg.trayHeight;
    } else if (y == CW_USEDEFAULT) {
      y = cfg.trayHeight;
    }
    if (width == CW_USEDEFAULT) {
      width = cfg.screenWidth;
      height = cfg.screenHeight - cfg.trayHeight;
    } else if (height == CW_USEDEFAULT) {
      height = cfg.screenHeight - cfg.trayHeight;
    }
  } else {
    // Children have no default place: defaults become 0, and again x settles y and width settles
    // height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    if (height == CW_USEDEFAULT) height = 0;
  }

  auto rec = std::make_unique<Window>();
  Window* w = rec.get();
  w->cls = cls;
  w->title = NameOf(windowName);
  // Held back until WM_CREATE has succeeded; ShowInternal shows the window at the end. The
  // CREATESTRUCTW still carries the style as requested.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->rect = MakeRect(x, y, width, height);
  w->parent = parentH;
  w->owner = ownerH;
  w->tid = tid;
  w->pid = pid;
  w->proc = cls->wc.lpfnWndProc;
  w->instance = instance;
  // For a child the menu argument carries its control id.
  w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
  // The handle refers to the record itself. Moving the unique_ptr into the table later does not
  // move the record, so w stays valid.
  HWND h = static_cast<HWND>(kern::NewHandle(kern::Kind::Window, w, pid));
  if (!h) {
    kern::SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  w->hwnd = h;
  ++cls->windows;
  WindowManager().windows[h] = std::move(rec);
  MyQueue();
  if (parentH) {
    Window* p = Live(parentH);
    // The front of the list is the top, so a new child lies above its siblings.
    p->children.insert(p->children.begin(), h);
  } else {
    Band band = Band::Normal;
    // A window owned by a topmost one joins that band, or it would open beneath its owner.
    if ((exStyle & WS_EX_TOPMOST) || (ownerH && WindowManager().z.BandOf(ownerH) == Band::Topmost))
      band = Band::Topmost;
    WindowManager().z.InsertTop(h, band);
  }

  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  // Position and size come from the stored rectangle, so the procedure sees resolved defaults and
  // clamped values, not the raw arguments.
  cs.cy = static_cast<int>(w->rect.bottom - w->rect.top);
  cs.cx = static_cast<int>(w->rect.right - w->rect.left);
  cs.y = static_cast<int>(w->rect.top);
  cs.x = static_cast<int>(w->rect.left);
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!CallProc(w->proc, h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    AbortCreation(h);
    return nullptr;
  }
  if (!(w = Live(h)) || w->dying) return nullptr;
  // By now WM_NCCREATE has succeeded, so a refusal takes the full destruction with both closing
  // messages.
  if (CallProc(w->proc, h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyTree(h, 0);
    return nullptr;
  }
  if (!(w = Live(h)) || w->dying) return nullptr;
  if (style & WS_VISIBLE) ShowInternal(h, SW_SHOW);
  // Showing the window can run its procedure, which may have destroyed it.
  return Live(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  kern::Tick();
  Window* w = Checked(hwnd);
  if (!w || w->dying) return FALSE;
  DestroyTree(hwnd, 0);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  kern::Tick();
  return Live(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  kern::Tick();
  Window* w = Live(hwnd);
  return w && IsDisplayed(w) ? TRUE : FALSE;
}

// Looks at the window's own flag only; a disabled parent does not count.
BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  kern::Tick();
  Window* w = Live(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns the earlier state, not success: TRUE if the window was disabled before. FALSE can also
// mean a bad handle, which sets the last error.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  kern::Tick();
  Window* w = Checked(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  return wasDisabled;
}

// Unlike IsSelfOrDescendant, a window is not its own child here. Ownership does not count either.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  kern::Tick();
  Window* w = Live(hwnd);
  if (!w || !Live(parent) || parent == hwnd) return FALSE;
  for (Window* p = w->parent ? Live(w->parent) : nullptr; p; p = p->parent ? Live(p->parent) : nullptr)
    if (p->hwnd == parent) return TRUE;
  return FALSE;
}

HWND WINAPI GetParent(HWND hwnd) {
  kern::Tick();
  Window* w = Checked(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// Null or the desktop window as new parent makes the window top-level. The rect keeps its numbers,
// which then count from the new parent's corner. Null is returned on failure, but also when the
// window had no parent.
HWND WINAPI SetParent(HWND child, HWND newParent) {
  kern::Tick();
  Window* w = Checked(child);
  if (!w || w->dying) return nullptr;
  Window* np = nullptr;
  if (newParent && newParent != WindowManager().desktop) {
    np = Checked(newParent);
    // Putting a window under itself or its own descendant would close a loop in the tree.
    if (!np || IsSelfOrDescendant(newParent, child)) return nullptr;
  }
  HWND old = w->parent;
  Batch b;
  if (w->parent) {
    if (Window* p = Live(w->parent)) std::erase(p->children, child);
  } else {
    WindowManager().z.Remove(child);
  }
  if (np) {
    // A child cannot stay the foreground window or have an owner, so both ties are cut before it
    // is linked under its parent.
    if (WindowManager().foreground == child) ForegroundFallback(child);
    ForgetWindowActivation(child);
    w->parent = newParent;
    w->owner = nullptr;
    np->children.insert(np->children.begin(), child);
  } else {
    w->parent = nullptr;
    WindowManager().z.InsertTop(child, (w->exStyle & WS_EX_TOPMOST) ? Band::Topmost : Band::Normal);
  }
  b.Finish();
  return old;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  kern::Tick();
  Window* w = Checked(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  std::vector<HWND> siblings;
  if (w->parent) {
    Window* p = Live(w->parent);
    if (p) siblings = p->children;
  } else {
    siblings = WindowManager().z.TopToBottom();
  }
  if (siblings.empty()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
      // A window already unlinked, such as one handling WM_DESTROY, is not in the list and gets
      // null.
      for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != hwnd) continue;
        if (cmd == GW_HWNDNEXT) return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
        return i > 0 ? siblings[i - 1] : nullptr;
      }
      return nullptr;
    default:
      kern::SetError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  kern::Tick();
  if (!proc) return FALSE;
  std::vector<HWND> snapshot = WindowManager().z.TopToBottom();  // windows destroyed meanwhile are still named
  for (HWND h : snapshot)
    if (!proc(h, lParam)) break;
  return TRUE;
}

namespace {
// Lists each child before its own descendants, front to back, before any callback runs.
void Descendants(HWND h, std::vector<HWND>* out) {
  for (HWND c : ChildrenSnapshot(h)) {
    out->push_back(c);
    Descendants(c, out);
  }
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  // EnumWindows does its own Tick, so this returns before the one below and the call is ticked
  // once.
  if (!parent) return EnumWindows(proc, lParam);
  kern::Tick();
  if (!proc || !Checked(parent)) return FALSE;
  std::vector<HWND> snapshot;
  Descendants(parent, &snapshot);
  for (HWND h : snapshot) {
    // Skips windows that an earlier callback destroyed.
    if (!Live(h)) continue;
    if (!proc(h, lParam)) break;
  }
  return TRUE;
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  kern::Tick();
  // A class may be given as an atom packed into the pointer, which must not be read as a string.
  // Null for either argument matches anything.
  bool byAtom = className && IS_INTRESOURCE(className);
  for (HWND h : WindowManager().z.TopToBottom()) {
    Window* w = Live(h);
    if (!w || w->dying) continue;
    if (className) {
      if (byAtom ? w->cls->atom != static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))
                 : !SameName(w->cls->name, className))
        continue;
    }
    if (windowName && !SameName(w->title, windowName)) continue;
    return h;
  }
  return nullptr;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
  kern::Tick();
  Window* w = Any(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    if (text && maxCount > 0) text[0] = 0;
    return 0;
  }
  if (!text || maxCount <= 0) return 0;
  int len = static_cast<int>(w->title.size());
  // One unit is kept for the terminator: "Inbox" with maxCount 4 gives "Inb" and returns 3.
  if (len > maxCount - 1) len = maxCount - 1;
  w->title.copy(text, static_cast<size_t>(len));
  text[len] = 0;
  return len;
}

// Counts UTF-16 units without the terminator, so a buffer for the whole title needs one more.
int WINAPI GetWindowTextLengthW(HWND hwnd) {
  kern::Tick();
  Window* w = Any(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(w->title.size());
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  kern::Tick();
  Window* w = Checked(hwnd);
  if (!w) return FALSE;
  // The title is the window manager's own: set here, so a procedure that
  // answers WM_SETTEXT without DefWindowProcW cannot lose it.
  w->title = NameOf(text);
  // Only a window of the calling thread is sent the message; for another thread's window just the
  // stored title changes.
  if (w->tid == kern::CurrentThread()) CallProc(w->proc, hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return TRUE;
}

// ---------------------------------------------------------------- fields
namespace {

// The GWL_ indexes are negative and name fields of the record; an index from 0 up is a byte offset
// into the class's extra bytes.
bool ReadLong(Window* w, int index, size_t size, LONG_PTR* out) {
  switch (index) {
    case GWL_STYLE: *out = static_cast<LONG>(w->style); return true;
    case GWL_EXSTYLE: *out = static_cast<LONG>(w->exStyle); return true;
    case GWL_USERDATA: *out = w->userData; return true;
    case GWL_WNDPROC: *out = reinterpret_cast<LONG_PTR>(w->proc); return true;
    case GWL_ID: *out = w->id; return true;
    case GWL_HINSTANCE: *out = reinterpret_cast<LONG_PTR>(w->instance); return true;
    case GWL_HWNDPARENT: *out = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner); return true;
    default: break;
  }
  // With 8 extra bytes and a 4-byte slot, offset 4 passes and offset 6 fails, since 6 + 4 > 8. The
  // sign is tested first, because the cast would turn a negative index into a huge one.
  if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) return false;
  if (size == sizeof(LONG)) {
    // Copied with memcpy because the offset need not be aligned.
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    *out = v;
  } else {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    *out = v;
  }
  return true;
}

bool WriteLong(Window* w, int index, size_t size, LONG_PTR value, LONG_PTR* old) {
  // Reading first fetches the old value and also checks the index, so the memcpy calls below stay
  // within the extra bytes.
  if (!ReadLong(w, index, size, old)) return false;
  switch (index) {
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      // Clearing WS_VISIBLE through the style hides the window, so the uncovered area is reported
      // while it still counts as displayed, and the foreground moves on if it was here.
      bool hiding = w->Shown() && !(style & WS_VISIBLE);
      Batch b;
      if (hiding && IsDisplayed(w)) Batch::AddVanished(ScreenRect(w));
      w->style = style;
      if (hiding) {
        ClearUpdate(w);
        if (WindowManager().foreground == w->hwnd) ForegroundFallback(w->hwnd);
      }
      b.Finish();
      return true;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return true;
    case GWL_USERDATA: w->userData = value; return true;
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return true;
    case GWL_ID: w->id = value; return true;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return true;
    case GWL_HWNDPARENT: {
      HWND o = reinterpret_cast<HWND>(value);
      // Only a top-level window takes an owner, and never itself or its own descendant. A refused
      // value leaves the owner unchanged, and the caller still gets the old one.
      if (!w->parent && (!o || (Live(o) && !IsSelfOrDescendant(o, w->hwnd)))) w->owner = o ? Root(o) : nullptr;
      return true;
    }
    default: break;
  }
  if (size == sizeof(LONG)) {
    LONG v = static_cast<LONG>(value);
    std::memcpy(w->extra.data() + index, &v, sizeof v);
  } else {
    std::memcpy(w->extra.data() + index, &value, sizeof value);
  }
  return true;
}

// The four Get/SetWindowLong calls: `size` is the width of the slot the
// caller means; with a value it is written, and the old value comes back.
LONG_PTR AccessLong(HWND hwnd, int index, size_t size, const LONG_PTR* value) {
  // Any lets a procedure reach its fields during late destruction, for instance to release what it
  // keeps in GWL_USERDATA. A result of 0 may be a real value; on failure the last error is set.
  Window* w = Any(hwnd);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  if (!(value ? WriteLong(w, index, size, *value, &old) : ReadLong(w, index, size, &old))) {
    kern::SetError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

}  // namespace

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  kern::Tick();
  return static_cast<LONG>(AccessLong(hwnd, index, sizeof(LONG), nullptr));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  kern::Tick();
  LONG_PTR v = value;
  return static_cast<LONG>(AccessLong(hwnd, index, sizeof(LONG), &v));
}

// Extra bytes are read at pointer width. Where that is 8 bytes, offset 4 of 8 extra bytes fails
// here but works in GetWindowLongW.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  kern::Tick();
  return AccessLong(hwnd, index, sizeof(LONG_PTR), nullptr);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  kern::Tick();
  return AccessLong(hwnd, index, sizeof(LONG_PTR), &value);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  kern::Tick();
  DWORD tid = 0, pid = 0;
  if (Window* w = Any(hwnd)) {
    tid = w->tid;
    pid = w->pid;
  } else {
    // For a destroyed window the remembered thread and process still answer, until its entry is
    // dropped.
    auto it = WindowManager().dead.find(hwnd);
    if (it == WindowManager().dead.end()) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      if (processId) *processId = 0;
      return 0;
    }
    tid = it->second.first;
    pid = it->second.second;
  }
  if (processId) *processId = pid;
  return tid;
}

HWND WINAPI GetDesktopWindow(void) {
  kern::Tick();
  return Live(WindowManager().desktop) ? WindowManager().desktop : nullptr;
}

HWND WINAPI WindowFromPoint(POINT pt) {
  kern::Tick();
  auto contains = [](const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  for (HWND h : WindowManager().z.TopToBottom()) {
    Window* w = Live(h);
    if (!w || !w->Shown() || !contains(w->rect, pt)) continue;
    HWND found = h;
    // Goes down one level at a time to the frontmost shown child under the point and stops when
    // there is none. Part of a child outside its parent is not found, as the parent must contain
    // the point first.
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (HWND c : ChildrenSnapshot(found)) {
        Window* cw = Live(c);
        if (cw && cw->Shown() && contains(ScreenRect(cw), pt)) {
          found = c;
          deeper = true;
          break;
        }
      }
    }
    return found;
  }
  return nullptr;
}
