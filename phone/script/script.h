// The phone's automation language (*.phone): one command per line, `#`
// comments, double-quoted strings in which \" is a quote and \\ a backslash
// while every other backslash stands for itself, so device paths are
// written as they are ("\Windows\notes.exe").
//
// The parser is pure (no platform, no phone) so that the fuzz target and the
// unit tests can feed it anything. A script is parsed whole before any of it
// runs: a syntax error anywhere stops the run before the phone is touched.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phone::script {

enum class Op {
  // input and time
  Press,      // key, ms
  Down,       // key
  Up,         // key
  Wait,       // ms
  WaitUntil,  // check, ms (time-out)
  Type,       // text
  Inject,     // key (any VK 1-254), inject
  // phone state
  Clock,      // time
  Battery,    // number (percent), ac, temp
  Memory,     // number (total KB), number2 (available KB)
  Volume,     // number (0-65535)
  Call,       // word: "incoming" | "end"
  Launch,     // path, text (arguments), hasText
  Alert,      // text
  RegSet,     // reg
  RegDelete,  // reg (name optional)
  FileWrite,  // path, text
  FileMkdir,  // path
  FileAttrib, // path, number
  FileDelete, // path
  SysColor,   // number (index), number2 (colour)
  // checks
  ExpectForeground,  // window
  ExpectWindow,      // window, state
  ExpectReg,         // reg
  ExpectFile,        // path, state, size
  ExpectProcess,     // text (name), state
  ExpectTrayIcon,    // number (id) or state None
  ExpectText,        // window (class), text
  ExpectClipboard,   // text
  ExpectDebug,       // text: a trace line holding it since the previous check
  ExpectPixel,       // x, y, number (colour)
  ExpectVolume,      // number
  ExpectLocked,      // state Yes | No
  ExpectScreen,      // path (a host file)
  // output
  Screenshot,  // path (a host file)
  Dump,        // word: "windows" | "tray" | "reg" | "processes"
};

// The state a check expects (or, for `inject`, what happens to the key).
enum class State { None, Visible, Hidden, Absent, Exists, Running, Yes, No };
enum class InjectAction { Down, Up, Tap };

enum class RegRoot { LocalMachine, CurrentUser };
enum class RegKind { None, Dword, String, Multi, Absent };

struct RegSpec {
  RegRoot root = RegRoot::CurrentUser;
  std::u16string key;   // below the root, without a leading backslash
  bool hasName = false; // `reg delete ROOT\KEY` deletes the whole key
  std::u16string name;  // empty: the key's default value
  RegKind kind = RegKind::None;
  uint32_t dword = 0;
  std::u16string text;
  std::vector<std::u16string> multi;
};

struct WindowSpec {
  std::u16string className;
  bool hasTitle = false;
  std::u16string title;
};

struct ClockTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct Command {
  Op op = Op::Wait;
  int line = 0;          // 1-based line of the script
  std::string source;    // the command as written (without comment), for messages
  uint8_t vk = 0;        // Press, Down, Up, Inject
  uint32_t ms = 0;       // Press, Wait, WaitUntil
  InjectAction inject = InjectAction::Tap;
  State state = State::None;
  std::u16string path;   // device path, or a host file (screenshot, expect screen)
  std::u16string text;
  bool hasText = false;  // Launch: arguments given
  std::string word;      // Call, Dump
  int64_t number = 0;
  int64_t number2 = 0;
  bool hasAc = false;    // Battery
  int64_t ac = 0;
  bool hasTemp = false;
  int64_t temp = 0;
  bool hasSize = false;  // ExpectFile
  uint64_t size = 0;
  int x = 0, y = 0;      // ExpectPixel
  ClockTime time;
  RegSpec reg;
  WindowSpec window;
  std::shared_ptr<Command> check;  // WaitUntil: the check it waits for
};

struct Script {
  std::vector<Command> commands;
};

struct ParseError {
  int line = 0;
  std::string reason;
};

// Parses a whole script. On failure returns false with the first error.
bool Parse(std::string_view text, Script* out, ParseError* error);

// Key names of the language (0-9, STAR, ..., POWER; without regard to case)
// and their virtual-key codes; and the reverse, for recordings.
std::optional<uint8_t> KeyByName(std::string_view name);
const char* KeyName(uint8_t vk);  // null when vk is no phone key
// A VK_ name (VK_F1, VK_TSOFT1, VK_LWIN, ...) or a number 1-254.
std::optional<uint8_t> VirtualKey(std::string_view text);

// A whole unsigned number of at most max: decimal, or hexadecimal with 0x
// (or without it when hexDefault). The parser's numbers and the numeric
// virtual keys read the same way.
bool ParseUnsigned(std::string_view text, uint64_t max, uint64_t* out, bool hexDefault = false);

// True for a check (its result counts in the summary).
bool IsCheck(Op op);

// Quotes a string for a script line: \ before " and before a \ that would
// otherwise be read as an escape.
std::string Quote(std::string_view utf8);

// UTF-8 <-> UTF-16 for script text (strict: malformed UTF-8 fails).
bool Utf8ToUtf16(std::string_view in, std::u16string* out);
std::string Utf16ToUtf8(std::u16string_view in);

}  // namespace phone::script
