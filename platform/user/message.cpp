// Message queues: one per thread. Sent messages are handled before posted
// ones, WM_QUIT once nothing posted matches, then WM_PAINT, then WM_TIMER.
// A cross-thread send waits for the receiver's next message call.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "user/wm.h"

namespace user {
namespace {

// PostTo refuses a message once the queue already holds this many, whether it would go to the
// front or the back.
constexpr size_t kPostLimit = 10000;
constexpr uint64_t kHungUs = 5'000'000;  // not pumping for 5 s counts as hung

// Queues are held by shared_ptr so that a pump or send still running keeps its queue valid after
// ForgetQueue or ResetQueues has taken it out of the map.
struct Queues {
  std::map<DWORD, std::shared_ptr<Queue>> map;
};
Queues& MessageQueues() {
  static Queues q;
  return q;
}

// Ids are handed out upwards from 0xC000 and the last one is 0xFFFF, which leaves room for 16384
// different names.
struct Registered {
  std::vector<std::pair<std::u16string, UINT>> names;
  UINT next = 0xC000;
};
Registered& RegisteredMessages() {
  static Registered r;
  return r;
}

// Set through SetInHook. While it is true, Batch::Finish and Batch::AddLater defer their calls
// instead of running window procedures on the spot.
bool g_inHook = false;

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days. Compare two times
// by unsigned subtraction, not by size.
DWORD NowMs() { return static_cast<DWORD>(kern::NowUs() / 1000); }

// A range of 0 to 0 means no filter. With lo 0x200 and hi 0x100 the range is inverted: 0x250 and
// 0x050 match, 0x150 does not.
bool InRange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (lo <= hi) return m >= lo && m <= hi;
  return m >= lo || m <= hi;  // an inverted range takes both ends
}

// A null filter takes everything, and a filter of -1 takes only messages without a window. A real
// window also takes the messages of its descendants, but not those without a window.
bool WindowMatches(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == nullptr;
  return msgHwnd && IsSelfOrDescendant(msgHwnd, filter);
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// Marks a queue as waiting in one of our waits for as long as it lives, also
// when the thread is ended inside the wait.
struct WaitMark {
  // The mark lives just around kern::Block, inside one pass of the wait loop. WakeQueue wakes only
  // a queue with blocked set, and Hung relies on inMessageWait, so neither flag may still be set
  // while window procedures run.
  std::shared_ptr<Queue> q;
  WaitMark(std::shared_ptr<Queue> queue, bool messageWait) : q(std::move(queue)) {
    q->blocked = true;
    q->inMessageWait = messageWait;
  }
  ~WaitMark() {
    q->blocked = false;
    q->inMessageWait = false;
  }
};

// The first result wins. A send that timed out or was released by ReleaseSendsTo is already done,
// so the late return value of its window procedure is dropped and the sender is not woken again.
void Finish(const std::shared_ptr<Sent>& m, LRESULT result) {
  if (m->done) return;
  m->done = true;
  m->result = result;
  if (m->wantReply) WakeQueue(m->sender);
}

// Handles every message sent to this thread; true if there were any.
bool HandleSent(const std::shared_ptr<Queue>& q) {
  bool any = false;
  while (!q->sent.empty()) {
    std::shared_ptr<Sent> m = q->sent.front();
    // The entry leaves the queue before its procedure runs. That procedure may pump or send, which
    // enters HandleSent again for the same queue, and the nested call must go on with the next
    // entry rather than repeat this one.
    q->sent.pop_front();
    if (m->done) continue;
    any = true;
    Window* w = Live(m->hwnd);
    // The window may have been destroyed after the send was queued. The sender is still released,
    // with result 0 and answered left alone, so it does not wait for a reply that cannot come.
    if (!w || w->tid != q->tid) {
      Finish(m, 0);
      continue;
    }
    // While the procedure runs, the entry is listed in handling, where ReleaseSendsTo can find it
    // and free the sender if the window is destroyed in the middle of the call. Nested calls can
    // put several entries there.
    q->handling.push_back(m);
    LRESULT r = CallProc(w->proc, m->hwnd, m->msg, m->wParam, m->lParam);
    std::erase(q->handling, m);
    // This has to be read before Finish sets done. If done is already true here, the sender gave
    // up or was released during the call, and the send does not count as answered.
    m->answered = !m->done;
    Finish(m, r);
  }
  return any;
}

// Records what GetMessageTime and GetMessagePos report, and moves the thread's key state on to the
// snapshot stored with a key message. Pump calls it only when a message is removed, so peeking
// changes none of this.
void TakeMessage(const std::shared_ptr<Queue>& q, const MSG& m, const KeySnapshot& keys) {
  q->lastTime = m.time;
  q->lastPos = m.pt;
  if (keys && IsKeyMessage(m.message)) q->keyState = *keys;
}

// The next moment a timer falls due. A timer already due that the caller's
// filter leaves alone must not end every wait at once.
uint64_t NextTimer(const Queue& q) {
  uint64_t now = kern::NowUs(), t = kern::kNever;
  for (const Timer& tm : q.timers)
    if (tm.dueUs > now) t = (std::min)(t, tm.dueUs);
  return t;
}

// Nothing means either that no message matched without waiting or that the thread has no queue.
// BadFilter means the filter window no longer exists.
enum class PumpResult { Message, Quit, BadFilter, Nothing };

PumpResult Pump(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool wait) {
  std::shared_ptr<Queue> q = MyQueue();
  if (!q) return PumpResult::Nothing;
  // The caller is now looking at the queue, so what arrived earlier is no longer new to
  // WaitForInput, even if the filter leaves it in place.
  q->newInput = false;
  for (;;) {
    q->lastPumpUs = kern::NowUs();
    DeliverLateDestroys(q);
    HandleSent(q);
    // Checked on every pass, after the sent messages, because one of their procedures may have
    // destroyed the filter window. Otherwise the wait could go on for a window that gets no more
    // messages.
    if (filter && filter != reinterpret_cast<HWND>(-1) && !Live(filter)) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return PumpResult::BadFilter;
    }
    uint64_t repeatDue = RepeatDue(q->tid);

    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!InRange(it->msg.message, lo, hi) || !WindowMatches(it->msg.hwnd, filter)) continue;
      *out = it->msg;
      if (remove) {
        // Both arguments refer into the queue entry, so this must come before the erase. The
        // caller's copy in out was made earlier.
        TakeMessage(q, it->msg, it->keys);
        q->posted.erase(it);
      }
      // A WM_QUIT that was posted like any other message passes the filters above and also counts
      // as a quit, apart from the quit flag below.
      return out->message == WM_QUIT ? PumpResult::Quit : PumpResult::Message;
    }
    DWORD now = NowMs();
    // The quit flag ignores both the window filter and the message range, so a caller with a
    // narrow filter still gets its WM_QUIT. Peeking without removal leaves it set for the next
    // call.
    if (q->quit) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, now, POINT{0, 0}};
      if (remove) q->quit = false;
      return PumpResult::Quit;
    }
    if (InRange(WM_PAINT, lo, hi) && filter != reinterpret_cast<HWND>(-1)) {
      if (HWND p = FindPaintWindow(q->tid, filter)) {
        *out = MSG{p, WM_PAINT, 0, 0, now, POINT{0, 0}};
        // Taking a WM_PAINT ends that paint request.
        if (remove) {
          // Only the request ends here. The update region stays, because BeginPaint takes its clip
          // and rcPaint from it.
          Live(p)->paintPending = false;
          TakeMessage(q, *out, nullptr);
        }
        return PumpResult::Message;
      }
    }
    if (InRange(WM_TIMER, lo, hi)) {
      uint64_t nowUs = kern::NowUs();
      for (Timer& t : q->timers) {
        if (t.dueUs > nowUs) continue;
        // A thread timer has no window, so it passes only without a filter or with the filter -1.
        if (t.hwnd ? !WindowMatches(t.hwnd, filter) : (filter && filter != reinterpret_cast<HWND>(-1)))
          continue;
        *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, POINT{0, 0}};
        if (remove) {
          // The next due time counts from now, not from the missed one, so late periods do not
          // pile up. A 10 ms timer taken 35 ms late gives one message, and the next comes 10 ms
          // after that. A timer that is only peeked at stays due.
          t.dueUs = nowUs + t.intervalUs;
          t.reported = false;
          TakeMessage(q, *out, nullptr);
        }
        return PumpResult::Message;
      }
    }
    if (!wait) return PumpResult::Nothing;
    // Nothing matched, so sleep until the next timer or key repeat falls due, or until WakeQueue
    // ends the block. After that the whole search starts again from the sent messages.
    uint64_t deadline = (std::min)(NextTimer(*q), repeatDue);
    WaitMark mark(q, true);
    kern::Block(deadline);
  }
}

void PushSent(const std::shared_ptr<Queue>& target, std::shared_ptr<Sent> m) {
  target->sent.push_back(std::move(m));
  target->newInput = true;
  WakeQueue(target->tid);
}

// A thread blocked in a message wait is never hung, however long it has been idle. For the others,
// the time since their last pass through a pump or wait loop decides.
bool Hung(const Queue& q) {
  return !q.inMessageWait && kern::NowUs() - q.lastPumpUs > kHungUs;
}

// A send to another thread; false when it was not answered.
bool SendAcross(Window* win, UINT msg, WPARAM w, LPARAM l, UINT flags, bool useTimeout,
                UINT timeoutMs, LRESULT* result) {
  *result = 0;
  // Copied because the procedures run by HandleSent below may destroy the window, after which win
  // must not be used.
  DWORD tid = win->tid;
  if (win->dying || !kern::OnPhoneThread() || !kern::ThreadAlive(tid)) return false;
  std::shared_ptr<Queue> target = QueueOf(tid, true);
  if (!target) return false;
  if ((flags & SMTO_ABORTIFHUNG) && Hung(*target)) {
    kern::SetError(ERROR_TIMEOUT);
    return false;
  }
  auto m = std::make_shared<Sent>();
  m->hwnd = win->hwnd;
  m->msg = msg;
  m->wParam = w;
  m->lParam = l;
  m->sender = kern::CurrentThread();
  m->wantReply = true;
  PushSent(target, m);
  std::shared_ptr<Queue> me = MyQueue();
  // The value is widened before the multiplication: 5,000,000 ms is 5,000,000,000 us, which does
  // not fit into 32 bits.
  uint64_t deadline = useTimeout ? kern::NowUs() + uint64_t(timeoutMs) * 1000 : kern::kNever;
  while (!m->done) {
    me->lastPumpUs = kern::NowUs();
    // Without SMTO_BLOCK the waiting thread goes on handling what others send to it. Two threads
    // that send to each other at the same time would otherwise both wait for good.
    if (!(flags & SMTO_BLOCK)) {
      DeliverLateDestroys(me);
      HandleSent(me);
      if (m->done) break;
    }
    // A receiver that has ended will not call Finish. The loop ends here with result 0 and
    // answered still false.
    if (!kern::ThreadAlive(tid)) {
      m->done = true;
      break;
    }
    if (kern::NowUs() >= deadline) {
      // If the receiver has not started on the message, it is withdrawn. If its procedure is
      // already running, setting done makes HandleSent and Finish discard the outcome.
      std::erase(target->sent, m);
      m->done = true;
      kern::SetError(ERROR_TIMEOUT);
      return false;
    }
    WaitMark mark(me, true);
    kern::Block(deadline);
  }
  *result = m->result;
  return m->answered;
}

LRESULT Send(HWND h, UINT msg, WPARAM w, LPARAM l, UINT flags, bool useTimeout, UINT timeoutMs,
             bool* answered) {
  *answered = false;
  Window* win = Live(h);
  if (!win) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Within one thread this is a plain call that passes the queue by, so flags and timeout have no
  // effect and the message overtakes those still waiting.
  if (win->tid == kern::CurrentThread()) {
    *answered = true;
    return CallProc(win->proc, h, msg, w, l);
  }
  LRESULT r = 0;
  *answered = SendAcross(win, msg, w, l, flags, useTimeout, timeoutMs, &r);
  return r;
}

// Returned by value, so the broadcast loops can run window procedures that create or destroy
// windows. Callers must look up each handle again with Live or pass it to something that does.
std::vector<HWND> TopLevelSnapshot() { return WindowManager().z.TopToBottom(); }

}  // namespace

// ---------------------------------------------------------------- internal
bool InHook() { return g_inHook; }
void SetInHook(bool inHook) { g_inHook = inHook; }

// Creates a queue on first use, but only if create is set and the thread is alive. lastPumpUs
// starts at the present time, so a thread that has not pumped yet gets the full 5 s before it
// counts as hung.
std::shared_ptr<Queue> QueueOf(DWORD tid, bool create) {
  auto& map = MessageQueues().map;
  auto it = map.find(tid);
  if (it != map.end()) return it->second;
  if (!create || tid == 0 || !kern::ThreadAlive(tid)) return nullptr;
  auto q = std::make_shared<Queue>();
  q->tid = tid;
  q->lastPumpUs = kern::NowUs();
  map[tid] = q;
  return q;
}

std::shared_ptr<Queue> MyQueue() { return QueueOf(kern::CurrentThread(), true); }

// Looks up without creating. A thread that is not blocked needs no wake, since its loop checks the
// queue again before it blocks.
void WakeQueue(DWORD tid) {
  auto q = QueueOf(tid, false);
  if (q && q->blocked) kern::Wake(tid);
}

void ResetQueues() { MessageQueues().map.clear(); }
void ForgetQueue(DWORD tid) { MessageQueues().map.erase(tid); }
void ResetMessages() {
  RegisteredMessages() = Registered();
  g_inHook = false;
}

bool PostTo(DWORD tid, const MSG& msg, KeySnapshot keys, bool atFront) {
  std::shared_ptr<Queue> q = QueueOf(tid, true);
  if (!q) {
    kern::SetError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  if (q->posted.size() >= kPostLimit) {
    kern::SetError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  Posted p;
  p.msg = msg;
  // The time given by the caller is overwritten, so GetMessageTime reports when the message was
  // posted.
  p.msg.time = NowMs();
  p.keys = std::move(keys);
  if (atFront)
    q->posted.push_front(std::move(p));
  else
    q->posted.push_back(std::move(p));
  q->newInput = true;
  WakeQueue(tid);
  return true;
}

LRESULT CallProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
  return proc ? proc(h, msg, w, l) : 0;
}

// A message without a reply: on the window's own thread it is a direct call, otherwise it is
// queued as a sent message and nobody waits. With deferAll it is queued even for the calling
// thread, so no window procedure runs inside this call.
void DeliverNotice(HWND h, UINT msg, WPARAM w, LPARAM l, bool deferAll) {
  Window* win = Live(h);
  if (!win) return;
  if (!deferAll && win->tid == kern::CurrentThread()) {
    CallProc(win->proc, h, msg, w, l);
    return;
  }
  std::shared_ptr<Queue> q = QueueOf(win->tid, true);
  if (!q) return;
  auto m = std::make_shared<Sent>();
  m->hwnd = h;
  m->msg = msg;
  m->wParam = w;
  m->lParam = l;
  PushSent(q, m);
}

// Drops posted messages and timers only. Sent messages have senders waiting on them and go through
// ReleaseSendsTo.
void PurgeWindowMessages(HWND h, DWORD tid) {
  std::shared_ptr<Queue> q = QueueOf(tid, false);
  if (!q) return;
  std::erase_if(q->posted, [h](const Posted& p) { return p.msg.hwnd == h; });
  std::erase_if(q->timers, [h](const Timer& t) { return t.hwnd == h; });
}

// Each send must be finished before it is erased, or its sender would keep waiting. Finish may
// call WakeQueue during this loop, which is fine because that lookup does not add to the map.
// Entries in handling stay listed until HandleSent removes them.
void ReleaseSendsTo(HWND h) {
  for (auto& [tid, q] : MessageQueues().map) {
    for (auto& m : q->handling)
      if (m->hwnd == h) Finish(m, 0);
    for (auto& m : q->sent)
      if (m->hwnd == h) Finish(m, 0);
    std::erase_if(q->sent, [h](const std::shared_ptr<Sent>& m) { return m->hwnd == h; });
  }
}

}  // namespace user

// ================================================================ public API
using namespace user;

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  if (!hwnd) return PostTo(kern::CurrentThread(), MSG{nullptr, msg, wParam, lParam, 0, {}}) ? TRUE : FALSE;
  if (hwnd == HWND_BROADCAST) {
    // The result of each post is ignored, so a broadcast returns TRUE even if one of the queues is
    // full.
    for (HWND h : TopLevelSnapshot())
      if (Window* w = Live(h); w && !w->dying) PostTo(w->tid, MSG{h, msg, wParam, lParam, 0, {}});
    return TRUE;
  }
  Window* w = Live(hwnd);
  if (!w || w->dying) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostTo(w->tid, MSG{hwnd, msg, wParam, lParam, 0, {}}) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  if (!threadId || !kern::ThreadAlive(threadId)) {
    kern::SetError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(threadId, MSG{nullptr, msg, wParam, lParam, 0, {}}) ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  bool answered;
  if (hwnd == HWND_BROADCAST) {
    // SMTO_ABORTIFHUNG skips threads that already count as hung, but there is no timeout for one
    // that stops pumping later.
    for (HWND h : TopLevelSnapshot())
      if (Live(h)) Send(h, msg, wParam, lParam, SMTO_ABORTIFHUNG, false, 0, &answered);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam, SMTO_NORMAL, false, 0, &answered);
}

BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  std::vector<HWND> targets;
  if (hwnd == HWND_BROADCAST) {
    targets = TopLevelSnapshot();
  } else {
    if (!Live(hwnd)) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    targets.push_back(hwnd);
  }
  // Off the phone thread no window procedure may be called directly, so each message is queued for
  // the window's thread.
  bool defer = !kern::OnPhoneThread();
  for (HWND h : targets) DeliverNotice(h, msg, wParam, lParam, defer);
  return TRUE;
}

LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                   UINT timeoutMs, PDWORD_PTR result) {
  kern::Tick();
  bool answered = false;
  LRESULT r = 0;
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelSnapshot())
      if (Live(h)) Send(h, msg, wParam, lParam, flags | SMTO_ABORTIFHUNG, true, timeoutMs, &answered);
    if (result) *result = 0;
    return TRUE;
  }
  r = Send(hwnd, msg, wParam, lParam, flags, true, timeoutMs, &answered);
  // The result is written even when the send was not answered; it is 0 then, and only the return
  // value tells the two cases apart.
  if (result) *result = static_cast<DWORD_PTR>(r);
  return answered ? TRUE : FALSE;
}

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  kern::Tick();
  if (!msg || !kern::OnPhoneThread()) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  switch (Pump(msg, hwnd, filterMin, filterMax, true, true)) {
    case PumpResult::Message: return TRUE;
    case PumpResult::Quit: return FALSE;
    // A bad filter gives -1, which is not FALSE. A loop that tests only for nonzero would go on
    // with a message that was never filled in.
    default: return -1;
  }
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  kern::Tick();
  if (!msg || !kern::OnPhoneThread()) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (Pump(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0, false)) {
    case PumpResult::Message:
    case PumpResult::Quit: return TRUE;
    case PumpResult::Nothing: kern::IdlePoll(); return FALSE;
    default: return FALSE;
  }
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  kern::Tick();
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a timer this thread really has: a posted WM_TIMER's lParam is not trusted.
    std::shared_ptr<Queue> q = MyQueue();
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (q)
      for (const Timer& t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
          // The procedure may set or kill timers and so change the list being walked. Returning
          // right after the call keeps the loop from touching it again.
          proc(msg->hwnd, WM_TIMER, msg->wParam, NowMs());
          return 0;
        }
    return 0;
  }
  Window* w = Live(msg->hwnd);
  if (!w || w->tid != kern::CurrentThread()) return 0;
  return CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  return CallProc(proc, hwnd, msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  kern::Tick();
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return EraseWithClassBrush(hwnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      if (Window* w = Any(hwnd)) {
        w->title = NameOf(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_GETTEXT: {
      Window* w = Any(hwnd);
      LPWSTR buf = reinterpret_cast<LPWSTR>(lParam);
      // The buffer size includes the terminator, so a size of 0 has no room for even that, and
      // wParam - 1 below would wrap around. For the title "Hello" and size 4, n becomes 3, "Hel"
      // is stored and 3 is returned.
      if (!w || !buf || wParam == 0) return 0;
      size_t n = w->title.size();
      if (n > wParam - 1) n = wParam - 1;
      w->title.copy(buf, n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Window* w = Any(hwnd);
      return w ? static_cast<LRESULT>(w->title.size()) : 0;
    }
    default:
      return 0;
  }
}

// Sets a flag instead of posting, so messages already queued are still delivered first. A second
// call before the quit is taken replaces the exit code. No wake is needed, as the queue belongs to
// the calling thread.
void WINAPI PostQuitMessage(int exitCode) {
  kern::Tick();
  if (std::shared_ptr<Queue> q = MyQueue()) {
    q->quit = true;
    q->quitCode = exitCode;
    q->newInput = true;
  }
}

DWORD WINAPI GetMessagePos(void) {
  kern::Tick();
  std::shared_ptr<Queue> q = MyQueue();
  return q ? static_cast<DWORD>(MAKELONG(q->lastPos.x, q->lastPos.y)) : 0;
}

LONG WINAPI GetMessageTime(void) {
  kern::Tick();
  std::shared_ptr<Queue> q = MyQueue();
  return q ? static_cast<LONG>(q->lastTime) : 0;
}

namespace {

// Waits until input arrives after the last look at the queue, a sent
// message was handled, a handle is signalled, or the deadline passes.
// Returns the index of the handle, count for input, or WAIT_TIMEOUT.
DWORD WaitForInput(DWORD count, const HANDLE* handles, uint64_t deadline) {
  std::shared_ptr<Queue> q = MyQueue();
  if (!q) return WAIT_FAILED;
  for (;;) {
    q->lastPumpUs = kern::NowUs();
    // Handles come before input, and the lowest signalled index wins. The zero-timeout wait is a
    // real one: it takes ownership of a mutex or resets an auto-reset event.
    for (DWORD i = 0; i < count; ++i)
      if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
    DeliverLateDestroys(q);
    bool handled = HandleSent(q);
    uint64_t repeatDue = RepeatDue(q->tid);
    uint64_t now = kern::NowUs();
    bool timerFell = false;
    for (Timer& t : q->timers)
      if (t.dueUs <= now && !t.reported) {
        t.reported = true;  // a due timer is news once
        timerFell = true;
      }
    if (handled || q->newInput || timerFell) {
      // Input is reported once. Messages the caller leaves in the queue do not end the next wait,
      // so it should empty the queue before waiting again.
      q->newInput = false;
      return WAIT_OBJECT_0 + count;
    }
    // Tested after the handles and the input, so a timeout of 0 still reports what is ready.
    if (now >= deadline) return WAIT_TIMEOUT;
    uint64_t until = (std::min)((std::min)(deadline, NextTimer(*q)), repeatDue);
    if (count > 0) until = (std::min)(until, now + 10'000);  // handles are looked at every 10 ms
    WaitMark mark(q, true);
    kern::Block(until);
  }
}

}  // namespace

BOOL WINAPI WaitMessage(void) {
  kern::Tick();
  if (!kern::OnPhoneThread()) return FALSE;
  return WaitForInput(0, nullptr, kern::kNever) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                       DWORD wakeMask) {
  kern::Tick();
  if (!kern::OnPhoneThread() || (count > 0 && !handles) || waitAll) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  uint64_t deadline = ms == INFINITE ? kern::kNever : kern::NowUs() + uint64_t(ms) * 1000;
  return WaitForInput(count, handles, deadline);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  kern::Tick();
  std::shared_ptr<Queue> q = MyQueue();
  if (!q) return 0;
  if (hwnd) {
    Window* w = Live(hwnd);
    if (!w) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->tid != q->tid) {
      kern::SetError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // An elapse of 3 ms is raised to 10 ms and kept as 10,000 us.
  uint64_t interval = uint64_t((std::max)(elapseMs, 10u)) * 1000;  // USER_TIMER_MINIMUM
  Timer* existing = nullptr;
  for (Timer& t : q->timers)
    if (t.hwnd == hwnd && t.id == id && (hwnd || id != 0)) existing = &t;
  if (!existing) {
    if (!hwnd) {
      // A thread timer gets an id of its own unless it names one it already has.
      UINT_PTR next = 1;
      // The list is not sorted, so a pass that raised next must be followed by another. With ids 2
      // and 1 in the list, the first pass moves next to 2, the second to 3, and the third finds it
      // free.
      for (bool taken = true; taken;) {
        taken = false;
        for (const Timer& t : q->timers)
          if (!t.hwnd && t.id == next) {
            ++next;
            taken = true;
          }
      }
      id = next;
    }
    q->timers.push_back(Timer{hwnd, id, 0, 0, nullptr});
    existing = &q->timers.back();
  }
  existing->intervalUs = interval;
  existing->dueUs = kern::NowUs() + interval;
  existing->reported = false;
  existing->proc = proc;
  // 0 means failure, so a window timer whose id is 0 reports 1 instead. KillTimer still needs the
  // id 0 for it.
  return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  kern::Tick();
  DWORD tid = kern::CurrentThread();
  if (hwnd) {
    Window* w = Live(hwnd);
    if (!w) {
      kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    tid = w->tid;
  }
  std::shared_ptr<Queue> q = QueueOf(tid, false);
  if (!q) return FALSE;
  size_t before = q->timers.size();
  // Pump makes WM_TIMER from this list when asked, so a timer that is due but not yet taken
  // disappears along with its entry.
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (q->timers.size() == before) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
  kern::Tick();
  if (!name || !name[0]) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string n(name);
  // A name that SameName finds equal to a known one gets the id given before. That is how separate
  // callers agree on a message.
  for (auto& [have, id] : RegisteredMessages().names)
    if (SameName(have, n)) return id;
  if (RegisteredMessages().next > 0xFFFF) return 0;
  UINT id = RegisteredMessages().next++;
  RegisteredMessages().names.emplace_back(n, id);
  return id;
}
