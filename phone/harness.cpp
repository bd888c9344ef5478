/*
 * Runs a phone from the host side for tests and scripts: it boots one on a device folder, feeds it
 * keys and state changes, checks what it shows and stores, and dumps its state. Commands and
 * checks reach the phone mostly through OnPhone and answer with a Check, whose message is the
 * script line that held or "expected ..., got ...". Commands that change the phone pass their
 * script form to Record first, which adds the waits between inputs. Checks let the phone settle
 * before they look. One Harness object holds the state; RecordLock guards its recording part.
 * Shutdown also drops the recording and the registered programs, so a program has to be registered
 * again before the next boot.
 */
#include "phone/harness.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "device/device.h"
#include "files/files.h"
#include "gdi/gdi.h"
#include "phone/input.h"
#include "phone/phone.h"
#include "phone/programs/programs.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

namespace phone::harness {
namespace {

// One object for the whole process. The recording fields are read and written under RecordLock;
// the two folder fields belong to Boot and Shutdown.
struct Harness {
  std::string deviceDir;
  // Filled in by PrepareDevice. While it is true, Shutdown or a failed boot deletes deviceDir.
  bool temporary = false;
  bool recording = false;
  // Phone time since the recording started is now - recordBaseUs; a reboot
  // starts the phone clock again, and the base moves so that time goes on.
  int64_t recordBaseUs = 0;
  // The clock reading at the last time query; a smaller reading afterwards is how RecordedTimeMs
  // notices that the clock began again.
  int64_t lastNowUs = 0;
  int64_t recordedMs = 0;  // time of the last recorded input
  std::vector<std::string> recorded;
};
Harness& HarnessState() {
  static Harness h;
  return h;
}

// Host-side description of the window programs (read by each start).
std::map<std::u16string, std::vector<TestWindow>>& WindowPrograms() {
  // The key keeps the spelling it was registered with, while WindowsProgramMain compares in upper
  // case. Two spellings of one path are thus two entries, and the later one in map order wins.
  static std::map<std::u16string, std::vector<TestWindow>> programs;
  return programs;
}

// Set while a check runs as a wait-until condition: it must not drive the
// phone itself.
thread_local bool inCondition = false;

// No leading zeros: 255 gives 0xff. The longest result is "0x", 16 digits and the ending null, 19
// characters, so the buffer holds any value.
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Covers ASCII and Latin-1, where a capital lies 32 below its small letter: 0xE9 becomes 0xC9.
// 0xF7 is the division sign and has no capital, and 0xFF is left out because its capital lies
// outside Latin-1. Other letters stay as they are, so they match only in the same case.
std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
  return s;
}

std::string Q(const std::u16string& s) { return script::Quote(Utf8(s)); }

// An absent title is left out of the text and matches any window; an empty title is a real
// condition and is printed.
std::string WindowText(const std::u16string& cls, const std::optional<std::u16string>& title) {
  std::string out = "class=" + Utf8(cls);
  if (title) out += " title=" + Q(*title);
  return out;
}

// Call with RecordLock held, since it moves the shared base.
int64_t RecordedTimeMs() {
  Harness& h = HarnessState();
  int64_t now = static_cast<int64_t>(kern::NowUs());
  // Chooses the base so that the recorded time goes on from the last reading. With base 0 and a
  // last reading of 5000000, a new reading of 200000 moves the base to -4800000, and now - base is
  // 5000000 again.
  if (now < h.lastNowUs) h.recordBaseUs = now - (h.lastNowUs - h.recordBaseUs);
  h.lastNowUs = now;
  // Rounds to the nearest millisecond: 1499 us give 1, 1500 us give 2.
  return (now - h.recordBaseUs + 500) / 1000;
}

// Inputs are recorded on the phone side as they are carried out, the
// commands on the host: both may come at once from a window and a script.
std::mutex& RecordLock() {
  static std::mutex m;
  return m;
}

// Does nothing unless a recording runs, so the commands call it without asking. They call it
// before they carry out the change, which puts the line at the time the command was given.
void Record(const std::string& line) {
  std::lock_guard<std::mutex> lock(RecordLock());
  Harness& h = HarnessState();
  if (!h.recording) return;
  int64_t ms = RecordedTimeMs();
  // Waits are differences of rounded times since the start, so rounding errors do not add up.
  // Inputs at 1200 ms and 1350 ms give "wait 1200", the first line, "wait 150", the second line.
  // Inputs within one millisecond get no wait between them.
  if (ms > h.recordedMs) {
    h.recorded.push_back("wait " + std::to_string(ms - h.recordedMs));
    h.recordedMs = ms;
  }
  h.recorded.push_back(line);
}

// Wait, Settle and WaitUntil call this once their stretch of phone time is over, so that power
// requests raised meanwhile are served before the caller goes on.
void AfterRun() { ServicePowerRequests(); }

std::string RootText(script::RegRoot root) { return root == script::RegRoot::LocalMachine ? "HKLM\\" : "HKCU\\"; }

// A registry command as a script line (always quoted: keys and names may
// hold blanks).
std::string RegLine(const char* verb, const script::RegSpec& r) {
  std::string line = std::string(verb) + " " + script::Quote(RootText(r.root) + Utf8(r.key));
  // Without a name the line means the key itself, which for "reg delete" is the whole key.
  if (r.hasName) line += " " + Q(r.name);
  // The kinds without data add nothing: RegDelete passes None, and its line ends after the key or
  // the name.
  switch (r.kind) {
    case script::RegKind::Dword: line += " dword " + std::to_string(r.dword); break;
    case script::RegKind::String: line += " sz " + Q(r.text); break;
    case script::RegKind::Multi:
      line += " multi";
      for (const auto& m : r.multi) line += " " + Q(m);
      break;
    default: break;
  }
  return line;
}

// Script strings cannot hold line breaks.
bool OneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// A long argument in a failure message: its start and its end, cut at
// whole characters, so the line stays readable.
std::string Cut(const std::string& utf8, size_t max = 60) {
  // Counts UTF-16 units, not bytes. With max 60 the head has 40 units and the tail 17, which with
  // the three dots makes 60 again. The sum max - 20 needs a max above 20.
  std::u16string all;
  // Text that cannot be converted, or is short enough, comes back unchanged.
  if (!script::Utf8ToUtf16(utf8, &all) || all.size() <= max) return utf8;
  size_t head = max - 20, tail = 17;
  // The head must not end in the first half of a surrogate pair, nor the tail begin with the
  // second half: half a pair is no valid character in UTF-8. The whole character is dropped
  // instead, so the result may be a little shorter than max.
  if (all[head - 1] >= 0xD800 && all[head - 1] < 0xDC00) --head;
  size_t from = all.size() - tail;
  if (all[from] >= 0xDC00 && all[from] < 0xE000) ++from;
  return script::Utf16ToUtf8(all.substr(0, head)) + "..." + script::Utf16ToUtf8(all.substr(from));
}

// Cuts before quoting; the other way round the cut could fall among what Quote adds.
std::string CutQ(const std::u16string& s) { return script::Quote(Cut(Utf8(s))); }

// Why a file command failed, asked of the file system afterwards: the
// helpers it uses say only yes or no.
DWORD FileCause(const std::u16string& path, bool makingFolder, bool writing) {
  // Stays 0 when the state of the file system explains nothing; ErrorText then says "a failure".
  DWORD cause = 0;
  OnPhone([&] {
    // Clears an error left over from the failed command, so that what is read below comes from the
    // attribute query.
    SetLastError(0);
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      cause = GetLastError();
      // A missing entry is no explanation for a command that was to create it, so the parent is
      // asked instead. For other commands "file not found" is the answer.
      if (cause == ERROR_FILE_NOT_FOUND && (makingFolder || writing)) {
        // The entry may be missing; something on the way then is the fault.
        size_t slash = path.find_last_of(u'\\');
        // The parent of "\a\b.txt" is "\a". For "\b.txt" the only backslash is at 0, and a path
        // without one has no parent to cut out; both take the root.
        std::u16string parent = slash == std::u16string::npos || slash == 0 ? u"\\" : path.substr(0, slash);
        DWORD up = GetFileAttributesW(parent.c_str());
        // Three cases: the parent is a file, so the path leads nowhere; the parent cannot be
        // queried either, and its own error counts; the parent is a folder, and a full disk is
        // taken as the remaining cause.
        cause = up != INVALID_FILE_ATTRIBUTES && !(up & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_PATH_NOT_FOUND
                : up == INVALID_FILE_ATTRIBUTES ? GetLastError()
                                                : ERROR_DISK_FULL;
      }
      return;
    }
    // The entry exists. A folder where a folder was to be made explains nothing and gives 0; a
    // file in its place is "already exists". A write is denied by a folder or a read-only file,
    // and otherwise put down to a full disk. Deleting and setting attributes fall through to
    // "access denied".
    if (makingFolder) cause = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_ALREADY_EXISTS;
    else if (writing && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) cause = ERROR_ACCESS_DENIED;
    else if (writing) cause = ERROR_DISK_FULL;
    else cause = ERROR_ACCESS_DENIED;
  });
  return cause;
}

// Small numbers read best in decimal, flags and masks in hex: 65535 stays "65535", 65536 becomes
// "0x10000".
std::string DwordText(uint32_t v) { return v > 0xFFFF ? Hex(v) : std::to_string(v); }

// The REG_MULTI_SZ layout: low byte first, a null after each string and one more after the list.
// {"ab", "c"} gives 61 00 62 00 00 00 63 00 00 00 00 00, and an empty list just 00 00. RegSet
// stores these bytes and ExpectReg compares with them, so both have to use this one function.
std::vector<uint8_t> MultiBytes(const std::vector<std::u16string>& strings) {
  std::vector<uint8_t> out;
  auto put = [&](char16_t c) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  };
  for (const auto& s : strings) {
    for (char16_t c : s) put(c);
    put(0);
  }
  put(0);
  return out;
}

std::u16string Chars(const std::vector<uint8_t>& data) {
  std::u16string s;
  // Written as i + 1 < size so that empty data does not wrap below zero; a single byte left at the
  // end is dropped.
  for (size_t i = 0; i + 1 < data.size(); i += 2)
    s.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return s;
}

// Words a stored value for the "got" half of a failure. A REG_DWORD that is not four bytes long is
// not decoded but falls through to the last line, which gives type and size.
std::string DescribeValue(DWORD type, const std::vector<uint8_t>& data) {
  if (type == REG_DWORD && data.size() == 4) {
    // The top byte is made unsigned before the shift: as an int, a byte of 0x80 or more shifted by
    // 24 would not fit.
    uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    return "dword " + std::to_string(v) + " (" + Hex(v) + ")";
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::u16string s = Chars(data);
    while (!s.empty() && s.back() == 0) s.pop_back();
    return "sz " + Q(s);
  }
  if (type == REG_MULTI_SZ) {
    std::u16string all = Chars(data);
    std::string out = "multi";
    std::u16string cur;
    // The strings up to the empty one that ends the list.
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == 0) {
        // An empty string here is the second null in a row, the end of the list; whatever follows
        // it is not shown.
        if (cur.empty()) break;
        out += " " + Q(cur);
        cur.clear();
      } else {
        cur.push_back(all[i]);
      }
    }
    // Data that stops without a final null still shows its last string.
    if (!cur.empty()) out += " " + Q(cur);
    return out;
  }
  return "type " + std::to_string(type) + " (" + std::to_string(data.size()) + " bytes)";
}

// For messages, not for scripts: key and name stay unquoted, unlike in RegLine. An empty name is
// written as "" so that it can be seen.
std::string RegText(const script::RegSpec& r) {
  std::string out = RootText(r.root) + Utf8(r.key);
  if (r.hasName) out += " " + (r.name.empty() ? std::string("\"\"") : Utf8(r.name));
  return out;
}

// Any handle other than HKEY_LOCAL_MACHINE counts as the current user's root.
script::RegRoot RootOf(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? script::RegRoot::LocalMachine : script::RegRoot::CurrentUser;
}

// A named value as the script's registry commands name it.
script::RegSpec ValueSpec(HKEY root, const std::u16string& key, const std::u16string& name,
                          script::RegKind kind) {
  // The caller still has to fill in the field that belongs to the kind: dword, text or multi.
  script::RegSpec r;
  r.root = RootOf(root);
  r.key = key;
  r.hasName = true;
  r.name = name;
  r.kind = kind;
  return r;
}

// A change made on the phone side: passes as `what`, else fails as
// "expected <what> to <outcome>, got <refusal>".
Check Change(const std::string& what, const std::function<bool()>& change, const char* outcome,
             const std::string& refusal) {
  bool ok = false;
  // The function writes into a local of this frame, so OnPhone has to be done with it before it
  // returns. The other uses of OnPhone in this code rely on the same.
  OnPhone([&] { ok = change(); });
  if (!ok) return Fail(what + " to " + outcome, refusal);
  return Pass(what);
}

// A dump, once the phone has come to rest.
std::string Dump(const std::function<std::string()>& make) {
  // The answer is not looked at: a phone that does not come to rest in time is dumped as it
  // stands.
  Settle();
  std::string out;
  OnPhone([&] { out = make(); });
  return out;
}

// The window of the first top-level window of the class (and title).
HWND FindWindowOf(const std::u16string& cls, const std::optional<std::u16string>& title) {
  return user::FindTopLevel(cls, title);
}

std::string ClassAndTitle(HWND hwnd) {
  // Zeroed first, so a call that fails leaves an empty string to print. Text beyond 255 characters
  // is cut.
  WCHAR cls[256] = {}, title[256] = {};
  GetClassNameW(hwnd, cls, 256);
  GetWindowTextW(hwnd, title, 256);
  return "class=" + Utf8(cls) + " title=" + Q(title);
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// A program that makes the windows RegisterWindowsProgram described for
// its path, then waits for messages.
int WindowsProgramMain(HINSTANCE instance, LPWSTR) {
  // One entry point serves all the paths registered with RegisterWindowsProgram, so the program
  // has to ask for its own path to know which windows are meant.
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(NULL, path, MAX_PATH);
  std::vector<TestWindow> windows;
  for (const auto& [p, w] : WindowPrograms())
    if (Upper(p) == Upper(path)) windows = w;
  for (const auto& w : windows) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = w.cls.c_str();
    RegisterClassW(&wc);  // fails harmlessly for a class made before
    // A popup without an owner, so it is a top-level window, which is what the window checks
    // search for.
    CreateWindowExW(0, w.cls.c_str(), w.title.c_str(), WS_POPUP | (w.visible ? WS_VISIBLE : 0),
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, instance,
                    NULL);
  }
  // Keeps the process and its windows alive. The loop ends on a quit message, where GetMessageW
  // gives 0, or on an error, where it gives -1; a plain test for non-zero would go round for ever
  // on the latter.
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace

std::string Utf8(const std::u16string& s) { return script::Utf16ToUtf8(s); }

// Gives the name and the number, such as "access denied (5)". A code outside the table becomes
// "error" and its number, and 0, which FileCause returns when it finds no cause, becomes "a
// failure".
std::string ErrorText(DWORD code) {
  static const struct {
    DWORD code;
    const char* name;
  } names[] = {
      {ERROR_FILE_NOT_FOUND, "file not found"},   {ERROR_PATH_NOT_FOUND, "path not found"},
      {ERROR_ACCESS_DENIED, "access denied"},     {ERROR_INVALID_HANDLE, "invalid handle"},
      {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"}, {ERROR_SHARING_VIOLATION, "sharing violation"},
      {ERROR_FILE_EXISTS, "file exists"},         {ERROR_INVALID_PARAMETER, "invalid parameter"},
      {ERROR_DISK_FULL, "disk full"},             {ERROR_INSUFFICIENT_BUFFER, "insufficient buffer"},
      {ERROR_INVALID_NAME, "invalid name"},       {ERROR_DIR_NOT_EMPTY, "folder not empty"},
      {ERROR_ALREADY_EXISTS, "already exists"},   {ERROR_FILENAME_EXCED_RANGE, "name too long"},
      {ERROR_MORE_DATA, "more data"},             {ERROR_NO_MORE_ITEMS, "no more items"},
      {ERROR_BADDB, "registry corrupt"},          {ERROR_BADKEY, "bad registry key"},
      {ERROR_CANTOPEN, "cannot open the key"},    {ERROR_CANTREAD, "cannot read the key"},
      {ERROR_CANTWRITE, "cannot write the key"},  {ERROR_KEY_DELETED, "key deleted"},
  };
  for (const auto& n : names)
    if (n.code == code) return std::string(n.name) + " (" + std::to_string(code) + ")";
  if (code == 0) return "a failure";
  return "error " + std::to_string(code);
}

// The way back from RootOf.
HKEY RootKey(script::RegRoot root) {
  return root == script::RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The message of a check that held is the check itself, so a log reads like the script.
Check Pass(std::string message) { return {true, std::move(message)}; }
Check Fail(std::string expected, std::string got) {
  return {false, "expected " + expected + ", got " + got};
}

// ---------------------------------------------------------------- boot

std::string BuiltModule() { return FindModule(); }

// Returns false with the reason in *error, which may be null. The steps build up one config: the
// profile first, then the caller's changes to it, then the folder.
bool Boot(const BootOptions& options, std::string* error) {
  Harness& h = HarnessState();
  // This is a full Shutdown: it also ends a recording and drops the registered programs, so what
  // is registered while a phone is up does not reach the next one.
  if (Booted()) Shutdown();
  std::string why;
  BootConfig config;
  config.clock = options.clock;
  if (!kern::ApplyProfile(options.profile, &config.device)) {
    if (error) *error = "unknown profile " + options.profile;
    return false;
  }
  // Runs after the profile, so that it can change what the profile set. The device folder is the
  // exception: it is filled in further down and overrides a value set here.
  if (options.configure) options.configure(&config.device);
  // An empty folder name asks for a temporary folder. The folder in use and whether it is
  // temporary go straight into the harness state, for Shutdown to find.
  if (!PrepareDevice(options.deviceDir, options.deviceDir.empty(), &h.deviceDir, &h.temporary, &why)) {
    if (error) *error = why;
    return false;
  }
  config.device.deviceDir = h.deviceDir;
  config.moduleFile = options.moduleFile;
  config.startUp = options.startUp;
  if (!phone::Boot(config, &why)) {
    if (error) *error = why;
    // The phone never came up, so the temporary folder goes here. The flag is cleared too, or a
    // later Shutdown would delete the same folder once more.
    if (h.temporary) RemoveTree(h.deviceDir);
    h.temporary = false;
    return false;
  }
  return true;
}

// The phone stops first, because it works on the device folder that is deleted next. deviceDir
// keeps its value, so DeviceDir still names the last folder.
void Shutdown() {
  Harness& h = HarnessState();
  phone::Shutdown();
  // A folder the caller named is kept, with everything the phone wrote to it.
  if (h.temporary && !h.deviceDir.empty()) RemoveTree(h.deviceDir);
  h.temporary = false;
  {
    // Commands or phone input may be recording at this moment on another thread.
    std::lock_guard<std::mutex> lock(RecordLock());
    h.recording = false;
    h.recorded.clear();
  }
  // A windows program lives in two tables, its entry point in one and its windows in the other;
  // both are emptied together.
  ClearExtraPrograms();
  WindowPrograms().clear();
}

bool Booted() { return phone::Booted(); }
const std::string& DeviceDir() { return HarnessState().deviceDir; }
// The harness itself changes nothing here: the folder, the recording and the window programs stay,
// unlike with Shutdown and Boot.
bool Reboot(const std::string& cause) { return phone::Reboot(cause); }

// ---------------------------------------------------------------- input and time

void Down(uint8_t vk) { input::Key(vk, input::KeyAction::Down, input::KeySource::Physical); }

void Up(uint8_t vk) { input::Key(vk, input::KeyAction::Up, input::KeySource::Physical); }

// Phone time runs while the key is down, so anything that depends on how long it is held sees ms.
// Power requests are served before the key comes up.
void Press(uint8_t vk, uint32_t ms) {
  Down(vk);
  Wait(ms);
  Up(vk);
}

// Measured in phone time, which under a virtual clock need not be the host's.
void Wait(uint32_t ms) {
  kern::RunFor(ms);
  AfterRun();
}

void Type(const std::u16string& text) { input::Text(text); }

// An action that is neither Down nor Up passes both tests and sends the whole press, down before
// up, with no wait between them.
void Inject(uint8_t vk, script::InjectAction action) {
  if (action != script::InjectAction::Up) input::Key(vk, input::KeyAction::Down, input::KeySource::Injected);
  if (action != script::InjectAction::Down) input::Key(vk, input::KeyAction::Up, input::KeySource::Injected);
}

bool Settle() {
  // WaitUntil is already running the phone when it calls its check. Returning here lets the same
  // Expect functions serve on their own and as conditions.
  if (inCondition) return true;
  bool rested = phone::Settle(100);
  AfterRun();
  return rested;
}

Check WaitUntil(const std::function<Check()>& check, uint32_t timeoutMs) {
  // Holds the result of the latest try. It decides the outcome, not what RunUntil returns, and its
  // message tells what was still wrong at the end.
  Check last;
  kern::RunUntil(
      [&] {
        // Lasts to the end of the condition, so the whole check runs as phone-side code. The flag
        // is set just around the check and cleared again, or later calls of Settle on this thread
        // would do nothing.
        PhoneSide side;
        inCondition = true;
        last = check();
        inCondition = false;
        return last.ok;
      },
      timeoutMs);
  AfterRun();
  if (last.ok) return last;
  // For example "expected volume 3, got 5 (waited 2000 ms)".
  return {false, last.message + " (waited " + std::to_string(timeoutMs) + " ms)"};
}

// ---------------------------------------------------------------- phone state

Check SetClock(const script::ClockTime& t) {
  // Starts out zeroed; the day of the week and the milliseconds are not part of the command and
  // stay 0.
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  Record(std::string("clock ") + buf);
  OnPhone([&] { kern::SetWallClock(st); });
  return Pass(std::string("clock ") + buf);
}

Check RegSet(const script::RegSpec& r) {
  // Turns the kind into a registry type and its bytes, then records the command and stores the
  // value. The same byte helpers serve ExpectReg, so a value set here compares equal there.
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  switch (r.kind) {
    case script::RegKind::Dword:
      type = REG_DWORD;
      data = registry::DwordBytes(r.dword);
      break;
    case script::RegKind::String:
      type = REG_SZ;
      data = registry::StringBytes(r.text);
      break;
    case script::RegKind::Multi:
      type = REG_MULTI_SZ;
      data = MultiBytes(r.multi);
      break;
    default:
      // A spec without a value is refused before anything is recorded or changed.
      return Fail("a value to set", "none");
  }
  // All the text fields are looked at whatever the kind; those the kind does not use are empty in
  // a spec made by ValueSpec.
  if (std::all_of(r.multi.begin(), r.multi.end(), [](const std::u16string& m) { return OneLine(Utf8(m)); }) &&
      OneLine(Utf8(r.text)) && OneLine(Utf8(r.name)) && OneLine(Utf8(r.key)))
    Record(RegLine("reg set", r));
  else
    Record("# reg set " + RegText(r) + ": a value with line breaks cannot be recorded");
  LONG result = 0;
  OnPhone([&] { result = registry::SetValue(RootKey(r.root), r.key, r.name, type, data); });
  if (result != ERROR_SUCCESS)
    return Fail("reg set " + Cut(RegText(r)) + " to succeed", ErrorText(static_cast<DWORD>(result)));
  return Pass("reg set " + RegText(r));
}

// Builds the spec that a script line would give, so a call from test code is recorded and reported
// just like the script command. The string and multi forms below do the same.
Check RegSetDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value) {
  script::RegSpec r = ValueSpec(root, key, name, script::RegKind::Dword);
  r.dword = value;
  return RegSet(r);
}

Check RegSetString(HKEY root, const std::u16string& key, const std::u16string& name,
                   const std::u16string& value) {
  script::RegSpec r = ValueSpec(root, key, name, script::RegKind::String);
  r.text = value;
  return RegSet(r);
}

Check RegSetMulti(HKEY root, const std::u16string& key, const std::u16string& name,
                  const std::vector<std::u16string>& value) {
  script::RegSpec r = ValueSpec(root, key, name, script::RegKind::Multi);
  r.multi = value;
  return RegSet(r);
}

// No name deletes the key; a name deletes that value, and an empty name is still a name.
Check RegDelete(HKEY root, const std::u16string& key, std::optional<std::u16string> name) {
  script::RegSpec spec = ValueSpec(root, key, name.value_or(u""), script::RegKind::None);
  // ValueSpec has set hasName, and value_or has turned a missing name into an empty one. Without
  // this line a deleted key would be recorded as a deleted value.
  spec.hasName = name.has_value();
  Record(RegLine("reg delete", spec));
  LONG result = 0;
  OnPhone([&] {
    result = name ? registry::DeleteValue(root, key, *name) : registry::DeleteKey(root, key);
  });
  std::string what = RootText(spec.root) + Utf8(key) + (name ? " " + Q(*name) : std::string());
  if (result != ERROR_SUCCESS)
    return Fail("reg delete " + Cut(what) + " to succeed", ErrorText(static_cast<DWORD>(result)));
  return Pass("reg delete " + what);
}

// A file command: carried out, or failed with its cause named.
Check FileChange(const std::string& verb, const std::u16string& path, const std::string& more,
                 const std::function<bool()>& change, bool makingFolder, bool writing) {
  bool ok = false;
  // The change runs before any question about its cause; FileCause looks at the path only after a
  // failure, and so judges the state the command left behind.
  OnPhone([&] { ok = change(); });
  if (ok) return Pass(verb + " " + Q(path) + more);
  return Fail(verb + " " + CutQ(path) + more + " to succeed", ErrorText(FileCause(path, makingFolder, writing)));
}

Check FileWrite(const std::u16string& path, const std::string& utf8) {
  if (OneLine(utf8))
    Record("file write " + Q(path) + " " + script::Quote(utf8));
  else
    Record("# file write " + Q(path) + ": text with line breaks cannot be recorded");
  // The two flags are makingFolder and writing, and they steer FileCause: here a missing file
  // points to its folder or a full disk, not to "file not found".
  return FileChange("file write", path, "", [&] { return files::WriteText(path, utf8); }, false, true);
}

Check FileMkdir(const std::u16string& path) {
  Record("file mkdir " + Q(path));
  return FileChange("file mkdir", path, "", [&] { return files::MakeDir(path); }, true, false);
}

Check FileAttrib(const std::u16string& path, DWORD attributes) {
  Record("file attrib " + Q(path) + " " + Hex(attributes));
  return FileChange("file attrib", path, " " + Hex(attributes), [&] { return files::SetAttributes(path, attributes); }, false, false);
}

Check FileDelete(const std::u16string& path) {
  Record("file delete " + Q(path));
  // Neither flag is set, so a refusal on an entry that exists is reported as access denied.
  return FileChange("file delete", path, "", [&] { return files::Delete(path); }, false, false);
}

Check Launch(const std::u16string& path, const std::u16string& args, DWORD* pidOut) {
  Record("launch " + Q(path) + (args.empty() ? std::string() : " " + Q(args)));
  DWORD pid = 0, err = 0;
  // As the shell opens it: programs, documents, folders, shell names.
  OnPhone([&] {
    // Zeroed, so the fields not set here ask for nothing special. cbSize tells the shell which
    // structure it gets.
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.lpFile = path.c_str();
    info.lpParameters = args.c_str();
    info.nShow = SW_SHOW;
    // On success hInstApp is read as the process ID, not as an instance handle. The error is
    // fetched here too, directly after the call and on the phone side.
    if (ShellExecuteExW(&info))
      pid = static_cast<DWORD>(reinterpret_cast<uintptr_t>(info.hInstApp));
    else
      err = GetLastError();
  });
  // Written on failure as well, as 0, so the caller does not keep an old ID.
  if (pidOut) *pidOut = pid;
  if (!pid) return Fail("launch " + Q(path) + " to start", "error " + std::to_string(err));
  // Gives the program time to come up, so that the next command meets its windows.
  Settle();
  return Pass("launch " + Q(path));
}

Check Call(bool incoming) {
  Record(incoming ? "call incoming" : "call end");
  bool posted = false;
  OnPhone([&] {
    HWND app = user::FindTopLevel(programs::kPhoneClass);
    // Posted, not sent: passing means that the message is in the queue of the phone application,
    // not that the call has been taken up. Checks settle first and so see the result.
    posted = app && PostMessageW(app, programs::kCallMessage,
                                 incoming ? programs::kCallIncoming : programs::kCallEnd, 0);
  });
  std::string what = incoming ? "call incoming" : "call end";
  if (!posted) return Fail(what + " to reach the phone application", "no MSCProg window");
  return Pass(what);
}

Check SetBattery(int percent, std::optional<int> ac, std::optional<int> tempTenths) {
  std::string line = "battery " + std::to_string(percent);
  // A value that was not given stays out of the line and is handed on as not given, so a replay
  // makes the same call.
  if (ac) line += " ac=" + std::to_string(*ac);
  if (tempTenths) line += " temp=" + std::to_string(*tempTenths);
  Record(line);
  return Change(line, [&] { return device::SetBattery(percent, ac, tempTenths); }, "be taken",
                "values the battery cannot take");
}

Check SetMemory(DWORD totalKB, DWORD availKB) {
  std::string line = "memory " + std::to_string(totalKB) + " " + std::to_string(availKB);
  // Recorded before it is known whether the device takes the values; a replay then meets the same
  // refusal.
  Record(line);
  return Change(line, [&] { return device::SetMemory(totalKB, availKB); }, "be taken",
                "values the memory cannot take");
}

Check SetVolume(DWORD level) {
  std::string line = "volume " + std::to_string(level);
  Record(line);
  return Change(line, [&] { return device::SetVolume(level); }, "be taken",
                "a level the device cannot take");
}

Check SetSysColor(int index, COLORREF color) {
  char buf[48];
  // A COLORREF has red in its lowest byte, so pure red is written 0x0000ff, the same order as in
  // ExpectPixel.
  std::snprintf(buf, sizeof buf, "syscolor %d 0x%06x", index, static_cast<unsigned>(color));
  Record(buf);
  return Change(buf, [&] { return gdi::SetSysColor(index, color); }, "be taken",
                "an unknown colour index");
}

Check Screenshot(const std::string& file) {
  // Not recorded, because taking a picture is no input to the phone.
  Settle();
  bool ok = false;
  std::string why;
  OnPhone([&] { ok = gdi::SavePng(file, &why); });
  std::string what = "screenshot " + script::Quote(file);
  if (!ok) return Fail(what + " to be written", why.empty() ? "a failure" : why);
  return Pass(what);
}

// ---------------------------------------------------------------- checks

Check ExpectForeground(const std::u16string& cls, std::optional<std::u16string> title) {
  Settle();
  std::string want = "foreground " + WindowText(cls, title);
  Check c;
  OnPhone([&] {
    HWND fg = GetForegroundWindow();
    // There may be none at the moment, for instance while windows change; the check then fails and
    // does not read a class from a null handle.
    if (!fg) {
      c = Fail(want, "no foreground window");
      return;
    }
    WCHAR fgClass[256] = {}, fgTitle[256] = {};
    GetClassNameW(fg, fgClass, 256);
    GetWindowTextW(fg, fgTitle, 256);
    // Class and title compare without regard to case. A title that was not given matches any.
    bool match = Upper(fgClass) == Upper(cls) && (!title || Upper(fgTitle) == Upper(*title));
    c = match ? Pass(want) : Fail(want, ClassAndTitle(fg));
  });
  return c;
}

Check ExpectWindow(const std::u16string& cls, std::optional<std::u16string> title, WindowState state) {
  Settle();
  // Indexed by WindowState, so the order must be that of its values.
  const char* names[] = {"visible", "hidden", "absent"};
  std::string want = "window " + WindowText(cls, title) + " " + names[static_cast<int>(state)];
  Check c;
  OnPhone([&] {
    HWND w = FindWindowOf(cls, title);
    // Judges the first match and no other: when a hidden window comes before a visible one of the
    // same class, the answer is "hidden". Giving a title narrows the search.
    WindowState actual = !w ? WindowState::Absent : IsWindowVisible(w) ? WindowState::Visible : WindowState::Hidden;
    c = actual == state ? Pass(want) : Fail(want, names[static_cast<int>(actual)]);
  });
  return c;
}

Check ExpectReg(const script::RegSpec& r) {
  Settle();
  std::string want = "reg " + RegText(r) + " ";
  switch (r.kind) {
    case script::RegKind::Dword: want += "dword " + DwordText(r.dword); break;
    case script::RegKind::String: want += "sz " + Q(r.text); break;
    case script::RegKind::Multi:
      want += "multi";
      for (const auto& s : r.multi) want += " " + Q(s);
      break;
    default: want += "absent"; break;
  }
  DWORD type = 0;
  std::vector<uint8_t> data;
  LONG result = 0;
  OnPhone([&] { result = registry::GetValue(RootKey(r.root), r.key, r.name, &type, &data); });
  // Any error from the query counts as absent, so a missing key and a missing value are alike to
  // this check.
  if (result != ERROR_SUCCESS) return r.kind == script::RegKind::Absent ? Pass(want) : Fail(want, "absent");
  bool match = false;
  // Type and bytes must both agree: the same text stored as REG_EXPAND_SZ does not pass for "sz".
  // When "absent" was wanted the value does exist, and the failure describes it.
  switch (r.kind) {
    case script::RegKind::Dword: match = type == REG_DWORD && data == registry::DwordBytes(r.dword); break;
    case script::RegKind::String: match = type == REG_SZ && data == registry::StringBytes(r.text); break;
    case script::RegKind::Multi: match = type == REG_MULTI_SZ && data == MultiBytes(r.multi); break;
    default: match = false; break;
  }
  return match ? Pass(want) : Fail(want, DescribeValue(type, data));
}

Check ExpectRegDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value) {
  script::RegSpec r = ValueSpec(root, key, name, script::RegKind::Dword);
  r.dword = value;
  return ExpectReg(r);
}

Check ExpectRegString(HKEY root, const std::u16string& key, const std::u16string& name,
                      const std::u16string& value) {
  script::RegSpec r = ValueSpec(root, key, name, script::RegKind::String);
  r.text = value;
  return ExpectReg(r);
}

Check ExpectRegAbsent(HKEY root, const std::u16string& key, const std::u16string& name) {
  return ExpectReg(ValueSpec(root, key, name, script::RegKind::Absent));
}

Check ExpectFile(const std::u16string& path, bool exists, std::optional<uint64_t> size) {
  Settle();
  std::string want = "file " + Q(path) + (exists ? " exists" : " absent");
  if (size) want += " size=" + std::to_string(*size);
  bool there = false, folder = false;
  std::string host;
  OnPhone([&] {
    there = files::Exists(path);
    folder = there && files::IsFolder(path);
    // The host's own path of the file, because the size is read below with the host's stat.
    if (there) files::HostPath(path, &host);
  });
  if (!exists) return there ? Fail(want, folder ? "a folder" : "a file") : Pass(want);
  if (!there) return Fail(want, "absent");
  // Without a size, a folder meets "exists" as well as a file does; with one it fails, since a
  // folder has no size to compare.
  if (size) {
    struct stat st;
    if (folder) return Fail(want, "a folder");
    if (::stat(host.c_str(), &st) != 0) return Fail(want, "an unreadable file");
    if (static_cast<uint64_t>(st.st_size) != *size) return Fail(want, "size=" + std::to_string(st.st_size));
  }
  return Pass(want);
}

Check ExpectProcess(const std::u16string& name, bool running) {
  Settle();
  std::string want = "process " + Q(name) + (running ? " running" : " absent");
  // FindProcess gives a process ID, and 0 when no process of that name runs.
  bool found = FindProcess(name) != 0;
  if (found == running) return Pass(want);
  return Fail(want, found ? "running" : "absent");
}

Check ExpectVolume(DWORD level) {
  Settle();
  DWORD got = 0;
  OnPhone([&] { got = device::Volume(); });
  std::string want = "volume " + std::to_string(level);
  return got == level ? Pass(want) : Fail(want, std::to_string(got));
}

Check ExpectLocked(bool locked) {
  Settle();
  // Locked means the lock window is there to take the keys: the flag alone
  // goes up before the lock program has made its window, and keys sent in
  // that moment would go nowhere. While locked, a call may stand over it.
  bool flag = false, ready = false;
  OnPhone([&] {
    flag = user::KeypadLocked();
    HWND lock = user::FindTopLevel(u"KeyLock");
    HWND fg = GetForegroundWindow();
    WCHAR fgClass[32] = {};
    // Without a foreground window the class stays empty and matches nothing, so ready stays false.
    if (fg) GetClassNameW(fg, fgClass, 32);
    ready = flag && lock && IsWindowVisible(lock) &&
            (fg == lock || Upper(fgClass) == Upper(programs::kPhoneClass));
  });
  std::string want = std::string("locked ") + (locked ? "yes" : "no");
  if (locked) {
    if (ready) return Pass(want);
    return Fail(want, flag ? "locking (the lock window is not in front yet)" : "no");
  }
  return !flag ? Pass(want) : Fail(want, ready ? "yes" : "locking (the lock window is not in front yet)");
}

// ---------------------------------------------------------------- the debug output

namespace {

// Filled by the debug sink while the phone runs and read by ExpectDebug; m guards all the other
// fields. checked is at most lines.size().
struct DebugLog {
  std::mutex m;
  bool capturing = false;
  std::vector<std::string> lines;
  size_t checked = 0;  // lines before this one were looked at by a check that held
};
DebugLog& Log() {
  static DebugLog log;
  return log;
}

}  // namespace

void CaptureDebug() {
  DebugLog& log = Log();
  {
    // Cleared before the sink is set, so no line that arrives through the new sink is thrown away.
    // Calling again starts a fresh capture.
    std::lock_guard<std::mutex> lock(log.m);
    log.capturing = true;
    log.lines.clear();
    log.checked = 0;
  }
  kern::SetDebugSink([](const std::string& line) {
    DebugLog& l = Log();
    {
      std::lock_guard<std::mutex> lock(l.m);
      l.lines.push_back(line);
    }
    // The line also goes to the host's stderr, outside the lock, so that slow output does not hold
    // up a check.
    std::fprintf(stderr, "%s\n", line.c_str());
  });
}

Check ExpectDebug(const std::string& text) {
  Settle();
  std::string want = "debug " + script::Quote(text);
  DebugLog& log = Log();
  // Taken after Settle: the sink needs this lock for every line the running phone writes, and
  // would block if it were held here.
  std::lock_guard<std::mutex> lock(log.m);
  if (!log.capturing) return Fail(want, "no capture of the debug output");
  for (size_t i = log.checked; i < log.lines.size(); ++i) {
    if (log.lines[i].find(text) == std::string::npos) continue;
    // Moves past the match, so successive checks follow the order of the output. With lines A, B,
    // C, a check for B leaves checked at 2, and one for A then sees C alone and fails. A failed
    // check moves nothing, so its lines stay open to the next.
    log.checked = i + 1;
    return Pass(want);
  }
  // Not zero after the next line, so there is a last line to quote.
  size_t fresh = log.lines.size() - log.checked;
  if (fresh == 0) return Fail(want, "no trace line since the last check");
  return Fail(want, std::to_string(fresh) + " other line" + (fresh == 1 ? "" : "s") + ", the last " +
                        script::Quote(Cut(log.lines.back(), 80)));
}

Check ExpectPixel(int x, int y, COLORREF color) {
  Settle();
  char want[64];
  std::snprintf(want, sizeof want, "pixel %d %d 0x%06x", x, y, static_cast<unsigned>(color));
  bool inside = false;
  COLORREF got = 0;
  OnPhone([&] {
    // Tested before the pixel is read, as a point off the screen would index outside the pixel
    // memory.
    if (x >= 0 && y >= 0 && x < gdi::ScreenWidth() && y < gdi::ScreenHeight()) {
      inside = true;
      // B,G,R,X bytes in memory; COLORREF is 0x00BBGGRR.
      uint32_t bgrx = gdi::ScreenPixels()[static_cast<size_t>(y) * gdi::ScreenWidth() + x];
      // Swaps red and blue and drops the unused byte: 0x00112233 read from the screen becomes the
      // COLORREF 0x332211.
      got = ((bgrx & 0xFF) << 16) | (bgrx & 0xFF00) | ((bgrx >> 16) & 0xFF);
    }
  });
  if (!inside) return Fail(want, "a point off the screen");
  char gotText[16];
  std::snprintf(gotText, sizeof gotText, "0x%06x", static_cast<unsigned>(got));
  return got == color ? Pass(want) : Fail(want, gotText);
}

namespace {

// "x.png" -> "x.<tag>.png" beside it.
std::string Beside(const std::string& file, const char* tag) {
  size_t dot = file.find_last_of('.');
  size_t slash = file.find_last_of('/');
  // A dot counts as the start of an extension only behind the last slash. With the tag "diff",
  // "shots/home.png" gives "shots/home.diff.png", and "shots.v1/home" gives
  // "shots.v1/home.diff.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + "." + tag + ".png";
  return file.substr(0, dot) + "." + tag + file.substr(dot);
}

// The difference of two pictures: what stayed the same, faint; every
// pixel that differs, red. Pictures of other sizes compare where both have
// pixels; the rest is red.
std::vector<uint32_t> Difference(const std::vector<uint32_t>& actual, int w, int h,
                                 const std::vector<uint32_t>& expected, int ew, int eh) {
  // As large as the actual picture; parts of the expected one that reach beyond it are not drawn.
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = actual[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
      // The mask drops the unused top byte, which may differ without a visible difference. The
      // bounds come first, so a smaller expected picture is not read past its edge.
      bool same = x < ew && y < eh && (expected[static_cast<size_t>(y) * ew + x] & 0xFFFFFF) == a;
      if (!same) {
        out[static_cast<size_t>(y) * w + x] = 0xFF0000;  // B,G,R,X in memory: red
        continue;
      }
      uint32_t grey = (((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 3;
      // Squeezes the grey into 192 to 255: black becomes 192, white 192 + 63 = 255. The picture
      // stays recognisable but pale, and the red stands out.
      grey = 192 + grey / 4;
      out[static_cast<size_t>(y) * w + x] = (grey << 16) | (grey << 8) | grey;
    }
  return out;
}

}  // namespace

Check ExpectScreen(const std::string& file) {
  Settle();
  bool same = false;
  std::string detail;
  int w = 0, h = 0;
  std::vector<uint32_t> actual;
  OnPhone([&] {
    // Compared and copied in one phone-side call, so the picture saved below is the one that
    // failed and not a later screen.
    same = gdi::ComparePng(file, &detail);
    if (same) return;
    w = gdi::ScreenWidth();
    h = gdi::ScreenHeight();
    actual.assign(gdi::ScreenPixels(), gdi::ScreenPixels() + static_cast<size_t>(w) * h);
  });
  std::string want = "screen " + script::Quote(file);
  if (same) return Pass(want);
  if (detail.empty()) detail = "a different screen";
  // The actual picture and the difference beside the expected one, for the
  // person who looks into the failure.
  std::string actualFile = Beside(file, "actual"), diffFile = Beside(file, "diff"), why;
  // The actual picture is written even when the expected one cannot be loaded, which leaves a
  // candidate for a missing file. A difference that cannot be made is just not mentioned in the
  // message.
  if (gdi::SavePixelsPng(actualFile, w, h, actual.data(), &why)) {
    detail += "; actual: " + actualFile;
    int ew = 0, eh = 0;
    std::vector<uint32_t> expected;
    if (gdi::LoadPng(file, &ew, &eh, &expected, &why) &&
        gdi::SavePixelsPng(diffFile, w, h, Difference(actual, w, h, expected, ew, eh).data(), &why))
      detail += ", difference: " + diffFile;
  } else {
    detail += "; the actual picture could not be written (" + why + ")";
  }
  return Fail(want, detail);
}

Check ExpectTrayIcon(std::optional<WORD> resourceId) {
  std::string want = "tray-icon " + (resourceId ? std::to_string(*resourceId) : std::string("none"));
  Settle();
  std::vector<WORD> shown;
  OnPhone([&] {
    for (const auto& icon : shell::TrayIcons()) shown.push_back(icon.resourceId);
  });
  // With an ID, that icon must be among those shown and others do not matter; without one, the
  // tray must be empty.
  bool ok = resourceId ? std::find(shown.begin(), shown.end(), *resourceId) != shown.end() : shown.empty();
  if (ok) return Pass(want);
  std::string got;
  for (WORD id : shown) got += (got.empty() ? "" : " ") + std::to_string(id);
  return Fail(want, shown.empty() ? "none" : "icons " + got);
}

Check ExpectClipboard(const std::u16string& text) {
  std::string want = "clipboard " + Q(text);
  Settle();
  std::u16string got;
  OnPhone([&] { got = user::ClipboardText(); });
  // An exact comparison, case included, unlike that of window classes and titles.
  return got == text ? Pass(want) : Fail(want, Q(got));
}

Check ExpectText(const std::u16string& cls, const std::u16string& text) {
  Settle();
  std::string want = "text class=" + Utf8(cls) + " " + Q(text);
  Check c;
  OnPhone([&] {
    HWND top = FindWindowOf(cls, std::nullopt);
    if (!top) {
      c = Fail(want, "no window of that class");
      return;
    }
    // The first edit control in it, in the order its children were made.
    struct Search {
      HWND edit = NULL;
    } search;
    // The search ends at the first match, as returning FALSE stops the enumeration. The handle
    // comes back through param, since a lambda used as a plain callback cannot capture.
    EnumChildWindows(
        top,
        [](HWND child, LPARAM param) -> BOOL {
          // A longer class name is cut to 15 characters and so still cannot equal "EDIT".
          WCHAR cls[16] = {};
          GetClassNameW(child, cls, 16);
          if (Upper(cls) != u"EDIT") return TRUE;
          reinterpret_cast<Search*>(param)->edit = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.edit) {
      c = Fail(want, "no edit control in it");
      return;
    }
    // The edit control keeps its text as its window text too.
    std::vector<WCHAR> buf(static_cast<size_t>(GetWindowTextLengthW(search.edit)) + 1);
    // The buffer has one place more than the text length, for the ending null, up to which the
    // next line reads.
    GetWindowTextW(search.edit, buf.data(), static_cast<int>(buf.size()));
    std::u16string got(buf.data());
    c = got == text ? Pass(want) : Fail(want, Q(got));
  });
  return c;
}

// ---------------------------------------------------------------- dumps

std::string DumpWindows() { return Dump(user::DumpWindowsJson); }

std::string DumpReg() { return Dump(registry::DumpJson); }

std::string DumpProcesses() {
  return Dump([] {
    std::string out = "[";
    bool first = true;
    for (DWORD pid : kern::Processes()) {
      // The comma goes before each entry but the first, so none is left over at the end. Without
      // processes the result is "[]".
      out += first ? "\n" : ",\n";
      first = false;
      // The path and the command line go through Json because their backslashes and quotes would
      // break the output.
      out += "  {\"pid\": " + std::to_string(pid) + ", \"path\": " + Json(Utf8(kern::ProcessPath(pid))) +
             ", \"commandLine\": " + Json(Utf8(kern::ProcessCommandLine(pid))) +
             ", \"threads\": " + std::to_string(kern::ThreadsOf(pid).size()) +
             ", \"windows\": " + std::to_string(kern::ObjectCount(pid, kern::Kind::Window)) + "}";
    }
    if (!first) out += "\n";
    return out + "]";
  });
}

std::string DumpTray() { return Dump(shell::DumpTrayJson); }

// ---------------------------------------------------------------- programs

void RegisterTestProgram(const std::u16string& devicePath, kern::ProgramEntry entry) {
  RegisterExtraProgram(devicePath, {entry, {}, nullptr});
}

void RegisterWindowsProgram(const std::u16string& devicePath, std::vector<TestWindow> windows) {
  // Stored before the program is registered, so a start finds its windows. Registering the same
  // path again replaces the list; programs already running keep the windows they made.
  WindowPrograms()[devicePath] = std::move(windows);
  RegisterExtraProgram(devicePath, {WindowsProgramMain, {}, nullptr});
}

// ---------------------------------------------------------------- recording

void StartRecording() {
  // Held to the end, so no input slips in between the reset and the opening clock line.
  std::lock_guard<std::mutex> lock(RecordLock());
  Harness& h = HarnessState();
  h.recording = true;
  h.recorded.clear();
  // Both start equal, so the first time read is 0 and no reboot is seen.
  h.recordBaseUs = h.lastNowUs = static_cast<int64_t>(kern::NowUs());
  h.recordedMs = 0;
  SYSTEMTIME st;
  kern::WallClock(&st);
  char buf[64];
  std::snprintf(buf, sizeof buf, "clock %04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond);
  // Added directly and not through Record, which would take the lock a second time and block. The
  // line gives a replay the same wall clock to start from.
  h.recorded.push_back(buf);
}

bool Recording() {
  std::lock_guard<std::mutex> lock(RecordLock());
  return HarnessState().recording;
}

// The way in for code outside the harness; the time is taken at the moment of this call.
void RecordInput(const std::string& line) { Record(line); }

std::string RecordedScript() {
  // Inputs are recorded as the phone takes them: let it take what has been
  // handed over so far (no phone time passes).
  if (Booted() && kern::Running()) {
    // A virtual clock can be run until nothing is left to do now. Otherwise an empty function goes
    // through OnPhone, and once it returns the phone side has come round to it.
    if (kern::Mode() == kern::ClockMode::Virtual)
      kern::RunUntilIdle();
    else
      OnPhone([] {});
  }
  // Taken after the phone has caught up: the inputs it carries out there call Record, which needs
  // this lock.
  std::lock_guard<std::mutex> lock(RecordLock());
  Harness& h = HarnessState();
  std::string out = "# Recorded by halyard-phone: the session's input at its phone times.\n";
  for (const auto& line : h.recorded) out += line + "\n";
  // The time the session went on after its last input.
  if (h.recording) {
    // Added to the returned text and not to the recording: recordedMs stays, so the script can be
    // asked for repeatedly while the session goes on. With the last input at 1350 ms and the time
    // now 2000 ms, it ends in "wait 650".
    int64_t ms = RecordedTimeMs();
    if (ms > h.recordedMs) out += "wait " + std::to_string(ms - h.recordedMs) + "\n";
  }
  return out;
}

}  // namespace phone::harness
