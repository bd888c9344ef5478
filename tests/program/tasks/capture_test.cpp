// The screen capture: the menu, the delays, the proposed name, the dialog
// and the BMP file it writes.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "task_scenario.h"

#include "files/files.h"
#include "gdi/gdi.h"
#include "shell/shell.h"
#include "user/user.h"

namespace tasktest {
namespace {

// Takes screen captures through the task menu and checks when the picture is taken, what name is
// proposed and what bytes reach the file. CaptureNotes is the usual path: it starts Notes, chooses
// a capture of the whole screen, copies the screen just before the picture is due and returns with
// the save dialog open. The test then answers the dialog with F1 or F2 and reads the file through
// Bytes, U16 and U32. The copied screen is the reference for the pixels, so nothing may change on
// the phone between the copy and the picture.
class CaptureTest : public TaskScenario {
 protected:
  // The capture menu from the task menu's first focus.
  void OpenCaptureMenu() {
    // The capture button is button 0, where '1' puts the focus, so no step to the side is needed.
    Key('1');
    Key(VK_RETURN, 600);
    ASSERT_TRUE(user::MenuRunning());
  }
  // The report of a failed save has this same title, so a window found here is the dialog only
  // while no save has failed.
  HWND SaveDialog() { return WindowTitled(u"Save Print Screen"); }
  // Chooses a menu item and waits for the save dialog; the phone time from
  // the key's release to the dialog, -1 when it did not come.
  int64_t CaptureWith(BYTE item, uint32_t timeoutMs = 3000) {
    // Press returns when the key is released, without the pause that Key adds, and the wait looks
    // again every millisecond. Both keep the measured delay exact.
    hs::Press(item);
    return WaitFor([&] { return SaveDialog() != nullptr; }, timeoutMs, 1);
  }
  // A path with no host file and a file that cannot be opened both give an empty string, the same
  // as an empty file. Tests that index into the result check its size first.
  std::string Bytes(const std::u16string& devicePath) {
    std::string host;
    if (!files::HostPath(devicePath, &host)) return "";
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Reads four bytes, lowest first: F6 C5 01 00 is 0x0001C5F6, or 116214. The casts to uint8_t
  // keep bytes from 0x80 up from being sign-extended, and the top byte is widened before its shift
  // so that it cannot overflow an int. The string must reach at least to at + 3.
  static uint32_t U32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  }
  static uint32_t U16(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
  }
  // The whole screen as 0x00RRGGBB, top-down.
  static std::vector<uint32_t> WholeScreen() {
    return ScreenArea(0, 0, gdi::ScreenWidth(), gdi::ScreenHeight());
  }
  // Captures the current screen with Notes in front; fills what the screen
  // showed when the picture was taken.
  void CaptureNotes(std::vector<uint32_t>* screen) {
    // Started here, so the caller must have booted but not opened the task menu.
    Start(u"\\Windows\\notes.exe");
    OpenTaskMenu();
    OpenCaptureMenu();
    // The delay of 1000 ms counts from this key. The copy is made at 900 ms and the dialog must
    // follow within the next 500, so the copy comes after the menus have gone and before the
    // dialog covers the screen.
    hs::Press('1');
    // The popup and the bar are gone well before the second is up.
    hs::Wait(900);
    *screen = WholeScreen();
    ASSERT_GE(WaitFor([&] { return SaveDialog() != nullptr; }, 500, 1), 0);
  }
};

TEST_F(CaptureTest, CaptureSelectedWindowIsGreyInTheProcessViewAndWithAnEmptyList) {
  Boot();
  OpenTaskMenu();
  // With no windows listed there is nothing selected that item '2' could capture.
  ASSERT_EQ(State()->rowCount, 0);
  Key('1');
  Key(VK_RETURN, 600);
  ASSERT_TRUE(user::MenuRunning());
  Key('2');
  EXPECT_TRUE(user::MenuRunning()) << "empty list";
  Key(VK_ESCAPE, 600);
  ASSERT_NE(State(), nullptr) << "a dismissed menu keeps the task menu";

  Start(u"\\Windows\\notes.exe");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  OpenTaskMenu();
  Key('1');
  // Goes through the options menu to the process view. Notes is running, so the list has rows this
  // time and only the view can make the item grey.
  Key(VK_RIGHT);
  Key(VK_RETURN, 600);
  Key('1', 600);  // "Processes"
  ASSERT_EQ(State()->view, VIEW_PROCESSES);
  Key('1');
  Key(VK_RETURN, 600);
  Key('2');
  EXPECT_TRUE(user::MenuRunning()) << "process view";
  Key(VK_ESCAPE, 600);
  EXPECT_FALSE(user::MenuRunning());
}

// Item '1' is the whole screen, item '2' the selected window, and item '3' opens the list of
// longer delays. For {'3', '1'} the loop sends '3' and CaptureWith times the '1'; for a single key
// the loop does nothing.
TEST_F(CaptureTest, TheDelays) {
  const struct {
    std::vector<BYTE> keys;  // after the capture menu is open; the last chooses
    int delayMs;
  } cases[] = {
      {{'1'}, 1000},
      {{'2'}, 1500},
      {{'3', '1'}, 5000},
      {{'3', '2'}, 10000},
      {{'3', '6'}, 30000},
  };
  for (const auto& c : cases) {
    Boot();
    Start(u"\\Windows\\notes.exe");
    OpenTaskMenu();
    OpenCaptureMenu();
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) Key(c.keys[i]);
    int64_t waited = CaptureWith(c.keys.back(), c.delayMs + 2000);
    // Never early, and at most 40 ms late.
    EXPECT_GE(waited, c.delayMs) << c.delayMs;
    EXPECT_LE(waited, c.delayMs + 40) << c.delayMs;
    // Every capture command ends the task menu and the bar.
    EXPECT_EQ(State(), nullptr);
    EXPECT_FALSE(BarShown());
    // The phone's keys must be free again once the bar has gone, or the program in front would get
    // none.
    EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
    EXPECT_EQ(Global<int>("CaptureDelayMs"), c.delayMs);
    // True for two cases, the selected window at 1500 ms and the delay of 10000 ms.
    if (c.keys.back() == '2') {
      EXPECT_TRUE(hs::ExpectForeground(u"Dialog"));
    }
    // Cancels the dialog, so no file is written in this test.
    Key(VK_F2);
    phone::harness::Shutdown();
  }
}

TEST_F(CaptureTest, CaptureSelectedWindowBringsItForwardFirst) {
  Boot();
  Start(u"\\Windows\\calc.exe");
  Start(u"\\Windows\\notes.exe");
  OpenTaskMenu();
  // Notes was started last and has the first row; one step down selects Calculator, which is
  // behind it.
  Key(VK_DOWN);
  OpenCaptureMenu();
  hs::Press('2');
  // Less than half of the 1500 ms delay: the window must be in front well before the picture is
  // taken.
  hs::Wait(700);
  EXPECT_TRUE(hs::ExpectForeground(u"Calculator"));
  ASSERT_GE(WaitFor([&] { return SaveDialog() != nullptr; }, 1500, 1), 0);
  Key(VK_F1, 600);
  // 240 x 320 pixels of three bytes are 230400, and the headers add 54.
  EXPECT_TRUE(hs::ExpectFile(u"\\My Documents\\Capture_1.bmp", true, 230454));
}

// The lowest unused number is taken, even in a gap: with 1 and 3 present the answer is 2. The
// cases need a phone without earlier captures at each Boot, because the second one has a Capture_2
// that would spoil the third.
TEST_F(CaptureTest, TheFirstFreeNumberIsProposed) {
  const struct {
    std::vector<const char16_t*> present;
    const char16_t* proposed;
  } cases[] = {
      {{}, u"\\My Documents\\Capture_1.bmp"},
      {{u"\\My Documents\\Capture_1.bmp", u"\\My Documents\\Capture_2.bmp"},
       u"\\My Documents\\Capture_3.bmp"},
      {{u"\\My Documents\\Capture_1.bmp", u"\\My Documents\\Capture_3.bmp"},
       u"\\My Documents\\Capture_2.bmp"},
  };
  for (const auto& c : cases) {
    Boot();
    for (const char16_t* p : c.present) ASSERT_TRUE(hs::FileWrite(p, "old"));
    std::vector<uint32_t> screen;
    CaptureNotes(&screen);
    Key(VK_F1, 600);  // Save
    EXPECT_TRUE(hs::ExpectFile(c.proposed, true, 230454)) << hs::Utf8(c.proposed);
    // The older files must keep their text, which shows that saving went to the proposed name and
    // to no other.
    for (const char16_t* p : c.present) EXPECT_EQ(Bytes(p), "old");
    phone::harness::Shutdown();
  }
}

TEST_F(CaptureTest, The176x220FileIsExactlyTheScreenBottomRowFirst) {
  Boot("sp176");
  std::vector<int> before = Counts();
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  Key(VK_F1, 600);
  std::string b = Bytes(u"\\My Documents\\Capture_1.bmp");
  // 176 pixels of three bytes make a row of 528, already a multiple of four, so 528 x 220 + 54 is
  // the whole file. This must hold before the offsets below are read.
  ASSERT_EQ(b.size(), 116214u);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(U32(b, 2), 116214u);
  EXPECT_EQ(U16(b, 6), 0u);
  EXPECT_EQ(U16(b, 8), 0u);
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 176u);
  // The height is positive, which in a BMP means that the bottom row comes first.
  EXPECT_EQ(U32(b, 22), 220u);
  EXPECT_EQ(U16(b, 26), 1u);
  EXPECT_EQ(U16(b, 28), 24u);
  // Compression, picture size, the two resolutions and the two colour counts. Zero is allowed for
  // the size because the picture is uncompressed.
  for (size_t at : {30u, 34u, 38u, 42u, 46u, 50u}) EXPECT_EQ(U32(b, at), 0u) << at;
  // Bottom row first, blue, green, red.
  int wrong = 0;
  for (int y = 0; y < 220 && wrong < 5; ++y) {
    for (int x = 0; x < 176; ++x) {
      // The screen's top row, y = 0, is the file's last and starts at 54 + 219 x 528 = 115686.
      size_t at = 54 + size_t(219 - y) * 528 + size_t(x) * 3;
      uint32_t pixel = uint8_t(b[at + 2]) << 16 | uint8_t(b[at + 1]) << 8 | uint8_t(b[at]);
      if (pixel != screen[size_t(y) * 176 + x] && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  // Gives the thread that wrote the file time to end before the counts are compared.
  hs::Wait(500);
  EXPECT_EQ(Counts(), before) << "the capture thread left nothing behind";
}

TEST_F(CaptureTest, AnOddWidthPadsEachRowWithZeros) {
  // The width is changed before the phone starts, so the screen itself is 175 pixels wide.
  Boot("sp176", [](kern::DeviceConfig* c) { c->screenWidth = 175; });
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  Key(VK_F1, 600);
  std::string b = Bytes(u"\\My Documents\\Capture_1.bmp");
  // 175 pixels take 525 bytes and rows are filled up to a multiple of four, so the row is 528
  // bytes as before.
  ASSERT_EQ(b.size(), 54u + 528u * 220u);
  EXPECT_EQ(U32(b, 2), 54u + 528u * 220u);
  EXPECT_EQ(U32(b, 18), 175u);
  for (int row = 0; row < 220; ++row) {
    // The first byte after the row's pixels; three bytes of filling follow.
    size_t end = 54 + size_t(row) * 528 + 525;
    EXPECT_EQ(b.substr(end, 3), std::string(3, '\0')) << row;
  }
  // The last pixel of the top row is the last of the file's last row.
  size_t at = 54 + size_t(219) * 528 + 174 * 3;
  EXPECT_EQ(uint32_t(uint8_t(b[at + 2]) << 16 | uint8_t(b[at + 1]) << 8 | uint8_t(b[at])),
            screen[174]);
}

TEST_F(CaptureTest, CancellingWritesNothing) {
  Boot();
  std::vector<int> before = Counts();
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  Key(VK_F2, 600);
  EXPECT_EQ(SaveDialog(), nullptr);
  EXPECT_TRUE(hs::ExpectFile(u"\\My Documents\\Capture_1.bmp", false));
  // Cancelling is no failure, so no message may follow it.
  EXPECT_EQ(WindowTitled(u"Halyard Print Screen"), nullptr);
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
}

TEST_F(CaptureTest, AnExistingNameIsAskedAboutBeforeItIsReplaced) {
  Boot();
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  // The name was free when it was proposed; now it is taken.
  ASSERT_TRUE(hs::FileWrite(u"\\My Documents\\Capture_1.bmp", "old"));
  Key(VK_F1, 600);
  EXPECT_NE(SaveDialog(), nullptr) << "the question, not the file";
  EXPECT_EQ(Bytes(u"\\My Documents\\Capture_1.bmp"), "old");
  // The answer applies to the question only: the dialog must still be there for the second F1 to
  // save.
  Key(VK_F2, 600);  // no: back to the name
  EXPECT_EQ(Bytes(u"\\My Documents\\Capture_1.bmp"), "old");
  Key(VK_F1, 600);  // save again
  Key(VK_F1, 600);  // yes, replace it
  EXPECT_EQ(SaveDialog(), nullptr);
  EXPECT_EQ(Bytes(u"\\My Documents\\Capture_1.bmp").size(), 230454u);
}

TEST_F(CaptureTest, AFullDeviceIsReportedAndLeavesNoPartOfTheFile) {
  Boot();
  std::vector<int> before = Counts();
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  // Lowered only after the dialog is up, so that the write is what fails: the file needs 230454
  // bytes and 100000 are allowed.
  phone::OnPhone([] { files::SetCapacityForTest(100000); });
  Key(VK_F1, 600);
  HWND report = WindowTitled(u"Save Print Screen");
  EXPECT_NE(report, nullptr) << "the failure is told";
  EXPECT_TRUE(hs::ExpectFile(u"\\My Documents\\Capture_1.bmp", false));
  Key(VK_F1, 600);
  EXPECT_EQ(WindowTitled(u"Save Print Screen"), nullptr);
  // Lifts the limit again before the counts are compared.
  phone::OnPhone([] { files::SetCapacityForTest(UINT64_MAX); });
  hs::Wait(200);
  EXPECT_EQ(Counts(), before);
}

TEST_F(CaptureTest, ANameTheDeviceRefusesIsReported) {
  Boot();
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  // A read-only file of the proposed name: it cannot be replaced.
  ASSERT_TRUE(hs::FileWrite(u"\\My Documents\\Capture_1.bmp", "old"));
  ASSERT_TRUE(hs::FileAttrib(u"\\My Documents\\Capture_1.bmp", FILE_ATTRIBUTE_READONLY));
  Key(VK_F1, 600);
  // The first F1 saves and brings the question, the second says yes, and only then does the
  // read-only file refuse.
  Key(VK_F1, 600);  // replace it
  EXPECT_NE(WindowTitled(u"Save Print Screen"), nullptr) << "the failure is told";
  EXPECT_EQ(Bytes(u"\\My Documents\\Capture_1.bmp"), "old");
  Key(VK_F1, 600);
  EXPECT_EQ(WindowTitled(u"Save Print Screen"), nullptr);
}

// The file as an ordinary image reader sees it.
TEST_F(CaptureTest, AStandardDecoderReadsTheFile) {
  // Debian's python3-pil; the first interpreter that has it.
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    std::string probe = std::string(candidate) + " -c 'import PIL' 2>/dev/null";
    // Zero only when the interpreter exists and can import the module, so one without it is passed
    // over.
    if (std::system(probe.c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "no python3 with PIL (Debian: python3-pil)";
  Boot("sp176");
  std::vector<uint32_t> screen;
  CaptureNotes(&screen);
  Key(VK_F1, 600);
  std::string host;
  ASSERT_TRUE(files::HostPath(u"\\My Documents\\Capture_1.bmp", &host));
  std::string out = ::testing::TempDir() + "capture_pixels.txt";
  // The script prints one line with format, size and mode, then the pixels as hex words from the
  // top row down. That is the order of the copied screen, because the decoder has already turned
  // the rows over.
  std::string command = python + " -c \"from PIL import Image; im = Image.open('" + host +
                        "'); print(im.format, im.size[0], im.size[1], im.mode); "
                        "print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for y in range(220) "
                        "for x in range(176)))\" > " + out;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string format, mode;
  int w = 0, h = 0;
  in >> format >> w >> h >> mode;
  EXPECT_EQ(format, "BMP");
  EXPECT_EQ(w, 176);
  EXPECT_EQ(h, 220);
  EXPECT_EQ(mode, "RGB");
  int wrong = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    std::string hex;
    in >> hex;
    uint32_t pixel = uint32_t(std::stoul(hex, nullptr, 16));
    if (pixel != screen[i] && ++wrong <= 5) ADD_FAILURE() << "pixel " << i % 176 << "," << i / 176;
  }
}

}  // namespace
}  // namespace tasktest
