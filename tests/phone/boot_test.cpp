// The phone as a whole, driven through the harness on the virtual clock:
// boot, the shell's programs, the start-up folder, reboot and the device
// folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <fstream>

#include "phone/harness.h"
#include "phone/image/image.h"
#include "phone/phone.h"
#include "phone/programs/programs.h"
#include "test_programs.h"
#include "device/device.h"
#include "kernel/kernel.h"
#include "user/user.h"

using ::testing::HasSubstr;

namespace h = phone::harness;

namespace {

// Each test boots a whole phone inside the test process, drives it with key presses, launches,
// file and registry writes and clock waits, then checks windows, processes and the foreground. The
// harness keeps one phone behind free functions, so tests share it in turn and the fixture shuts
// it down after each. Test programs are registered before the boot that uses them and again after
// a shutdown, while a reboot keeps them. Calls that change windows or processes from outside, such
// as SetForegroundWindow or EndProcess, run inside phone::OnPhone. Most checks return a result
// with a message, which EXPECT_CHECK turns into a test failure.
bool PathExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// mkdtemp writes the real name over the six X's, so it needs a writable, null-terminated buffer
// rather than the string itself. An empty TMPDIR counts as unset. The caller removes the folder.
std::string TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/phone-test-XXXXXX";
  std::vector<char> name(t.begin(), t.end());
  name.push_back(0);
  return ::mkdtemp(name.data());
}

// The zeroed buffer makes an untitled window read as an empty string. Titles longer than 255
// characters come back cut.
std::u16string TitleOf(HWND hwnd) {
  WCHAR title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  return title;
}

class Phone : public ::testing::Test {
 protected:
  // Also runs after tests that shut down themselves or whose boot was refused, so Shutdown has to
  // accept that no phone is running.
  void TearDown() override { h::Shutdown(); }
  // Returns nothing because ASSERT_TRUE needs a void function. A refused boot reports the
  // harness's own error text.
  void Boot(h::BootOptions options = {}) {
    std::string error;
    ASSERT_TRUE(h::Boot(options, &error)) << error;
  }
  // The tests count on an echo program showing one window whose class is Echo_ plus the file name
  // without .exe, and whose title is its argument string. That is how arguments are checked.
  void Echo(const std::u16string& path) { h::RegisterTestProgram(path, phonetest::EchoMain); }
};

// The check is evaluated once and kept, since the message must come from the same call as the
// result. The do/while makes the macro a single statement, so it can be the body of a for without
// braces.
#define EXPECT_CHECK(check)              \
  do {                                   \
    auto c_ = (check);                   \
    EXPECT_TRUE(c_.ok) << c_.message;    \
  } while (0)

TEST_F(Phone, BootsWithTheTrayTheHomeScreenAndThePhone) {
  Boot();
  EXPECT_CHECK(h::ExpectWindow(u"tray", u"Tray", h::WindowState::Visible));
  // std::nullopt leaves the title out of the comparison; an empty string would demand an untitled
  // window.
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Hidden));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass, u""));
  for (const char16_t* p : {u"telshell.exe", u"home.exe", u"cprog.exe"})
    EXPECT_CHECK(h::ExpectProcess(p, true));

  HWND tray = user::FindTopLevel(u"tray");
  RECT r;
  ASSERT_TRUE(GetWindowRect(tray, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 240);
  EXPECT_EQ(r.bottom, 26);
  EXPECT_TRUE(GetWindowLongW(tray, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The home screen is the desktop window: untitled, full screen under the tray.
  HWND desktop = GetDesktopWindow();
  EXPECT_EQ(desktop, user::FindTopLevel(phone::programs::kHomeClass));
  EXPECT_EQ(TitleOf(desktop), u"");
  ASSERT_TRUE(GetWindowRect(desktop, &r));
  // The home screen starts on the row where the tray ends: the tray covers 0 to 26, the home
  // screen 26 to 320.
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.bottom, 320);
  EXPECT_EQ(r.right, 240);
}

TEST_F(Phone, TheProfileSetsTheTrayAndTheScreen) {
  h::BootOptions options;
  // The smaller screen changes both windows together: a tray 20 high and a home screen from 20
  // down to 220, where the default has 26 and 320.
  options.profile = "sp176";
  Boot(options);
  RECT r;
  ASSERT_TRUE(GetWindowRect(user::FindTopLevel(u"tray"), &r));
  EXPECT_EQ(r.right, 176);
  EXPECT_EQ(r.bottom, 20);
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.bottom, 220);
}

TEST_F(Phone, EndBelongsToThePhoneAndHomeToTheHomeScreen) {
  h::RegisterTestProgram(u"\\Windows\\probe.exe", phonetest::HotkeyProbeMain);
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\probe.exe").ok);
  // Each pair is the result of registering the key and the error after it. 0/1409 is a refusal,
  // 1409 being ERROR_HOTKEY_ALREADY_REGISTERED; 1/0 is success. Both keys are taken right after
  // boot.
  EXPECT_CHECK(h::ExpectWindow(u"HotkeyProbe", u"end=0/1409 home=0/1409", h::WindowState::Hidden));
  h::Shutdown();

  // The phone registered End as id 0x73 on its window: removing exactly
  // that registration frees the key.
  h::RegisterTestProgram(u"\\Windows\\probe.exe", phonetest::HotkeyProbeMain);
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\probe.exe", u"unregister-phone").ok);
  // Only End becomes free. Home is still refused, so the two keys do not hang on one registration.
  EXPECT_CHECK(h::ExpectWindow(u"HotkeyProbe", u"unregistered=1 end=1/0 home=0/1409",
                               h::WindowState::Hidden));
  h::Shutdown();

  // Home goes with the home screen's window.
  h::RegisterTestProgram(u"\\Windows\\probe.exe", phonetest::HotkeyProbeMain);
  Boot();
  phone::OnPhone([] { kern::EndProcess(phone::FindProcess(u"home.exe"), 0); });
  // Lets the phone finish tearing down the home screen's process and window before the probe tries
  // the key.
  h::Settle();
  ASSERT_TRUE(h::Launch(u"\\Windows\\probe.exe").ok);
  EXPECT_CHECK(h::ExpectWindow(u"HotkeyProbe", u"end=0/1409 home=1/0", h::WindowState::Hidden));
}

struct LaunchLineCase {
  const char16_t* line;     // null: the value is absent
  const char16_t* program;  // what must start
  // Class of the window the started echo program must show.
  const char16_t* cls;
  // Expected argument string, compared exactly with the window title, blanks included.
  const char16_t* args;
};

TEST_F(Phone, LeftSoftKeyRunsTheStartLaunchLine) {
  // The first row expects the same start as the second, so a missing value falls back to the
  // appman line. In the third, one of the two blanks after the closing quote separates and the
  // other stays, giving " two  blanks ". The fifth shows a bare name being placed in \Windows and
  // quotes in the arguments being left alone.
  const LaunchLineCase cases[] = {
      {nullptr, u"\\Windows\\appman.exe", u"Echo_appman", u"-s BootApps :MSStart tpcutil.dll AMStart"},
      {u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart", u"\\Windows\\appman.exe", u"Echo_appman",
       u"-s BootApps :MSStart tpcutil.dll AMStart"},
      {u"\"\\Program Files\\My Start\\run.exe\"  two  blanks ", u"\\Program Files\\My Start\\run.exe",
       u"Echo_run", u" two  blanks "},
      {u"\\Temp\\start.exe", u"\\Temp\\start.exe", u"Echo_start", u""},
      {u"other.exe \"quoted\" args", u"\\Windows\\other.exe", u"Echo_other", u"\"quoted\" args"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(h::Utf8(c.program));
    Echo(c.program);
    // Every row gets a newly made device, so neither the registry value nor the running program of
    // the row before carries over.
    Boot();
    // The value changes after the home screen is already running, so the key press must act on the
    // current line and not on one remembered from boot.
    if (c.line)
      ASSERT_TRUE(h::RegSetString(HKEY_LOCAL_MACHINE, phone::programs::kStartKey, u"1", c.line).ok);
    else
      ASSERT_TRUE(h::RegDelete(HKEY_LOCAL_MACHINE, phone::programs::kStartKey, u"1").ok);
    h::Press(VK_TSOFT1);
    EXPECT_CHECK(h::ExpectForeground(c.cls, c.args));
    h::Shutdown();
  }
}

TEST_F(Phone, TheHomeScreensOtherKeys) {
  Echo(u"\\Windows\\poutlook.exe");
  Echo(u"\\Windows\\cdial.exe");
  Boot();
  h::Press(VK_TSOFT2);
  EXPECT_CHECK(h::ExpectForeground(u"Echo_poutlook", u""));
  // Digits and soft keys act as tested here only while the home screen is in front, so Home is
  // pressed between the steps.
  h::Press(VK_LWIN);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
  h::Press('7');
  // The digit that starts the dialer is handed over as its argument, so the first key of a number
  // is not lost.
  EXPECT_CHECK(h::ExpectForeground(u"Echo_cdial", u"7"));
  h::Press(VK_LWIN);
  // Talk brings the phone application forward (the second start hands over
  // to the running one); Back puts it away.
  h::Press(VK_TTALK);
  EXPECT_CHECK(h::ExpectForeground(u"MSCProg"));
  EXPECT_CHECK(h::ExpectProcess(u"cprog.exe", true));
  h::Press(VK_TBACK);
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Hidden));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
}

TEST_F(Phone, KeysTheHomeScreenDidNotSeePressedDoNothing) {
  // The left soft key goes down in another program and comes up on the home
  // screen: the home screen must not run the Start line for half a key.
  Echo(u"\\Windows\\appman.exe");
  Echo(u"\\Windows\\other.exe");
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  h::Down(VK_TSOFT1);
  // Gives the press time to reach other.exe before the foreground moves. Otherwise the home screen
  // might see both halves of the key.
  h::Wait(30);
  phone::OnPhone([] { SetForegroundWindow(GetDesktopWindow()); });
  h::Up(VK_TSOFT1);
  // A wrongly started appman.exe would be running by now. It is registered above, so such a start
  // would succeed and show up in the check.
  h::Wait(100);
  EXPECT_CHECK(h::ExpectProcess(u"appman.exe", false));
}

TEST_F(Phone, HomeTellsHalyardOnceItStayedInFrontForASecond) {
  h::RegisterTestProgram(u"\\Windows\\standin.exe", phonetest::HalyardStandInMain);
  Echo(u"\\Windows\\other.exe");
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\standin.exe").ok);
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  h::Press(VK_LWIN);
  // Just short of the second; the 200 ms wait further down brings the total to 1100 ms and past
  // it.
  h::Wait(900);
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"settled 0", h::WindowState::Hidden));
  h::Wait(200);
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"settled 1", h::WindowState::Hidden));
  // Staying in front much longer must not tell it again: one message for each stay.
  h::Wait(5000);
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"settled 1", h::WindowState::Hidden));

  // In front for less than a second: nothing.
  phone::OnPhone([] { SetForegroundWindow(user::FindTopLevel(u"Echo_other")); });
  h::Press(VK_LWIN);
  h::Wait(500);
  phone::OnPhone([] { SetForegroundWindow(user::FindTopLevel(u"Echo_other")); });
  // Long enough for a timer left over from the 500 ms visit to fire, if leaving the front did not
  // cancel it.
  h::Wait(2000);
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"settled 1", h::WindowState::Hidden));
  // And once more when it comes back for good.
  h::Press(VK_LWIN);
  // The full second counts anew from this return; the earlier 500 ms are not added to it.
  h::Wait(1100);
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"settled 2", h::WindowState::Hidden));
}

TEST_F(Phone, EndHangsUpOrBringsTheHomeScreenForward) {
  Echo(u"\\Windows\\other.exe");
  Boot();
  // A program other than the home screen has to be in front before the call, or one action and two
  // would end in the same place.
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  EXPECT_CHECK(h::ExpectForeground(u"Echo_other"));
  ASSERT_TRUE(h::Call(true).ok);
  EXPECT_CHECK(h::ExpectForeground(u"MSCProg"));
  // One End press hangs up once: the program that was in front comes back
  // (acting twice would also bring the home screen forward).
  h::Press(VK_TEND);
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Hidden));
  EXPECT_CHECK(h::ExpectForeground(u"Echo_other"));
  // Without a call, End brings the home screen forward.
  h::Press(VK_TEND);
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
  // The end of a call hides the phone.
  ASSERT_TRUE(h::Call(true).ok);
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Visible));
  // Here the call ends without any key, so the phone has to hide on the call's own state change.
  ASSERT_TRUE(h::Call(false).ok);
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Hidden));
}

TEST_F(Phone, ThePhoneActsOnAnyEndHotkeyHandedToIt) {
  Echo(u"\\Windows\\other.exe");
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  ASSERT_TRUE(h::Call(true).ok);
  // A program that took End forwards only the release, with its own id.
  phone::OnPhone([] {
    // WM_HOTKEY carries the modifiers in the low word of lParam and the key in the high word. The
    // id 7 is not the phone's own 0x73, so the phone must decide by the key and accept a release
    // without a press.
    PostMessageW(user::FindTopLevel(u"MSCProg"), WM_HOTKEY, 7, MAKELPARAM(MOD_KEYUP, VK_TEND));
  });
  EXPECT_CHECK(h::ExpectWindow(u"MSCProg", std::nullopt, h::WindowState::Hidden));
  EXPECT_CHECK(h::ExpectForeground(u"Echo_other"));
  // A hotkey of another key is none of its business.
  ASSERT_TRUE(h::Call(true).ok);
  phone::OnPhone([] {
    // The reverse case: the phone's own id 0x73 but another key. Deciding by the id would hang up
    // here.
    PostMessageW(user::FindTopLevel(u"MSCProg"), WM_HOTKEY, 0x73, MAKELPARAM(0, VK_TSOFT1));
  });
  EXPECT_CHECK(h::ExpectForeground(u"MSCProg"));
}

TEST_F(Phone, StartUpShortcutsStartWithTheirArguments) {
  Echo(u"\\Windows\\first.exe");
  Echo(u"\\Windows\\second.exe");
  Boot();
  ASSERT_TRUE(h::FileWrite(u"\\Windows\\StartUp\\First.lnk", "23#\"\\Windows\\first.exe\" -a  b").ok);
  // An icon part, and a bare name looked up in \Windows.
  ASSERT_TRUE(h::FileWrite(u"\\Windows\\StartUp\\Second.lnk", "30#second.exe?\\Windows\\x.dll,-5 go").ok);
  // Has no number and '#' in front, which makes it malformed. It names first.exe so that a
  // mistaken start would raise the count below to 2.
  ASSERT_TRUE(h::FileWrite(u"\\Windows\\StartUp\\Broken.lnk", "\"\\Windows\\first.exe\"").ok);
  // The start-up folder is run during boot, so shortcuts written to a running phone take effect
  // only after this.
  ASSERT_TRUE(h::Reboot());
  EXPECT_CHECK(h::ExpectWindow(u"Echo_first", u"-a  b", h::WindowState::Visible));
  // The part from '?' up to the blank names an icon and must not end up in the arguments.
  EXPECT_CHECK(h::ExpectWindow(u"Echo_second", u"go", h::WindowState::Visible));
  int firsts = 0;
  phone::OnPhone([&] {
    for (DWORD pid : kern::Processes()) firsts += kern::ProcessPath(pid) == u"\\Windows\\first.exe";
  });
  EXPECT_EQ(firsts, 1);  // the malformed shortcut started nothing
}

TEST_F(Phone, TheProgramModuleStartsFromTheStartUpFolder) {
  h::BootOptions options;
  options.moduleFile = PHONE_TEST_MODULE;
  Boot(options);
  // The same process is looked up by bare file name and then by full path; both forms must find
  // it.
  EXPECT_CHECK(h::ExpectProcess(u"halyard.exe", true));
  EXPECT_CHECK(h::ExpectProcess(phone::image::kHalyardPath, true));
  // WinMain was called with SW_SHOW on a fresh copy of the module.
  EXPECT_CHECK(h::ExpectWindow(u"QELVO_HALYARD", u"module start 1 show 5", h::WindowState::Hidden));
  // A second start is a second process with globals of its own.
  ASSERT_TRUE(h::Launch(phone::image::kHalyardPath).ok);
  int copies = 0;
  phone::OnPhone([&] {
    for (DWORD pid : kern::Processes()) copies += kern::ProcessPath(pid) == phone::image::kHalyardPath;
  });
  // One copy from the start-up folder and one from Launch. Had the second start handed over to the
  // first, the count would be 1.
  EXPECT_EQ(copies, 2);
}

TEST_F(Phone, WithoutTheModuleThePhoneStillBoots) {
  h::BootOptions options;
  options.moduleFile = "/nonexistent/halyard.so";
  // Capturing has to begin before the boot, because the complaint about the module is printed
  // while booting.
  testing::internal::CaptureStderr();
  Boot(options);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("/nonexistent/halyard.so")) << err;
  EXPECT_CHECK(h::ExpectWindow(u"tray", u"Tray", h::WindowState::Visible));
  // The boot goes on without the program; the message on stderr is the only sign of it.
  EXPECT_CHECK(h::ExpectProcess(u"halyard.exe", false));
}

TEST_F(Phone, AMalformedRegistryStopsTheBootAndIsKept) {
  std::string dir = TempDir() + "/device";
  std::string made;
  bool temporary;
  std::string error;
  // Makes a complete, valid device first, so the registry file spoiled below is the only reason
  // left for the boot to fail.
  ASSERT_TRUE(phone::PrepareDevice(dir, false, &made, &temporary, &error)) << error;
  EXPECT_FALSE(temporary);
  const std::string bad = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X\n";
  { std::ofstream(dir + "/registry.reg", std::ios::trunc) << bad; }
  h::BootOptions options;
  options.deviceDir = dir;
  EXPECT_FALSE(h::Boot(options, &error));
  EXPECT_THAT(error, HasSubstr("line 3")) << error;
  EXPECT_FALSE(h::Booted());
  std::ifstream in(dir + "/registry.reg");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compared byte for byte: a refused registry must not be replaced with defaults, or the user's
  // data would be gone.
  EXPECT_EQ(kept, bad);
  // "/device" has 7 characters; cutting them off gives the folder TempDir made, so that goes too.
  phone::RemoveTree(dir.substr(0, dir.size() - 7));
}

TEST_F(Phone, AFreshDeviceLeavesNothingBehind) {
  Boot();
  // Fetched while the phone is running, because the path is needed after Shutdown to see that the
  // folder is gone.
  std::string dir = h::DeviceDir();
  EXPECT_TRUE(PathExists(dir + "/registry.reg"));
  // Device paths live under files/ in the folder, with backslashes turned into slashes.
  EXPECT_TRUE(PathExists(dir + "/files/Windows/StartUp/Halyard.lnk"));
  h::Shutdown();
  EXPECT_FALSE(PathExists(dir));
}

TEST_F(Phone, ADeviceIsMadeOnFirstUseAndKeptAfterwards) {
  std::string root = TempDir();
  // Neither deep nor er exists yet, so making the device must create the parent folders too.
  std::string dir = root + "/deep/er/device";
  h::BootOptions options;
  options.deviceDir = dir;
  Boot(options);
  ASSERT_TRUE(h::FileWrite(u"\\My Documents\\mine.txt", "kept").ok);
  ASSERT_TRUE(h::RegSetDword(HKEY_CURRENT_USER, u"Kept", u"Value", 7).ok);
  h::Shutdown();
  EXPECT_TRUE(PathExists(dir + "/files/My Documents/mine.txt"));
  // The same folder again: the boot must use what is there and not lay a new image over it. The 4
  // checked below is the length of "kept".
  Boot(options);
  EXPECT_CHECK(h::ExpectFile(u"\\My Documents\\mine.txt", true, 4));
  EXPECT_CHECK(h::ExpectRegDword(HKEY_CURRENT_USER, u"Kept", u"Value", 7));
  h::Shutdown();
  phone::RemoveTree(root);
}

TEST_F(Phone, RebootEndsEveryProcessAndBootsAgain) {
  Echo(u"\\Windows\\other.exe");
  h::RegisterTestProgram(u"\\Windows\\rebooter.exe", phonetest::RebooterMain);
  std::vector<std::string> debug;
  Boot();
  // The sink holds a reference to the local vector, so it is removed at the end of the test,
  // before the vector is destroyed and TearDown shuts the phone down.
  kern::SetDebugSink([&](const std::string& line) { debug.push_back(line); });
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  // The shell runs before and after the reboot, so only a changed process id proves that it was
  // ended and started anew.
  DWORD trayBefore = phone::FindProcess(u"telshell.exe");
  ASSERT_TRUE(h::Reboot("test"));
  EXPECT_CHECK(h::ExpectProcess(u"other.exe", false));
  EXPECT_CHECK(h::ExpectWindow(u"tray", u"Tray", h::WindowState::Visible));
  EXPECT_NE(phone::FindProcess(u"telshell.exe"), trayBefore);
  bool named = false;
  for (const auto& l : debug) named = named || l.find("reboot (test)") != std::string::npos;
  EXPECT_TRUE(named);

  // A program's ExitWindowsEx reboots the phone, naming the call.
  debug.clear();
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  ASSERT_TRUE(h::Launch(u"\\Windows\\rebooter.exe").ok);
  // Gives the program time to make its call and the phone time to come back up.
  h::Wait(10);
  EXPECT_CHECK(h::ExpectProcess(u"rebooter.exe", false));
  EXPECT_CHECK(h::ExpectProcess(u"other.exe", false));
  EXPECT_CHECK(h::ExpectForeground(phone::programs::kHomeClass));
  named = false;
  for (const auto& l : debug) named = named || l.find("ExitWindowsEx") != std::string::npos;
  EXPECT_TRUE(named);
  kern::SetDebugSink(nullptr);
}

TEST_F(Phone, PowerTurnsThePhoneOffAndOnAgain) {
  Echo(u"\\Windows\\other.exe");
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\other.exe").ok);
  h::Press(VK_OFF);
  h::Wait(10);
  EXPECT_TRUE(phone::PoweredOff());
  // Off means that nothing runs at all, not merely that the screen is dark.
  EXPECT_TRUE(kern::Processes().empty());
  // Only Power is read while off.
  h::Press(VK_TSOFT1);
  EXPECT_TRUE(phone::PoweredOff());
  h::Press(VK_OFF);
  EXPECT_FALSE(phone::PoweredOff());
  EXPECT_CHECK(h::ExpectWindow(u"tray", u"Tray", h::WindowState::Visible));
  // Turning on is a fresh boot: programs that were running before are not brought back.
  EXPECT_CHECK(h::ExpectProcess(u"other.exe", false));
}

TEST_F(Phone, TestProgramsWithWindowsOfTheirOwn) {
  // Each entry is class, title and whether the window is shown. Two windows share GwesA, so the
  // checks must tell them apart by title.
  h::RegisterWindowsProgram(u"\\Windows\\gwes.exe", {{u"GwesA", u"One", true}, {u"GwesB", u"Two", false},
                                                       {u"GwesA", u"Three", true}});
  Boot();
  ASSERT_TRUE(h::Launch(u"\\Windows\\gwes.exe").ok);
  EXPECT_CHECK(h::ExpectWindow(u"GwesA", u"One", h::WindowState::Visible));
  EXPECT_CHECK(h::ExpectWindow(u"GwesB", u"Two", h::WindowState::Hidden));
  // Both GwesA windows are visible; the one listed later ends up in front.
  EXPECT_CHECK(h::ExpectForeground(u"GwesA", u"Three"));
  DWORD pid = phone::FindProcess(u"gwes.exe");
  ASSERT_NE(pid, 0u);
  // Hidden windows count as well, so all three belong to the process.
  EXPECT_EQ(kern::ObjectCount(pid, kern::Kind::Window), 3);
  // Kept across a reboot, like every test program.
  ASSERT_TRUE(h::Reboot());
  // Launched without registering again, which works only if the reboot kept both the program and
  // its window list.
  ASSERT_TRUE(h::Launch(u"\\Windows\\gwes.exe").ok);
  EXPECT_CHECK(h::ExpectWindow(u"GwesB", u"Two", h::WindowState::Hidden));
}

TEST_F(Phone, SplitsTheStartLaunchLine) {
  struct Case {
    const char16_t* line;
    bool ok;
    const char16_t* program;
    const char16_t* params;
  } cases[] = {
      {u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart", true, u"\\Windows\\appman.exe",
       u"-s BootApps :MSStart tpcutil.dll AMStart"},
      {u"\"\\Program Files\\A B\\c.exe\" x", true, u"\\Program Files\\A B\\c.exe", u"x"},
      {u"\"\\Windows\\c.exe\"", true, u"\\Windows\\c.exe", u""},
      {u"\"\\Windows\\c.exe\"x y", true, u"\\Windows\\c.exe", u"x y"},
      {u"c.exe  two", true, u"\\Windows\\c.exe", u" two"},
      {u"c.exe", true, u"\\Windows\\c.exe", u""},
      // Unquoted, the program ends at the first blank.
      {u"\\Storage Card\\start.exe", true, u"\\Storage", u"Card\\start.exe"},
      {u"\"unclosed name", true, u"\\Windows\\unclosed name", u""},
      {u"", false, u"", u""},
      {u" leading", false, u"", u""},
      {u"\"\" args", false, u"", u""},
  };
  for (const auto& c : cases) {
    WCHAR program[MAX_PATH], params[1024];
    // A quoted name ends at its closing quote, and a blank after it is optional. One blank is
    // dropped and the rest kept, so "c.exe  two" gives " two". A line that yields no program name,
    // being empty, starting with a blank or holding empty quotes, is refused.
    BOOL ok = phone::programs::SplitLaunchLine(c.line, program, MAX_PATH, params, 1024);
    SCOPED_TRACE(h::Utf8(c.line));
    EXPECT_EQ(ok != FALSE, c.ok);
    // The buffers are compared only on success; nothing is expected of them after a refusal.
    if (ok) {
      EXPECT_EQ(std::u16string(program), c.program);
      EXPECT_EQ(std::u16string(params), c.params);
    }
  }
  // Small buffers are filled, never overrun.
  WCHAR program[8], params[4];
  ASSERT_TRUE(phone::programs::SplitLaunchLine(u"appman.exe -s BootApps", program, 8, params, 4));
  EXPECT_EQ(std::u16string(program), u"\\Window");
  EXPECT_EQ(std::u16string(params), u"-s ");
}

}  // namespace

namespace {

// Stands outside the fixture, so it boots and shuts down by itself.
TEST(PhoneBacklight, APhysicalKeyLightsTheScreenAgainAndAnInjectedOneDoesNot) {
  std::string error;
  ASSERT_TRUE(h::Boot({}, &error)) << error;
  // The image's battery timeout is 10 seconds.
  h::Wait(11000);
  EXPECT_NE(device::BacklightState(kern::NowUs()), device::Backlight::On);
  // Injected keys must not count as the user being there, or a program sending keys could keep the
  // screen lit.
  h::Inject(VK_F8, phone::script::InjectAction::Tap);
  h::Wait(10);
  EXPECT_NE(device::BacklightState(kern::NowUs()), device::Backlight::On);
  h::Press(VK_F8, 60);
  h::Wait(10);
  EXPECT_EQ(device::BacklightState(kern::NowUs()), device::Backlight::On);
  h::Shutdown();
}

}  // namespace
