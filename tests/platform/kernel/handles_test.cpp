// The handle table: the values it hands out, what a handle tells (kind,
// owner, object), the per-process counts the scenario tests read, stale
// handles, and the armed creation failures of the fault injection.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <vector>

#include "kernel/kernel.h"

namespace {

class Handles : public ::testing::Test {
 protected:
  void SetUp() override { kern::Init(kern::ClockMode::Virtual); }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
  }
};

// The table does not ask whether a process exists; not a multiple of four,
// so no process the boot starts has these ids.
constexpr DWORD kOwner = 0x10001;

// The order in which HandlesOf lists handles is not under test, so lists are compared as sets.
// Duplicates fold away here; the ObjectCount checks cover the number.
std::set<HANDLE> Set(const std::vector<HANDLE>& handles) {
  return std::set<HANDLE>(handles.begin(), handles.end());
}

TEST_F(Handles, ValuesFit32BitsAndAreNeverNullOrMinusOne) {
  std::vector<HANDLE> made;
  for (int i = 0; i < 100; ++i) {
    HANDLE h = kern::NewHandle(kern::Kind::Event, nullptr, 0);
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_LE(v, 0xFFFFFFFFu);
    EXPECT_EQ(v % 4, 0u);
    made.push_back(h);
  }
  // A set keeps one copy of each value, so equal sizes mean that the 100 handles, all live at
  // once, are distinct.
  EXPECT_EQ(std::set<HANDLE>(made.begin(), made.end()).size(), made.size());
  for (HANDLE h : made) EXPECT_TRUE(kern::FreeHandle(h));
}

TEST_F(Handles, AHandleTellsItsKindOwnerAndObject) {
  int object = 0, other = 0;
  HANDLE h = kern::NewHandle(kern::Kind::Brush, &object, kOwner);
  EXPECT_EQ(kern::KindOf(h), kern::Kind::Brush);
  EXPECT_EQ(kern::OwnerOf(h), kOwner);
  EXPECT_EQ(kern::Lookup(h, kern::Kind::Brush), &object);
  EXPECT_EQ(kern::Lookup(h, kern::Kind::Pen), nullptr) << "a handle of another kind";
  // Swaps only the stored pointer: the handle value and its kind stay, so the same Lookup now
  // finds the new object.
  kern::SetObject(h, &other);
  EXPECT_EQ(kern::Lookup(h, kern::Kind::Brush), &other);
  EXPECT_TRUE(kern::FreeHandle(h));
  EXPECT_EQ(kern::KindOf(h), kern::Kind::Free);
  EXPECT_EQ(kern::OwnerOf(h), 0u);
  EXPECT_EQ(kern::Lookup(h, kern::Kind::Brush), nullptr);
}

TEST_F(Handles, ValuesThatAreNoHandleAreFree) {
  HANDLE live = kern::NewHandle(kern::Kind::Event, nullptr, 0);
  uintptr_t v = reinterpret_cast<uintptr_t>(live);
  // Two of these are near misses of a live handle. With bit 40 set, the low 32 bits are still
  // those of live, so a table that cut the value to 32 bits would find a real entry; v + 1 differs
  // only in the low two bits, which are zero in issued values.
  const HANDLE nasty[] = {
      nullptr,
      INVALID_HANDLE_VALUE,
      reinterpret_cast<HANDLE>(v + 1),                       // not a multiple of four
      reinterpret_cast<HANDLE>(v | (uintptr_t{1} << 40)),    // beyond 32 bits
      reinterpret_cast<HANDLE>(uintptr_t{0xFFFFF} << 2),     // a slot never handed out
      reinterpret_cast<HANDLE>(uintptr_t{1} << 2),           // generation 0: never issued
  };
  for (HANDLE h : nasty) {
    EXPECT_EQ(kern::KindOf(h), kern::Kind::Free) << h;
    EXPECT_EQ(kern::Lookup(h, kern::Kind::Event), nullptr) << h;
    EXPECT_FALSE(kern::FreeHandle(h)) << h;
  }
  // The refused frees above must not have reached the entry of live through a near-miss value.
  EXPECT_EQ(kern::KindOf(live), kern::Kind::Event);
  EXPECT_TRUE(kern::FreeHandle(live));
}

TEST_F(Handles, ObjectsAreCountedPerProcessAndKind) {
  HANDLE a = kern::NewHandle(kern::Kind::Bitmap, nullptr, kOwner);
  HANDLE b = kern::NewHandle(kern::Kind::Bitmap, nullptr, kOwner);
  HANDLE c = kern::NewHandle(kern::Kind::Font, nullptr, kOwner);
  HANDLE d = kern::NewHandle(kern::Kind::Bitmap, nullptr, kOwner + 4);
  HANDLE system = kern::NewHandle(kern::Kind::Bitmap, nullptr, 0);  // owned by no process
  EXPECT_EQ(kern::ObjectCount(kOwner, kern::Kind::Bitmap), 2);
  EXPECT_EQ(kern::ObjectCount(kOwner, kern::Kind::Font), 1);
  EXPECT_EQ(kern::ObjectCount(kOwner + 4, kern::Kind::Bitmap), 1);
  // One bitmap with owner 0 exists at this point, yet the count is 0: handles without a process
  // stay out of the per-process counts.
  EXPECT_EQ(kern::ObjectCount(0, kern::Kind::Bitmap), 0);
  EXPECT_EQ(Set(kern::HandlesOf(kOwner, kern::Kind::Bitmap)), (std::set<HANDLE>{a, b}));
  EXPECT_EQ(Set(kern::HandlesOf(kOwner, kern::Kind::Free)), (std::set<HANDLE>{a, b, c}))
      << "Kind::Free asks for every kind";

  EXPECT_TRUE(kern::FreeHandle(a));
  EXPECT_FALSE(kern::FreeHandle(a)) << "a second free counts nothing";
  // Two bitmaps less one free leaves 1; had the repeated free been counted too, this would be 0.
  EXPECT_EQ(kern::ObjectCount(kOwner, kern::Kind::Bitmap), 1);
  EXPECT_EQ(Set(kern::HandlesOf(kOwner, kern::Kind::Bitmap)), (std::set<HANDLE>{b}));
  for (HANDLE h : {b, c, d, system}) EXPECT_TRUE(kern::FreeHandle(h));
  EXPECT_EQ(kern::ObjectCount(kOwner, kern::Kind::Bitmap), 0);
  EXPECT_TRUE(kern::HandlesOf(kOwner, kern::Kind::Free).empty());
}

TEST_F(Handles, StaleHandlesNeverComeBack) {
  HANDLE a = kern::NewHandle(kern::Kind::Event, nullptr, 0);
  ASSERT_TRUE(kern::FreeHandle(a));
  std::vector<HANDLE> later;
  for (int i = 0; i < 3000; ++i) {
    HANDLE h = kern::NewHandle(kern::Kind::Event, nullptr, 0);
    EXPECT_NE(h, a);
    later.push_back(h);
    // Freeing only at odd i mixes reuse with growth: after 3000 rounds 1500 handles are still
    // live, and a freed slot may be taken again, but only under a new value. Shutdown in TearDown
    // ends the rest.
    if (i % 2) kern::FreeHandle(h);
  }
  EXPECT_EQ(kern::KindOf(a), kern::Kind::Free);
  EXPECT_FALSE(kern::FreeHandle(a));
}

TEST_F(Handles, ASlotUsedOverAndOverNeverRepeatsAValue) {
  // Every free slot taken, then one handle made and freed again and again,
  // so that one slot serves them all: past its last generation the slot is
  // retired rather than wrapped, so no value comes twice.
  std::vector<HANDLE> held;
  for (int i = 0; i < 20000; ++i) held.push_back(kern::NewHandle(kern::Kind::Event, nullptr, 0));
  std::set<HANDLE> seen;
  for (int i = 0; i < 2100; ++i) {
    HANDLE h = kern::NewHandle(kern::Kind::Event, nullptr, 0);
    // Retiring a slot must not make creation fail; the table has to supply another slot instead.
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(seen.insert(h).second) << "handed out twice after " << i << " frees";
    ASSERT_TRUE(kern::FreeHandle(h));
  }
  for (HANDLE h : held) kern::FreeHandle(h);
}

TEST_F(Handles, ABootEndsEveryHandleOfTheEarlierOne) {
  HANDLE a = kern::NewHandle(kern::Kind::Window, nullptr, kOwner);
  kern::Shutdown();
  kern::Init(kern::ClockMode::Virtual);
  EXPECT_EQ(kern::KindOf(a), kern::Kind::Free);
  EXPECT_EQ(kern::ObjectCount(kOwner, kern::Kind::Window), 0);
  // Made with the same kind and owner, and at the same point after its boot, as a was. A table
  // that restarted its numbering at Init would give the same value again, and a would then name
  // this window.
  HANDLE b = kern::NewHandle(kern::Kind::Window, nullptr, kOwner);
  EXPECT_NE(b, a) << "a handle of an earlier boot never names an object of a later one";
  EXPECT_EQ(kern::KindOf(a), kern::Kind::Free);
  EXPECT_TRUE(kern::FreeHandle(b));
}

}  // namespace

namespace {
TEST(CreationFailures, AnArmedFailureHitsTheNthCreationOnceAndBootClearsIt) {
  kern::Init(kern::ClockMode::Virtual);
  static HANDLE made[4];
  kern::RegisterProgram(u"\\Windows\\t.exe", {[](HINSTANCE, LPWSTR) {
    // The 1 is the number of thread creations to let through first: made[0] succeeds, made[1]
    // fails, and the failure is then spent, so made[2] and made[3] succeed. It is armed inside the
    // program, when the program's own thread already exists, so the count covers just the
    // CreateThread calls below.
    kern::FailNextCreation(kern::Kind::Thread, 1);
    for (HANDLE& h : made) h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; },
                                            nullptr, 0, nullptr);
    return 0;
  }});
  ASSERT_NE(kern::StartProcess(u"\\Windows\\t.exe", u""), 0u);
  kern::RunFor(100);
  EXPECT_NE(made[0], nullptr);
  EXPECT_EQ(made[1], nullptr);
  EXPECT_NE(made[2], nullptr);
  EXPECT_NE(made[3], nullptr);
  kern::FailNextCreation(kern::Kind::Window);
  // No window was created since the arming, so the failure is still pending here. Init must clear
  // it by itself, as no Shutdown comes before it.
  kern::Init(kern::ClockMode::Virtual);
  EXPECT_FALSE(kern::CreationFails(kern::Kind::Window));
  kern::Shutdown();
  kern::UnregisterPrograms();
}
}  // namespace
