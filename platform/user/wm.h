// Internal records of the window manager, shared by its files.
//
// Rules every file keeps:
// - No application code (a window procedure, a callback) runs while a
//   Batch is open or while an iterator or record pointer is held; records
//   are looked up again by handle after any such call.
// - Nothing here calls kern::Tick; only the public entries do.
// - Queues are held by shared_ptr wherever a thread may block or be ended,
//   so a record dropped by the thread-exit hook is never used after free.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "user/region.h"
#include "user/user.h"
#include "user/zorder.h"

namespace user {

// ---------------------------------------------------------------- classes
struct Class {
  std::u16string name;
  std::u16string menuName;
  ATOM atom = 0;
  DWORD pid = 0;  // 0: a system class
  WNDCLASSW wc{};
  int windows = 0;
};
std::shared_ptr<Class> FindClass(LPCWSTR nameOrAtom, DWORD pid);
void ResetClasses();
void DropProcessClasses(DWORD pid);

// ---------------------------------------------------------------- windows
struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<Class> cls;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};            // in the parent's client area; screen for top-level windows
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;  // highest first
  DWORD tid = 0;
  DWORD pid = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  std::vector<uint8_t> extra;
  bool dying = false;   // DestroyWindow has begun
  bool zombie = false;  // handle freed; WM_DESTROY/WM_NCDESTROY still to be delivered
  // painting
  Region update;  // window coordinates
  bool paintPending = false;      // a WM_PAINT is owed
  bool eraseInBeginPaint = false;  // WM_ERASEBKGND owed, sent by BeginPaint
  bool fErase = false;             // the background was not erased: PAINTSTRUCT.fErase
  bool painting = false;           // between BeginPaint and EndPaint (or in an erase)
  Region paintClip;                // screen coordinates, while painting
  HWND lastFocus = nullptr;        // focus inside this window when it was deactivated

  bool IsChild() const { return parent != nullptr; }
  bool Shown() const { return (style & WS_VISIBLE) != 0; }
};

Window* Live(HWND h);  // a live window (also while dying), else null
Window* Any(HWND h);   // live or zombie

struct State {
  ZOrder z;                                        // top-level windows
  std::map<HWND, std::unique_ptr<Window>> windows;  // owner of the records (zombies too)
  HWND foreground = nullptr;
  HWND desktop = nullptr;
  std::vector<HWND> history;                       // activation order, most recent last
  std::map<HWND, std::pair<DWORD, DWORD>> dead;    // thread and process of destroyed windows
  std::deque<HWND> deadOrder;
};
State& WindowManager();

// Position and size in 64 bits, clamped far from overflow.
RECT MakeRect(int x, int y, int cx, int cy);

// Tree helpers.
HWND Root(HWND h);                          // top-level ancestor (itself for top-level)
bool IsSelfOrDescendant(HWND h, HWND ancestor);
bool IsDisplayed(const Window* w);          // it and every ancestor shown
RECT ScreenRect(const Window* w);
std::vector<HWND> ChildrenSnapshot(HWND parent);
// Every window in paint order: top-level windows from the top, each
// followed by its descendants.
std::vector<HWND> AllWindowsInZOrder();

// ---------------------------------------------------------------- queues
using KeySnapshot = std::shared_ptr<const std::array<BYTE, 256>>;

struct Posted {
  MSG msg{};
  KeySnapshot keys;  // key messages carry the key state of their moment
};

struct Sent {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD sender = 0;
  bool wantReply = false;
  bool done = false;
  bool answered = false;  // the receiver's procedure gave the result
  LRESULT result = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  uint64_t intervalUs = 0;
  uint64_t dueUs = 0;
  TIMERPROC proc = nullptr;
  bool reported = false;  // WaitMessage has been told it fell due
};

struct Queue {
  DWORD tid = 0;
  std::deque<Posted> posted;
  std::deque<std::shared_ptr<Sent>> sent;      // waiting to be handled
  std::vector<std::shared_ptr<Sent>> handling;  // being handled now
  std::deque<HWND> late;                        // zombies owed WM_DESTROY/WM_NCDESTROY
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool newInput = false;       // something arrived since the last look (WaitMessage)
  bool blocked = false;        // inside one of our waits
  bool inMessageWait = false;  // waiting for messages (not hung)
  uint64_t lastPumpUs = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  std::array<BYTE, 256> keyState{};  // from the last key message taken
  DWORD lastTime = 0;
  POINT lastPos{};
};
std::shared_ptr<Queue> QueueOf(DWORD tid, bool create);
std::shared_ptr<Queue> MyQueue();
void WakeQueue(DWORD tid);
void ResetQueues();
void ForgetQueue(DWORD tid);
void ResetMessages();
// Delivers WM_DESTROY/WM_NCDESTROY owed for windows another thread destroyed.
void DeliverLateDestroys(const std::shared_ptr<Queue>& q);

// Posts into a thread's queue; false when full (10,000 posted messages).
bool PostTo(DWORD tid, const MSG& msg, KeySnapshot keys = nullptr, bool atFront = false);
// Calls a window procedure of the calling thread (null-safe).
LRESULT CallProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
// A message the window manager sends unasked (activation): a direct call
// for a window of the calling thread, else queued without waiting.
void DeliverNotice(HWND h, UINT msg, WPARAM w, LPARAM l, bool deferAll);
// A window goes: its queued messages, timers and pending sends go with it.
void PurgeWindowMessages(HWND h, DWORD tid);
// Releases every sender waiting on a message to h (they get 0).
void ReleaseSendsTo(HWND h);

// ---------------------------------------------------------------- batches
// One change of the window set: computes exposure when it ends and only
// then runs the notices it collected, so no procedure runs mid-change.
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  void Finish();

  // Work to run once the open batch has ended (at once when none is open);
  // deferAll: no procedure may be called directly (kernel hook, host side).
  static void AddLater(std::function<void(bool deferAll)> work);
  // A window that was on screen went away: its old rectangle is exposed
  // on every window it overlaps.
  static void AddVanished(const RECT& screenRect);

  struct Snapshot;

 private:
  void End(bool deferAll);
  bool outer_ = false;
  bool finished_ = false;
  std::shared_ptr<Snapshot> before_;
  std::vector<RECT> vanished_;
  std::vector<std::function<void(bool)>> later_;
};
bool InHook();  // inside a kernel exit hook: nothing is called directly
void SetInHook(bool inHook);

// ---------------------------------------------------------------- painting
// The first window of the thread (matching the filter) owed a WM_PAINT.
HWND FindPaintWindow(DWORD tid, HWND filter);
void ClearUpdate(Window* w);  // hiding empties the update region
Region VisibleRegion(const Window* w);  // screen coordinates
void InvalidateWindow(HWND h, const RECT* clientRect, bool erase);
// DefWindowProcW's WM_ERASEBKGND: fills with the class brush if any.
bool EraseWithClassBrush(HWND h, HDC dc);

// ---------------------------------------------------------------- activation
void RaiseGroup(HWND h);  // the window and the windows it owns, to the top of its band
// Makes h the foreground window (null: none). Raises nothing.
void Activate(HWND h);
// The foreground window is going away: pick the next one.
void ForegroundFallback(HWND leaving);
bool Activatable(const Window* w);
void ForgetWindowActivation(HWND h);
void ResetActivation();

// ---------------------------------------------------------------- focus
HWND KeyTarget();  // focus window of the foreground thread, or the foreground window
void FocusOnActivate(HWND newActive, HWND oldActive);
void ForgetFocus(HWND h);

// ---------------------------------------------------------------- input
void ResetInput();
// A process has ended: the keyboard it switched off is switched on again.
void InputProcessGone(DWORD pid);
void DropWindowHotkeys(HWND h);
void DropThreadHotkeys(DWORD tid);
// Typematic repeat owed to a window of this thread: posts it when due and
// returns the next deadline (kern::kNever when none).
uint64_t RepeatDue(DWORD tid);

// ---------------------------------------------------------------- windows
// Destroys a window with everything it owns and contains. A window of the
// thread `silentTid` (a thread that has ended) goes without messages.
void DestroyTree(HWND h, DWORD silentTid);
bool ShowInternal(HWND h, int cmd);

// Case-insensitive compare of window and class names.
bool SameName(const std::u16string& a, const std::u16string& b);
std::u16string NameOf(LPCWSTR s);  // s may be null

}  // namespace user
