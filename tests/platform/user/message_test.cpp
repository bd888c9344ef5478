// Queues: filters, the order of sent, posted, quit, paint and timer
// messages, and sends across threads.
#include "user_fixture.h"

namespace {

using ut::Log;
using ut::Make;
using ut::Start;

// All three lie above WM_USER, clear of the low system numbers, so a filter such as 5 to 0x10
// leaves them out.
constexpr UINT kA = WM_USER + 1, kB = WM_USER + 2, kC = WM_USER + 3;

TEST_F(UserTest, QueueFiltersTakeWindowsRangesAndThreadMessages) {
  struct Case {
    const char* name;
    int window;  // 0: NULL, 1: parent, 2: child, -1: thread messages only
    // Both zero means no range. The inverted pair 15, 0 takes a message that is at least 15 or at
    // most 0: 0x10 and WM_NULL pass, 5 and 14 do not.
    UINT lo, hi;
    std::vector<UINT> expect;
  };
  // Posted: WM_NULL and 0x10 to the parent, 5 and kA to the child, 14 and kB
  // to the thread.
  static const std::vector<Case> cases = {
      {"everything", 0, 0, 0, {WM_NULL, 5, 14, 0x10, kA, kB}},
      {"window and its descendants", 1, 0, 0, {WM_NULL, 5, 0x10, kA}},
      {"child only", 2, 0, 0, {5, kA}},
      {"thread messages only", -1, 0, 0, {14, kB}},
      {"inclusive range", 0, 5, 0x10, {5, 14, 0x10}},
      {"inverted range takes both ends", 0, 15, 0, {WM_NULL, 0x10, kA, kB}},
      {"window and range", 1, WM_USER, 0xFFFF, {kA}},
  };
  // The process bodies in these tests capture nothing and hand their results over through statics.
  // Statics survive a repeated run, so the list is cleared first.
  static std::vector<std::vector<UINT>> got;
  got.clear();
  Start(u"\\filters.exe", [] {
    ut::RegisterLogClass();
    HWND parent = Make(TEXT("P"), WS_POPUP);
    HWND child = Make(TEXT("C"), WS_CHILD, {0, 0, 10, 10}, parent);
    for (const Case& c : cases) {
      PostMessageW(parent, WM_NULL, 0, 0);
      PostMessageW(child, 5, 0, 0);
      PostThreadMessageW(GetCurrentThreadId(), 14, 0, 0);
      PostMessageW(parent, 0x10, 0, 0);
      PostMessageW(child, kA, 0, 0);
      PostMessageW(nullptr, kB, 0, 0);  // NULL: a thread message to the caller
      // The parent's handle also matches its child's messages, while -1 matches only messages
      // posted to no window.
      HWND f = c.window == 1 ? parent : c.window == 2 ? child : c.window == -1 ? (HWND)-1 : nullptr;
      std::vector<UINT> taken;
      MSG m;
      while (PeekMessageW(&m, f, c.lo, c.hi, PM_REMOVE)) taken.push_back(m.message);
      got.push_back(taken);
      // Throws away what the filter left behind, so the next case starts with an empty queue.
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
    return 0;
  });
  kern::RunFor(100);
  // The sizes must agree before the loop indexes got; a process that stopped early would otherwise
  // be read past its end.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].expect) << cases[i].name;
}

TEST_F(UserTest, AFilterOfAnotherThreadsWindowMatchesNothing) {
  static HWND other;
  static int left = -1;
  Start(u"\\owner.exe", [] {
    ut::RegisterLogClass();
    other = Make(TEXT("O"), WS_POPUP);
    // Keeps the owning thread and its window alive while the other process peeks; a dead window
    // would test something else.
    ut::PumpFor(1000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\flusher.exe", [] {
    ut::RegisterLogClass();
    HWND mine = Make(TEXT("M"), WS_POPUP);
    PostMessageW(mine, kA, 0, 0);
    MSG m;
    int flushed = 0;
    while (PeekMessageW(&m, other, 0, 0, PM_REMOVE)) ++flushed;
    // Becomes 1 only if the foreign filter took nothing and the thread's own message is still
    // waiting.
    left = flushed == 0 && PeekMessageW(&m, mine, 0, 0, PM_REMOVE) && m.message == kA;
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(left, 1);
}

TEST_F(UserTest, GetMessageFailsOnceTheFilterWindowIsGone) {
  static BOOL r1, p1;
  static DWORD e1;
  Start(u"\\gone.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP);
    PostMessageW(w, kA, 0, 0);
    DestroyWindow(w);
    MSG m;
    // Cleared so that the error read below can only come from GetMessageW.
    SetLastError(0);
    r1 = GetMessageW(&m, w, 0, 0);
    e1 = GetLastError();
    // PeekMessageW has no separate failure value: for the same dead window it returns FALSE, as
    // for an empty queue.
    p1 = PeekMessageW(&m, w, 0, 0, PM_REMOVE);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(r1, -1);
  EXPECT_EQ(e1, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(p1, FALSE);
}

TEST_F(UserTest, ADestroyedWindowOfAnotherThreadGoesAtOnceAndItsThreadHearsLater) {
  static HWND w;
  static BOOL got = 99;
  static DWORD gotAtMs;
  static BOOL alive;
  static LRESULT sent = 99;
  static DWORD tid, pid, ownerTid;
  Start(u"\\victim.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP);
    Sleep(300);  // hung: not pumping when its window is destroyed
    MSG m;
    got = GetMessageW(&m, w, 0, 0);
    gotAtMs = GetTickCount();
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\killer.exe", [] {
    // Taken while the window still exists, to compare with what the dead handle reports later.
    ownerTid = GetWindowThreadProcessId(w, nullptr);
    DestroyWindow(w);  // does not wait for the owner
    alive = IsWindow(w);
    sent = SendMessageW(w, kA, 0, 0);
    tid = GetWindowThreadProcessId(w, &pid);
    return 0;
  });
  kern::RunFor(100);
  EXPECT_FALSE(alive);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(tid, ownerTid);  // the old handle still names its thread
  EXPECT_NE(pid, 0u);
  // The owner is still asleep at this point, so the window is gone although its procedure has not
  // heard of it.
  EXPECT_TRUE(ut::MessagesOf(w, {WM_DESTROY, WM_NCDESTROY}).empty());
  kern::RunFor(400);
  // At its next message call the owner got both messages, then the failure.
  EXPECT_EQ(ut::MessagesOf(w, {WM_DESTROY, WM_NCDESTROY}), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(got, -1);
  // The owner could not reach its message call before its 300 ms sleep ended.
  EXPECT_GE(gotAtMs, 300u);
}

TEST_F(UserTest, SentMessagesComeBeforePostedOnes) {
  static HWND w;
  static std::vector<UINT> order;
  static LRESULT answer;
  static DWORD answeredAtMs;
  order.clear();
  // Notes kB when the window procedure runs, while kA is noted only after GetMessageW returns it,
  // so the vector shows which was handled first.
  ut::ProcHook() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kB) {
      order.push_back(kB);
      return 42;
    }
    return std::nullopt;
  };
  Start(u"\\receiver.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP);
    Sleep(200);  // the post and the send both arrive meanwhile
    MSG m;
    // The sent kB is handled inside this call, before it returns the posted kA, although kA was
    // posted first.
    GetMessageW(&m, nullptr, 0, 0);
    order.push_back(m.message);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\sender.exe", [] {
    PostMessageW(w, kA, 0, 0);
    answer = SendMessageW(w, kB, 0, 0);
    answeredAtMs = GetTickCount();
    return 0;
  });
  kern::RunFor(400);
  EXPECT_EQ(order, (std::vector<UINT>{kB, kA}));
  EXPECT_EQ(answer, 42);
  EXPECT_GE(answeredAtMs, 200u);  // the sender waited for the receiver's message call
}

TEST_F(UserTest, SendToAThreadThatEndsReturnsZeroAndSendNotifyDoesNotWait) {
  static HWND w;
  static LRESULT whileDying = 99, afterDeath = 99;
  static DWORD whileDyingMs, notifyMs;
  Start(u"\\hung.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP);
    Sleep(300);
    return 0;  // ends without ever pumping
  });
  kern::RunFor(10);
  Start(u"\\asker.exe", [] {
    SendNotifyMessageW(w, kC, 0, 0);
    notifyMs = GetTickCount();
    // Blocks until the hung thread ends at about 300 ms, then returns 0 instead of waiting for an
    // answer that cannot come.
    whileDying = SendMessageW(w, kA, 0, 0);
    whileDyingMs = GetTickCount();
    afterDeath = SendMessageW(w, kA, 0, 0);
    return 0;
  });
  kern::RunFor(600);
  EXPECT_LT(notifyMs, 20u);
  EXPECT_EQ(whileDying, 0);
  EXPECT_GE(whileDyingMs, 300u);
  // The upper bound shows that the sender is woken by the thread's end and not by some later
  // timeout.
  EXPECT_LT(whileDyingMs, 320u);
  EXPECT_EQ(afterDeath, 0);
  EXPECT_EQ(ut::CountOf(w, kA), 0);
}

TEST_F(UserTest, SendMessageTimeoutGivesUpOnAHungWindow) {
  static HWND w;
  static LRESULT normal = 99, hungAbort = 99;
  static DWORD normalMs, abortMs, startMs;
  Start(u"\\stuck.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP);
    for (;;) Sleep(1000);
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\prober.exe", [] {
    DWORD_PTR r;
    startMs = GetTickCount();
    // SMTO_NORMAL waits out the full 250 ms, even though the window never answers.
    normal = SendMessageTimeoutW(w, kA, 0, 0, SMTO_NORMAL, 250, &r);
    normalMs = GetTickCount() - startMs;
    Sleep(6000);  // now it has not looked at its queue for more than 5 s
    DWORD t = GetTickCount();
    hungAbort = SendMessageTimeoutW(w, kA, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    abortMs = GetTickCount() - t;
    return 0;
  });
  kern::RunFor(7000);
  EXPECT_EQ(normal, 0);
  EXPECT_GE(normalMs, 250u);
  EXPECT_LT(normalMs, 260u);
  EXPECT_EQ(hungAbort, 0);
  // The call was allowed 5000 ms, so returning within 5 shows that the window was judged hung at
  // once.
  EXPECT_LT(abortMs, 5u);
}

TEST_F(UserTest, PaintComesOnlyWhenNothingPostedMatchesAndOncePerInvalidation) {
  static std::vector<UINT> got;
  got.clear();
  Start(u"\\painter.exe", [] {
    ut::RegisterLogClass();
    // Being visible from the start, the window already has a paint pending before anything is
    // posted.
    HWND w = Make(TEXT("W"), WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    PostMessageW(w, kA, 0, 0);
    PostMessageW(w, kB, 0, 0);
    MSG m;
    // A filter that excludes the posted messages sees the paint.
    if (PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) got.push_back(0xF000 | m.message);
    // Taking a WM_PAINT without painting still ends that request.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) got.push_back(m.message);
    // Two invalidations before a paint merge into one request, and kC, though posted after them,
    // is still taken first.
    InvalidateRect(w, nullptr, FALSE);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, kC, 0, 0);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) got.push_back(m.message);
    return 0;
  });
  kern::RunFor(100);
  // The first entry is the WM_PAINT seen with PM_NOREMOVE; the 0xF000 bits mark it apart from the
  // one removed later, giving 0xF00F against 0x000F.
  EXPECT_EQ(got, (std::vector<UINT>{0xF000 | WM_PAINT, kA, kB, WM_PAINT, kC, WM_PAINT}));
}

TEST_F(UserTest, QuitIsReturnedWhateverTheFiltersOnceNothingPostedMatches) {
  static BOOL r = 99;
  static std::vector<UINT> before;
  Start(u"\\quitter.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP);
    PostMessageW(w, kA, 0, 0);
    // The exit code 3 comes back as the wParam of WM_QUIT.
    PostQuitMessage(3);
    MSG m;
    r = GetMessageW(&m, w, kB, kB);  // nothing of that range: the quit comes anyway
    before.push_back(m.message);
    before.push_back(static_cast<UINT>(m.wParam));
    // The quit is delivered once; this unfiltered call then returns kA, which the kB filter had
    // passed over.
    GetMessageW(&m, nullptr, 0, 0);
    before.push_back(m.message);  // the posted message is still there
    return 0;
  });
  kern::RunFor(100);
  EXPECT_EQ(r, FALSE);
  EXPECT_EQ(before, (std::vector<UINT>{WM_QUIT, 3, kA}));
}

TEST_F(UserTest, AQueueHoldsAtMostTenThousandPostedMessages) {
  static int accepted;
  static DWORD error;
  Start(u"\\flood.exe", [] {
    accepted = 0;
    while (PostThreadMessageW(GetCurrentThreadId(), kA, 0, 0) && accepted < 20000) ++accepted;
    // Read right after the loop, so it belongs to the post that was refused. The refused post is
    // not counted, and the limit of 20000 ends the loop if none is refused.
    error = GetLastError();
    return 0;
  });
  kern::RunFor(1000);
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(error, ERROR_NOT_ENOUGH_QUOTA);
}

TEST_F(UserTest, TimersTickLikePaintAndKeepTheirPeriod) {
  static std::vector<DWORD> ticks;
  ticks.clear();
  Start(u"\\clock.exe", [] {
    ut::RegisterLogClass();
    HWND w = Make(TEXT("W"), WS_POPUP);
    DWORD t0 = GetTickCount();
    SetTimer(w, 7, 1000, nullptr);
    MSG m;
    // Also stops if GetMessageW returns 0 or -1, so a quit or a failure cannot keep the loop
    // going.
    while (ticks.size() < 3 && GetMessageW(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_TIMER && m.wParam == 7) ticks.push_back(GetTickCount() - t0);
    KillTimer(w, 7);
    return 0;
  });
  kern::RunFor(5000);
  // Exact multiples of the period: handling one tick does not push the next one back.
  EXPECT_EQ(ticks, (std::vector<DWORD>{1000, 2000, 3000}));
}

TEST_F(UserTest, ADueTimerTheFilterLeavesAloneDoesNotSpinTheWait) {
  static HWND w;
  static DWORD gotMs;
  static UINT got;
  Start(u"\\waiter.exe", [] {
    ut::RegisterLogClass();
    w = Make(TEXT("W"), WS_POPUP);
    SetTimer(nullptr, 0, 10, nullptr);  // a thread timer: outside the window filter
    MSG m;
    // The 10 ms timer comes due again and again but belongs to no window, so this call has to keep
    // sleeping until kC is posted about 100 ms later.
    GetMessageW(&m, w, 0, 0);
    got = m.message;
    gotMs = GetTickCount();
    return 0;
  });
  kern::RunFor(10);
  Start(u"\\poster.exe", [] {
    Sleep(100);
    PostMessageW(w, kC, 0, 0);
    return 0;
  });
  kern::RunFor(300);
  EXPECT_EQ(got, kC);
  EXPECT_GE(gotMs, 100u);
}

}  // namespace
