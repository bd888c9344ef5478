// The keypad lock: 0xC6 locks (home screen raised, the lock window in front
// of it), the left soft key and then star unlock, a locked phone ignores a
// second 0xC6, keys reach only the foreground window, and a call goes over
// the lock window and back.
#include "programs_fixture.h"

namespace progtest {
namespace {

class KeyLockTest : public ProgramsTest {
 protected:
  void Lock() {
    InjectTap(0xC6);
    Run(200);
    ASSERT_TRUE(user::KeypadLocked());
    ASSERT_EQ(ForegroundClass(), "KeyLock");
  }
};

TEST_F(KeyLockTest, LockKeyRaisesHomeThenPutsTheLockWindowInFront) {
  Start(u"\\Windows\\calc.exe");
  ASSERT_EQ(ForegroundClass(), "Calculator");
  Lock();
  HWND lock = Find(u"KeyLock");
  EXPECT_EQ(Title(lock), "");
  // Directly below the lock window and its soft-key bar: the home screen.
  HWND below = lock;
  do below = GetWindow(below, GW_HWNDNEXT);
  while (below && ClassOf(below) == u"MS_SOFTKEY_CE_1.0");
  EXPECT_EQ(below, home_);
}

TEST_F(KeyLockTest, LeftSoftKeyThenStarUnlocks) {
  Lock();
  DWORD pid = ProcessOf(Find(u"KeyLock"));
  Press(VK_TSOFT1);
  EXPECT_TRUE(user::KeypadLocked());
  Press(VK_TSTAR);
  EXPECT_FALSE(user::KeypadLocked());
  EXPECT_TRUE(Ended(pid));
  EXPECT_FALSE(Find(u"KeyLock"));
  EXPECT_EQ(GetForegroundWindow(), home_);
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Free), 0);
}

TEST_F(KeyLockTest, OtherSequencesStayLocked) {
  struct Case {
    const char* name;
    std::vector<BYTE> keys;
  } cases[] = {
      {"star alone", {VK_TSTAR}},
      {"star first", {VK_TSTAR, VK_TSOFT1}},
      {"a key between", {VK_TSOFT1, '5', VK_TSTAR}},
      {"right soft key", {VK_TSOFT2, VK_TSTAR}},
      {"Home", {VK_LWIN, VK_TSTAR}},
  };
  Lock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (BYTE vk : c.keys) Press(vk);
    EXPECT_TRUE(user::KeypadLocked());
    EXPECT_EQ(ForegroundClass(), "KeyLock");
    Press('0');  // ends any half sequence before the next case
  }
}

TEST_F(KeyLockTest, LockKeyOnALockedPhoneChangesNothing) {
  Lock();
  HWND lock = Find(u"KeyLock");
  Press(VK_TSOFT1);  // half way to unlocking
  InjectTap(0xC6);
  Run(200);
  EXPECT_EQ(Find(u"KeyLock"), lock);
  EXPECT_EQ(Running(phone::programs::kKeyLockPath), 1);
  EXPECT_EQ(GetForegroundWindow(), lock);
  // The sequence is not broken by the lock key: star still unlocks.
  Press(VK_TSTAR);
  EXPECT_FALSE(user::KeypadLocked());
}

TEST_F(KeyLockTest, AnIncomingCallGoesOverTheLockWindowAndBack) {
  Lock();
  HWND lock = Find(u"KeyLock");
  kern::Post([this] { PostMessageW(phone_, kIncoming, 0, 0); });
  Run(100);
  EXPECT_EQ(GetForegroundWindow(), phone_);
  EXPECT_TRUE(user::KeypadLocked());
  kern::Post([this] { PostMessageW(phone_, kHangUp, 0, 0); });
  Run(100);
  EXPECT_EQ(GetForegroundWindow(), lock);
  EXPECT_TRUE(user::KeypadLocked());
}

TEST_F(KeyLockTest, AKeyReleasedJustBeforeTheLockStillActs) {
  DWORD notes = Start(u"\\Windows\\notes.exe");
  Key(VK_ESCAPE, true);
  Run(60);
  // The release and the lock key in one go: Notes loses the front before it
  // reads the release, and still closes.
  Key(VK_ESCAPE, false);
  Inject(0xC6, true);
  Inject(0xC6, false);
  Run(200);
  EXPECT_TRUE(Ended(notes));
  EXPECT_EQ(ForegroundClass(), "KeyLock");
}

TEST_F(KeyLockTest, StartingTheLockProgramItselfLocksToo) {
  DWORD pid = Start(phone::programs::kKeyLockPath);
  EXPECT_TRUE(user::KeypadLocked());
  EXPECT_EQ(ForegroundClass(), "KeyLock");
  Press(VK_TSOFT1);
  Press(VK_TSTAR);
  EXPECT_TRUE(Ended(pid));
  EXPECT_FALSE(user::KeypadLocked());
}

}  // namespace
}  // namespace progtest
