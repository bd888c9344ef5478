// The test harness: the script language's operations as C++ functions, for
// scenario tests in GoogleTest (and the script runner, which is built on
// them). Host side: each call drives or inspects the phone between runs.
//
//   phone::harness::BootOptions options;          // virtual clock, fresh device
//   ASSERT_TRUE(phone::harness::Boot(options));
//   phone::harness::Press(VK_TSOFT1);
//   auto c = phone::harness::ExpectForeground(u"MSStart");
//   EXPECT_TRUE(c) << c.message;
//   phone::harness::Shutdown();
//
// Checks first let the phone finish what is ready (every thread waits, at
// most 100 ms of phone time), then look. Inputs take no phone time of their
// own: `Press` holds the key for its duration, `Wait` lets time pass.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/script/script.h"

namespace phone::harness {

// The result of a check: ok, and a message ("window class=tray visible"
// when it held, "expected ..., got ..." when not).
struct Check {
  bool ok = false;
  std::string message;
  explicit operator bool() const { return ok; }
};
Check Pass(std::string message);
Check Fail(std::string expected, std::string got);

// ---------------------------------------------------------------- boot
struct BootOptions {
  kern::ClockMode clock = kern::ClockMode::Virtual;
  std::string profile = "qvga";
  // Changes to the profile's configuration (screen, tray, version, ...).
  std::function<void(kern::DeviceConfig*)> configure;
  // Empty: a fresh temporary device, removed at Shutdown.
  std::string deviceDir;
  // Halyard's module; empty: no Halyard (the phone's own programs only).
  std::string moduleFile;
  bool startUp = true;
};
// The module the build made, or "" (tests that want Halyard pass this).
std::string BuiltModule();
bool Boot(const BootOptions& options = {}, std::string* error = nullptr);
// Ends the phone and removes a fresh device.
void Shutdown();
bool Booted();
const std::string& DeviceDir();
bool Reboot(const std::string& cause = "harness");

// ---------------------------------------------------------------- input and time
void Down(uint8_t vk);
void Up(uint8_t vk);
void Press(uint8_t vk, uint32_t ms = 60);
void Wait(uint32_t ms);
// Characters to the focus window of the foreground thread, as WM_CHAR.
void Type(const std::u16string& text);
// A key event as a program injects it.
void Inject(uint8_t vk, script::InjectAction action);
Check WaitUntil(const std::function<Check()>& check, uint32_t timeoutMs = 5000);
// Lets the phone finish what is ready (see the top).
bool Settle();

// ---------------------------------------------------------------- phone state
Check SetClock(const script::ClockTime& time);
Check RegSet(const script::RegSpec& reg);
Check RegSetDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value);
Check RegSetString(HKEY root, const std::u16string& key, const std::u16string& name,
                   const std::u16string& value);
Check RegSetMulti(HKEY root, const std::u16string& key, const std::u16string& name,
                  const std::vector<std::u16string>& value);
// Deletes a value, or with no name the whole key.
Check RegDelete(HKEY root, const std::u16string& key, std::optional<std::u16string> name = std::nullopt);
Check FileWrite(const std::u16string& path, const std::string& utf8);
Check FileMkdir(const std::u16string& path);
Check FileAttrib(const std::u16string& path, DWORD attributes);
Check FileDelete(const std::u16string& path);
// Opens what ShellExecuteEx opens (a program, a document, a folder, a shell
// name), the arguments reaching the program verbatim.
Check Launch(const std::u16string& path, const std::u16string& args = u"", DWORD* pid = nullptr);
// An incoming call shows the phone application in front; its end hides it.
Check Call(bool incoming);
// The device: battery (percent 0-100 or 255, ac 0/1/2/255, temperature in
// tenths of a degree), memory in KB, the volume (device level 0-65535).
Check SetBattery(int percent, std::optional<int> ac = std::nullopt,
                 std::optional<int> tempTenths = std::nullopt);
Check SetMemory(DWORD totalKB, DWORD availKB);
Check SetVolume(DWORD level);
// Changes one system colour, as a user changes the theme.
Check SetSysColor(int index, COLORREF color);
// The screen as a PNG file on the host.
Check Screenshot(const std::string& file);

// ---------------------------------------------------------------- checks
enum class WindowState { Visible, Hidden, Absent };
Check ExpectForeground(const std::u16string& cls, std::optional<std::u16string> title = std::nullopt);
Check ExpectWindow(const std::u16string& cls, std::optional<std::u16string> title, WindowState state);
Check ExpectReg(const script::RegSpec& reg);
Check ExpectRegDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value);
Check ExpectRegString(HKEY root, const std::u16string& key, const std::u16string& name,
                      const std::u16string& value);
Check ExpectRegAbsent(HKEY root, const std::u16string& key, const std::u16string& name);
Check ExpectFile(const std::u16string& path, bool exists, std::optional<uint64_t> size = std::nullopt);
Check ExpectProcess(const std::u16string& name, bool running);
Check ExpectVolume(DWORD level);
Check ExpectLocked(bool locked);
// The screen's pixel, COLORREF 0x00BBGGRR.
Check ExpectPixel(int x, int y, COLORREF color);
// The screen equals the picture in a PNG file exactly.
Check ExpectScreen(const std::string& file);
// A notification icon loaded with this resource id is in the tray; with
// no id, the tray shows no notification icon.
Check ExpectTrayIcon(std::optional<WORD> resourceId);
Check ExpectClipboard(const std::u16string& text);
// The phone's debug output is kept (and still written to standard error)
// from CaptureDebug on; ExpectDebug holds when a line holding the text was
// written since the last ExpectDebug that held.
void CaptureDebug();
Check ExpectDebug(const std::string& text);
// The text of the edit control in the first top-level window of the class.
Check ExpectText(const std::u16string& cls, const std::u16string& text);

// ---------------------------------------------------------------- dumps (JSON)
std::string DumpWindows();
std::string DumpReg();
std::string DumpProcesses();
std::string DumpTray();

// ---------------------------------------------------------------- programs
// A program the built-in fixtures do not cover, under any executable path
// (kept across reboots, forgotten at Shutdown).
void RegisterTestProgram(const std::u16string& devicePath, kern::ProgramEntry entry);
// A program that makes the given top-level windows and waits (for example a
// \Windows\gwes.exe with a number of titled windows).
struct TestWindow {
  std::u16string cls;
  std::u16string title;
  bool visible = true;
};
void RegisterWindowsProgram(const std::u16string& devicePath, std::vector<TestWindow> windows);

// ---------------------------------------------------------------- recording
// Records every input from now on with its phone time: keys, typing,
// injected keys, and the commands that change the phone's state (launch,
// call, clock, reg, file, battery, ...). RecordedScript() is a script that
// replays them: the same inputs at the same phone times, to the
// millisecond (checks are not recorded; the little time they take to let
// the phone come to rest is folded into the next wait).
void StartRecording();
bool Recording();
std::string RecordedScript();
// One recorded line at the phone time of now (the input path records its
// keys and text with it, on the phone side).
void RecordInput(const std::string& line);

// Helpers for messages.
std::string Utf8(const std::u16string& s);
// A Windows error as its name and number: "access denied (5)".
std::string ErrorText(DWORD code);
HKEY RootKey(script::RegRoot root);

}  // namespace phone::harness
