// Golden images of the task popup, its menus and boxes, and a capture file.
#include <fstream>
#include <iterator>

#include "task_scenario.h"

#include "files/files.h"
#include "gdi/gdi.h"
#include "tests/program/common/program_test.h"

namespace tasktest {
namespace {

// Compares the popup, its menus and boxes, and the pixels of a capture file with stored pictures.
// A test brings the phone to a fixed clock and a fixed set of programs, goes to one state by keys
// and hands the pixels to ExpectGolden under a name. Program order, focus and waits are all part
// of the picture, so a changed key or wait can change the result.
class GoldenTest : public TaskScenario {
 protected:
  // Skipping here keeps the test body from running, and the reason is shown with the skipped test.
  void SetUp() override {
    std::string why;
    if (!programtest::GoldenComparable("tasks", &why)) GTEST_SKIP() << why;
  }
  void BootAt(const char* profile = "qvga") {
    Boot(profile);
    // The same date and time in every run, so that a clock on the screen cannot make the pictures
    // differ.
    ASSERT_TRUE(hs::SetClock(phone::script::ClockTime{2026, 12, 18, 15, 59, 0}));
  }
  // Test programs with one titled window each.
  void StartPrograms(int count) {
    // Name and path use the same letter: a count of 11 gives Program A in proga.exe up to Program
    // K in progk.exe. The last one started is the first in the list.
    for (int i = 0; i < count; ++i) {
      std::u16string name = u"Program ";
      name += char16_t(u'A' + i);
      std::u16string path = u"\\Windows\\prog";
      path += char16_t(u'a' + i);
      path += u".exe";
      hs::RegisterWindowsProgram(path, {{u"TestApp", name}});
      Start(path);
    }
  }
  void ExpectPopup(const std::string& name) {
    TaskListState* s = State();
    ASSERT_NE(s, nullptr);
    // Size and place come from the live popup, so a popup of another size fails as well as one
    // with other pixels.
    RECT r = s->popupRect;
    programtest::ExpectGolden("tasks", name, r.right - r.left, r.bottom - r.top,
                              ScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top));
  }
  void ExpectWholeScreen(const std::string& name) {
    int w = gdi::ScreenWidth(), h = gdi::ScreenHeight();
    programtest::ExpectGolden("tasks", name, w, h, ScreenArea(0, 0, w, h));
  }
};

TEST_F(GoldenTest, ApplicationsWithAScrollBar) {
  BootAt();
  Start(u"\\Windows\\notes.exe");
  StartPrograms(11);
  Start(u"\\Windows\\calc.exe");
  std::vector<int> before = Counts();
  OpenTaskMenu();
  // The list begins with Calculator and Program K, so three steps down highlight Program I, the
  // fourth row.
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, 100);
  ExpectPopup("qvga_applications");
  // Jumps to the last page, where Notes, the first program started, is the last row.
  Key('9');
  ExpectPopup("qvga_applications_last_page");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
}

TEST_F(GoldenTest, ProcessesWithAScrollBar) {
  BootAt();
  StartPrograms(8);
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  ASSERT_EQ(State()->view, VIEW_PROCESSES);
  // Without more rows than fit on a page there would be no scroll bar to compare.
  ASSERT_GT(State()->rowCount, State()->pageRows);
  Key(VK_DOWN, 100);
  ExpectPopup("qvga_processes");
}

TEST_F(GoldenTest, EachButtonFocusedOnce) {
  for (const char* profile : {"qvga", "sp176"}) {
    BootAt(profile);
    Start(u"\\Windows\\notes.exe");
    Start(u"\\Windows\\stubborn.exe");
    Start(u"\\Windows\\calc.exe");
    OpenTaskMenu();
    for (int button : {0, 1, 2, 3}) {
      // Goes back to button 0 first, since the focus still stands where the previous round left
      // it.
      Key(BYTE('1'));
      for (int i = 0; i < button; ++i) Key(VK_RIGHT, 100);
      ASSERT_EQ(State()->focusButton, button);
      ExpectPopup(std::string(profile) + "_button" + std::to_string(button));
    }
    phone::harness::Shutdown();
  }
}

TEST_F(GoldenTest, AnEmptyList) {
  BootAt("sp176");
  OpenTaskMenu();
  ExpectPopup("sp176_empty");
  // The key that moves to the close button when there are rows, pressed here with none.
  Key('7');
  ExpectPopup("sp176_empty_focus3");
}

TEST_F(GoldenTest, TheOptionsAndCaptureMenus) {
  BootAt();
  Start(u"\\Windows\\notes.exe");
  Start(u"\\Windows\\calc.exe");
  OpenTaskMenu();
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  ExpectWholeScreen("qvga_options_menu");
  // Dismisses the options menu but keeps the task menu, from which the capture menu is opened
  // next.
  Key(VK_ESCAPE, 600);
  Key('1', 600);
  Key(VK_RETURN, 600);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RIGHT, 400);
  ExpectWholeScreen("qvga_capture_menu");
}

TEST_F(GoldenTest, TheProcessView_OptionsAndBoxes) {
  BootAt();
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  // Opens the options menu a second time, now to show it as it looks for processes.
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  ExpectWholeScreen("qvga_options_menu_processes");
  Key(VK_ESCAPE, 600);
  Select(u"notes.exe");
  // Dismissing the menu left the focus on button 1, so a step right is needed here. Straight after
  // a change of view it would already be on button 2.
  Key(VK_RIGHT);  // the information button
  Key(VK_RETURN, 600);
  ExpectWholeScreen("qvga_process_information");
  Key(VK_F1, 600);
  // From the information button to the button beside it, which ends the process.
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  ExpectWholeScreen("qvga_end_process");
  Key(VK_F2, 600);
  Select(u"halyard.exe");
  // The focus is still on the end button; only the selected process has changed.
  Key(VK_RETURN, 600);
  ExpectWholeScreen("qvga_end_process_refused");
  Key(VK_F1, 600);
}

// Process identifiers are handle values, whose generation count sits in the
// top bits: after long use they have the top bit set.
TEST_F(GoldenTest, AnIdentifierWithTheTopBitSetIsShownAsThePositiveNumberItIs) {
  BootAt();
  // Turn every free handle slot over until the handles made, and so the next
  // process identifier, have the top bit set.
  phone::OnPhone([] {
    uint32_t firstHighSlot = 0;
    // Making and deleting one brush moves a slot on by one generation. The loop ends when the
    // first slot seen with the top bit set comes round again; the limit only keeps it from running
    // for ever.
    for (int i = 0; i < 50000000; ++i) {
      HBRUSH brush = CreateSolidBrush(0);
      uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(brush));
      DeleteObject(brush);
      if (value < 0x80000000u) continue;
      // The slot is the 20 bits above the lowest two. For 2155872556, or 0x8080012C, that is 75,
      // and the bits above it are the generation, 514.
      uint32_t slot = (value >> 2) & 0xFFFFF;
      if (firstHighSlot == 0) {
        firstHighSlot = slot;
      } else if (slot == firstHighSlot) {
        break;  // once round: every free slot is that far on
      }
    }
  });
  DWORD pid = 0;
  ASSERT_TRUE(hs::Launch(u"\\Windows\\notes.exe", u"", &pid));
  hs::Wait(500);
  // Makes sure the loop did its work; with a smaller identifier the picture would prove nothing
  // about the sign.
  ASSERT_GE(pid, 0x80000000u);
  OpenTaskMenu();
  Key('1');
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);
  ASSERT_EQ(State()->view, VIEW_PROCESSES);
  Select(u"notes.exe");
  Key(VK_RETURN, 600);
  ASSERT_NE(WindowTitled(u"Process Information"), nullptr);
  // The picture shows "ProcessID   : 2155872556", this run's identifier.
  ExpectWholeScreen("qvga_process_information_high_id");
  Key(VK_F1, 600);
}

TEST_F(GoldenTest, TheEndProgramBox) {
  BootAt();
  Start(u"\\Windows\\stubborn.exe");
  OpenTaskMenu();
  Key('7');
  // The box comes after about a second of asking, so 1500 ms catches it early in its countdown.
  // Another wait could show another number of seconds.
  Key(VK_RETURN, 1500);
  ExpectWholeScreen("qvga_end_program");
}

TEST_F(GoldenTest, ACaptureFile) {
  BootAt("sp176");
  Start(u"\\Windows\\notes.exe");
  hs::Type(u"Captured");
  OpenTaskMenu();
  Key('1');
  Key(VK_RETURN, 600);
  // The picture is taken 1000 ms after the key and the dialog follows, so F1 finds it open.
  Key('1', 1500);
  Key(VK_F1, 600);
  std::string host;
  ASSERT_TRUE(files::HostPath(u"\\My Documents\\Capture_1.bmp", &host));
  std::ifstream in(host, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(b.size(), 116214u);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 220; ++y) {
    for (int x = 0; x < 176; ++x) {
      // Turns the file's rows over and its bytes from blue, green, red into one number, so that
      // the stored picture stands upright.
      size_t at = 54 + size_t(219 - y) * 528 + size_t(x) * 3;
      pixels.push_back(uint8_t(b[at + 2]) << 16 | uint8_t(b[at + 1]) << 8 | uint8_t(b[at]));
    }
  }
  programtest::ExpectGolden("tasks", "sp176_capture_file", 176, 220, pixels);
}

}  // namespace
}  // namespace tasktest
