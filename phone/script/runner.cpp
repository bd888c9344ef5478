/*
 * Carries out parsed phone commands through the harness and turns their outcomes into printed
 * lines, counts and a JUnit report. Script files and console lines both end in RunCommand, which
 * picks a handler from the table or a check from RunCheck, then adds any outcome to the RunResult
 * its caller holds. State commands leave a record only when they fail, while checks leave one
 * either way. The stop request is polled between commands, and the summary is printed once, after
 * the last of them. JUnitXml and ExitCode work later from the finished results alone.
 */
#include "phone/script/runner.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "phone/harness.h"
#include "phone/phone.h"

namespace phone::script {
namespace {

using harness::Check;
using harness::Fail;
using harness::Pass;

// Holds a reference, not a copy, so the RunOptions passed in must outlive the run. Handlers get
// their output stream and script folder through it.
struct Context {
  const RunOptions& options;
};

// A command's outcome: a check (counted, printed), a failed command (counted
// as a failed check), or nothing to report.
using Handler = std::function<std::optional<Check>(const Command&, Context&)>;

// An empty outcome makes RunCommand print and count nothing, so input commands such as press or
// wait never change the totals.
std::optional<Check> Done() { return std::nullopt; }
// A state command reports only when it could not be carried out.
std::optional<Check> Carried(Check c) {
  // Success is dropped here, so a script with one clock command that works and one check that
  // passes ends as "1 passed, 0 failed"; had the clock command failed, it would be "1 passed, 1
  // failed".
  if (c.ok) return std::nullopt;
  return c;
}

// Script text is held as UTF-16, while host paths, messages and file contents here are byte
// strings, so conversions go through this one short name.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// A host file a script names: a relative path is relative to the script's
// own folder (the current folder for commands typed at the console), and
// made whole so that messages name exactly what was read or written.
std::string HostFile(const Context& ctx, const std::u16string& path) {
  std::string file = U8(path);
  if (!file.empty() && file[0] == '/') return file;
  std::string dir = ctx.options.scriptDir;
  // With a script folder of "tests" and a current folder of "/home/u", the file "a.png" becomes
  // "/home/u/tests/a.png"; with "." or an empty folder it becomes "/home/u/a.png". If the current
  // folder cannot be read, "." stands in and the result stays relative.
  if (dir.empty() || dir[0] != '/') {
    char cwd[4096];
    std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    dir = dir.empty() || dir == "." ? here : here + "/" + dir;
  }
  return dir + "/" + file;
}

// States other than Visible and Hidden fall through to Absent, so a window state added to the
// language needs its own branch here or it would be checked as absent.
harness::WindowState WindowStateOf(State s) {
  return s == State::Visible ? harness::WindowState::Visible
         : s == State::Hidden ? harness::WindowState::Hidden
                              : harness::WindowState::Absent;
}

// Keeps a title that was not given apart from one given as empty text: the first yields no value,
// the second an empty string to compare with.
std::optional<std::u16string> TitleOf(const WindowSpec& w) {
  if (!w.hasTitle) return std::nullopt;
  return w.title;
}

// The checks `expect` and `wait-until` share.
Check RunCheck(const Command& c, Context& ctx);

// Every command the parser makes has a handler; a new one that was given
// none fails its script rather than pass unseen.
Check NoHandler(const Command& c) {
  return Fail(c.source, "the runner has no handler for this command");
}

// ---------------------------------------------------------------- commands
// Every command of the language with its handler.
const std::map<Op, Handler>& Handlers() {
  // Built once, on the first call, and shared by later runs, so handlers must keep no state of
  // their own and take what they need from the Command and Context. Plain checks are left out on
  // purpose: RunCommand sends them to RunCheck when the lookup here finds nothing.
  static const std::map<Op, Handler> handlers = {
      {Op::Press, [](const Command& c, Context&) { harness::Press(c.vk, c.ms); return Done(); }},
      {Op::Down, [](const Command& c, Context&) { harness::Down(c.vk); return Done(); }},
      {Op::Up, [](const Command& c, Context&) { harness::Up(c.vk); return Done(); }},
      {Op::Wait, [](const Command& c, Context&) { harness::Wait(c.ms); return Done(); }},
      {Op::Type, [](const Command& c, Context&) { harness::Type(c.text); return Done(); }},
      {Op::Inject, [](const Command& c, Context&) { harness::Inject(c.vk, c.inject); return Done(); }},
      {Op::WaitUntil,
       [](const Command& c, Context& ctx) -> std::optional<Check> {
         // The parser must have set c.check, as it is dereferenced without a test. The lambda
         // captures by reference, which holds because it is used only while this handler is still
         // running.
         Command inner = *c.check;
         Check r = harness::WaitUntil([&] { return RunCheck(inner, ctx); }, c.ms);
         // Returned as it is rather than through Carried, so a wait that succeeds counts as a
         // passed check. A failure keeps the message it came with, without the prefix.
         if (r.ok) r.message = "wait-until " + r.message;
         return r;
       }},
      {Op::Clock,
       [](const Command& c, Context&) { return Carried(harness::SetClock(c.time)); }},
      {Op::Launch,
       [](const Command& c, Context&) { return Carried(harness::Launch(c.path, c.text)); }},
      {Op::RegSet, [](const Command& c, Context&) { return Carried(harness::RegSet(c.reg)); }},
      {Op::RegDelete,
       [](const Command& c, Context&) {
         // A missing name is passed on as no value, which keeps "reg delete ROOT\KEY" distinct
         // from a delete that names one value under the key.
         std::optional<std::u16string> name;
         if (c.reg.hasName) name = c.reg.name;
         return Carried(harness::RegDelete(harness::RootKey(c.reg.root), c.reg.key, name));
       }},
      {Op::FileWrite,
       [](const Command& c, Context&) { return Carried(harness::FileWrite(c.path, U8(c.text))); }},
      {Op::FileMkdir, [](const Command& c, Context&) { return Carried(harness::FileMkdir(c.path)); }},
      {Op::FileAttrib,
       [](const Command& c, Context&) {
         return Carried(harness::FileAttrib(c.path, static_cast<DWORD>(c.number)));
       }},
      {Op::FileDelete, [](const Command& c, Context&) { return Carried(harness::FileDelete(c.path)); }},
      {Op::Call,
       [](const Command& c, Context&) { return Carried(harness::Call(c.word == "incoming")); }},
      {Op::Dump,
       [](const Command& c, Context& ctx) -> std::optional<Check> {
         // The last branch takes every word not matched above, so "tray" lands there. The JSON
         // goes to the same stream as the results but is not counted as a check.
         std::string json;
         if (c.word == "windows") json = harness::DumpWindows();
         else if (c.word == "reg") json = harness::DumpReg();
         else if (c.word == "processes") json = harness::DumpProcesses();
         else json = harness::DumpTray();
         std::fprintf(ctx.options.out, "%s\n", json.c_str());
         return Done();
       }},
      // The device's state.
      {Op::Battery,
       [](const Command& c, Context&) {
         // Left empty unless the script gave them, so the harness can tell "not mentioned" from a
         // given 0.
         std::optional<int> ac, temp;
         if (c.hasAc) ac = static_cast<int>(c.ac);
         if (c.hasTemp) temp = static_cast<int>(c.temp);
         return Carried(harness::SetBattery(static_cast<int>(c.number), ac, temp));
       }},
      {Op::Memory,
       [](const Command& c, Context&) {
         return Carried(harness::SetMemory(static_cast<DWORD>(c.number), static_cast<DWORD>(c.number2)));
       }},
      {Op::Volume,
       [](const Command& c, Context&) { return Carried(harness::SetVolume(static_cast<DWORD>(c.number))); }},
      {Op::SysColor,
       [](const Command& c, Context&) {
         // The script writes colours as 0xBBGGRR, which is already the byte order of a COLORREF,
         // so the number needs no swapping. The pixel check relies on the same thing.
         return Carried(harness::SetSysColor(static_cast<int>(c.number), static_cast<COLORREF>(c.number2)));
       }},
      {Op::Screenshot,
       [](const Command& c, Context& ctx) {
         std::string file = HostFile(ctx, c.path);
         Check r = harness::Screenshot(file);
         // Goes to stderr, apart from the result lines on options.out. Carried then drops the
         // success, so a screenshot adds nothing to the totals.
         if (r.ok) std::fprintf(stderr, "halyard-phone: the screen is in %s\n", file.c_str());
         return Carried(r);
       }},
      // The system alert: a program of its own shows the text (its command
      // line, verbatim) in a parentless "Dialog", in front.
      {Op::Alert,
       [](const Command& c, Context&) {
         return Carried(harness::Launch(u"\\Windows\\alert.exe", c.text));
       }},
  };
  return handlers;
}

// Serves both a check standing alone and the inner check of wait-until, which may evaluate it more
// than once, so cases here should only look at the phone and not change it.
Check RunCheck(const Command& c, Context& ctx) {
  switch (c.op) {
    case Op::ExpectForeground:
      return harness::ExpectForeground(c.window.className, TitleOf(c.window));
    case Op::ExpectWindow:
      return harness::ExpectWindow(c.window.className, TitleOf(c.window), WindowStateOf(c.state));
    case Op::ExpectReg:
      return harness::ExpectReg(c.reg);
    case Op::ExpectFile: {
      std::optional<uint64_t> size;
      if (c.hasSize) size = c.size;
      // Any state but Exists asks for the file to be absent. The size stays empty unless one was
      // written, so that a size of 0 can still be asked for.
      return harness::ExpectFile(c.path, c.state == State::Exists, size);
    }
    case Op::ExpectProcess:
      return harness::ExpectProcess(c.text, c.state == State::Running);
    case Op::ExpectVolume:
      return harness::ExpectVolume(static_cast<DWORD>(c.number));
    case Op::ExpectLocked:
      return harness::ExpectLocked(c.state == State::Yes);
    case Op::ExpectPixel:
      return harness::ExpectPixel(c.x, c.y, static_cast<COLORREF>(c.number));
    case Op::ExpectTrayIcon: {
      std::optional<WORD> id;
      // A negative number stands for "no particular icon" and leaves the id empty; 0 is a real id
      // and is passed on.
      if (c.number >= 0) id = static_cast<WORD>(c.number);
      return harness::ExpectTrayIcon(id);
    }
    case Op::ExpectClipboard:
      return harness::ExpectClipboard(c.text);
    case Op::ExpectText:
      return harness::ExpectText(c.window.className, c.text);
    case Op::ExpectScreen:
      return harness::ExpectScreen(HostFile(ctx, c.path));
    case Op::ExpectDebug:
      return harness::ExpectDebug(U8(c.text));
    default:
      // Reached when a command that is not handled above is run as a check, for instance inside
      // wait-until. Failing makes a forgotten case show up in the totals.
      return Fail(c.source, "a command that is no check");
  }
}

}  // namespace

namespace {

// Carries out one command and prints (and counts) its outcome.
void RunCommand(const Command& c, Context& ctx, RunResult* result) {
  const RunOptions& options = ctx.options;
  std::optional<Check> outcome;
  auto it = Handlers().find(c.op);
  // The table is tried first, so an op with a handler uses it whatever IsCheck says of it.
  if (it != Handlers().end()) {
    outcome = it->second(c, ctx);
  } else if (IsCheck(c.op)) {
    outcome = RunCheck(c, ctx);
  } else {
    outcome = NoHandler(c);
  }
  if (outcome) {
    // Each record goes with exactly one step of passed or failed, so the two add up to
    // checks.size(). The JUnit totals and the console's "done" line depend on that.
    result->checks.push_back({c.line, c.source, outcome->ok, outcome->message});
    if (outcome->ok) {
      std::fprintf(options.out, "ok: %s\n", outcome->message.c_str());
      ++result->passed;
    } else {
      std::fprintf(options.out, "FAIL line %d: %s\n", c.line, outcome->message.c_str());
      ++result->failed;
    }
  }
  // Flushed after each command so that a reader following a pipe or log sees progress while a
  // later command is still waiting.
  std::fflush(options.out);
}

// Takes the line of the command that was about to run. The record has no source text, since no
// command produced it, and counting it as failed makes ExitCode return 1 for a script cut short.
void Interrupted(int line, const RunOptions& options, RunResult* result) {
  std::string message = "expected the script to run to its end, got interrupted";
  std::fprintf(options.out, "FAIL line %d: %s\n", line, message.c_str());
  result->checks.push_back({line, "", false, message});
  ++result->failed;
}

void Summary(const RunResult& result, const RunOptions& options) {
  std::fprintf(options.out, "%d passed, %d failed\n", result.passed, result.failed);
  std::fflush(options.out);
}

}  // namespace

RunResult Run(const Script& script, const RunOptions& options) {
  RunResult result;
  Context ctx{options};
  for (const Command& c : script.commands) {
    // Looked at before each command only: a stop that arrives during the last command leaves the
    // run complete and adds no failure. A failed check does not end the loop, so the remaining
    // commands still run.
    if (StopRequested()) {
      Interrupted(c.line, options, &result);
      break;
    }
    RunCommand(c, ctx, &result);
  }
  Summary(result, options);
  return result;
}

// The text is a constant owned by the program and must not be freed. It is kept by hand, so a
// change to the command language has to be repeated here.
const char* ConsoleHelp() {
  return "Commands (one a line, as in a *.phone script):\n"
         "  press KEY [MS] | down KEY | up KEY | wait MS | type \"TEXT\"\n"
         "  inject VK down|up|tap | wait-until CHECK [timeout MS]\n"
         "  clock YYYY-MM-DD HH:MM:SS | battery PERCENT [ac=N] [temp=TENTHS]\n"
         "  memory TOTAL_KB AVAIL_KB | volume LEVEL | call incoming|end\n"
         "  launch \"PATH\" [\"ARGS\"] | alert \"TEXT\" | syscolor INDEX 0xBBGGRR\n"
         "  reg set ROOT\\KEY NAME dword N|sz \"TEXT\"|multi \"A\" ... | reg delete ROOT\\KEY [NAME]\n"
         "  file write|mkdir|attrib|delete \"\\PATH\" ...\n"
         "  expect foreground class=NAME [title=\"T\"] | expect window class=NAME visible|hidden|absent\n"
         "  expect reg ... | expect file \"\\PATH\" exists|absent [size=N] | expect tray-icon ID|none\n"
         "  expect text class=NAME \"TEXT\" | expect clipboard \"TEXT\" | expect debug \"TEXT\"\n"
         "  expect pixel X Y 0xBBGGRR | expect volume LEVEL | expect process \"NAME.exe\" running|absent\n"
         "  expect locked yes|no | expect screen \"FILE.png\"\n"
         "  screenshot \"FILE.png\" | dump windows|tray|reg|processes\n"
         "Keys: 0-9 STAR POUND UP DOWN LEFT RIGHT ACTION BACK LSOFT RSOFT TALK END HOME\n"
         "      VOLUP VOLDOWN POWER DELETE\n"
         "help: this list; quit (or the end of the input): the summary, and the phone stops.\n";
}

RunResult RunConsole(std::FILE* in, const RunOptions& options) {
  RunResult result;
  Context ctx{options};
  // The prompt appears only when both ends are terminals, which keeps "> " out of piped or
  // redirected output.
  bool prompt = ::isatty(::fileno(in)) && ::isatty(::fileno(options.out));
  // Unbuffered, so that waiting on the descriptor sees every line typed.
  std::setvbuf(in, nullptr, _IONBF, 0);
  int line = 0;
  std::string text;
  for (;;) {
    if (prompt) {
      std::fputs("> ", options.out);
      std::fflush(options.out);
    }
    // Wait for a line, looking at the stop request now and then (Ctrl+C,
    // the window closing).
    bool got = false, end = false;
    text.clear();
    while (!got && !end) {
      if (StopRequested()) {
        end = true;
        break;
      }
      // The wait is at most 200 ms, so a stop or power request is noticed soon even when nobody
      // types. A signal that breaks the wait (EINTR) just leads to another turn; other poll errors
      // end the input.
      struct pollfd p = {::fileno(in), POLLIN, 0};
      int ready = ::poll(&p, 1, 200);
      if (ready < 0 && errno != EINTR) end = true;
      if (ready <= 0) {
        // A reboot or power-off the phone asked for meanwhile (the Power
        // key in the window, a program's restart) is carried out here.
        ServicePowerRequests();
        continue;
      }
      char buf[4096];
      if (!std::fgets(buf, sizeof buf, in)) {
        end = true;
        break;
      }
      // A line longer than the buffer arrives in pieces of up to 4095 characters and is joined
      // here until its newline comes. A last line without a newline is accepted once the stream
      // reports its end.
      text += buf;
      got = !text.empty() && text.back() == '\n';
      if (!got && std::feof(in)) got = true;
    }
    // Ends the console when there is nothing left to run. Text already read when the end or a stop
    // came goes on to be carried out, and the test at the bottom of the loop then leaves.
    if (!got && text.empty()) break;
    // Blank lines, help and lines that do not parse are counted too, so the numbers in messages
    // match what was typed.
    ++line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trims a copy just for spotting the console's own words, so "  quit  " works. A line of
    // blanks gives substr the full length, which is valid and yields an empty word.
    std::string word = text.substr(text.find_first_not_of(" \t") == std::string::npos ? text.size()
                                                                                      : text.find_first_not_of(" \t"));
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    if (word == "help" || word == "?") {
      std::fputs(ConsoleHelp(), options.out);
      std::fflush(options.out);
      continue;
    }
    if (word == "quit" || word == "exit") break;
    // A fresh script for each line, so earlier commands are not run again. A line that does not
    // parse prints an error but adds no failure to the result.
    Script one;
    ParseError pe;
    if (!Parse(text, &one, &pe)) {
      std::fprintf(options.out, "error line %d: %s (type help)\n", line, pe.reason.c_str());
      std::fflush(options.out);
      continue;
    }
    for (Command& c : one.commands) {
      // Each line is parsed by itself, so the console's own count replaces the parser's number
      // before anything is printed or recorded.
      c.line = line;
      // RunCommand returns nothing, so the size tells whether it reported: 4 before and 4 after
      // means a silent success, which gets a "done" line, while 5 means ok or FAIL was already
      // printed. Dump is left out because its output is answer enough.
      size_t before = result.checks.size();
      RunCommand(c, ctx, &result);
      // A person at the console sees that a command was carried out.
      if (result.checks.size() == before && c.op != Op::Dump) {
        std::fprintf(options.out, "done: %s\n", c.source.c_str());
        std::fflush(options.out);
      }
    }
    if (end) break;
  }
  Summary(result, options);
  return result;
}

namespace {

// Makes one pass over the bytes, so an ampersand it adds is not escaped again: "a<b" becomes
// "a&lt;b". The loop variable is unsigned because UTF-8 bytes from 0x80 up would otherwise count
// as negative where char is signed, and be replaced by "?".
std::string Xml(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 takes no control characters but tab and line breaks.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += "?";
        else
          out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::string JUnitXml(const std::vector<SuiteResult>& suites) {
  int tests = 0, failures = 0, errors = 0;
  double seconds = 0;
  for (const auto& s : suites) {
    // The root element carries totals, so they are summed before any suite is written. A script
    // that could not be run adds one test of its own: 3 checks with 1 failed in one suite and an
    // unreadable script in another give 4 tests, 1 failure and 1 error.
    tests += static_cast<int>(s.result.checks.size()) + (s.error.empty() ? 0 : 1);
    failures += s.result.failed;
    errors += s.error.empty() ? 0 : 1;
    seconds += s.seconds;
  }
  char buf[64];
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::snprintf(buf, sizeof buf, "%.3f", seconds);
  out += "<testsuites name=\"halyard-phone\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" time=\"" + buf + "\">\n";
  for (const auto& s : suites) {
    std::snprintf(buf, sizeof buf, "%.3f", s.seconds);
    int n = static_cast<int>(s.result.checks.size()) + (s.error.empty() ? 0 : 1);
    out += "  <testsuite name=\"" + Xml(s.name) + "\" tests=\"" + std::to_string(n) + "\" failures=\"" +
           std::to_string(s.result.failed) + "\" errors=\"" + (s.error.empty() ? "0" : "1") + "\" time=\"" +
           buf + "\">\n";
    // Must be written whenever the error is set, because the counts above already include this
    // case.
    if (!s.error.empty())
      out += "    <testcase name=\"read the script\" classname=\"" + Xml(s.name) + "\">\n      <error message=\"" +
             Xml(s.error) + "\"/>\n    </testcase>\n";
    for (const auto& c : s.result.checks) {
      // The line number keeps two uses of the same command apart in a report. For an interrupted
      // script the source is empty, leaving just the number.
      std::string name = "line " + std::to_string(c.line) + ": " + c.source;
      out += "    <testcase name=\"" + Xml(name) + "\" classname=\"" + Xml(s.name) + "\"";
      if (c.ok) {
        out += "/>\n";
      } else {
        out += ">\n      <failure message=\"" + Xml(c.message) + "\">" + Xml("FAIL line " + std::to_string(c.line) +
               ": " + c.message) + "</failure>\n    </testcase>\n";
      }
    }
    out += "  </testsuite>\n";
  }
  return out + "</testsuites>\n";
}

// A run with no checks at all gives 0, since only failures are looked at.
int ExitCode(const RunResult& result) { return result.failed ? 1 : 0; }

bool LoadFile(const std::string& file, Script* out, std::string* error) {
  // A folder opens as a stream of nothing on some systems: it is no script.
  struct stat st;
  // When stat itself fails, the code goes on to the open below, which then reports the file as
  // unreadable.
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = file + ": cannot read the script (it is a folder)";
    return false;
  }
  // Binary mode hands the parser the bytes as stored, line endings included.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file + ": cannot read the script";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = file + ": cannot read the script";
    return false;
  }
  ParseError pe;
  // The parser's line number goes into the message, as in "a.phone:12: reason". *error is written
  // only on the failing paths, so callers should read it only after false.
  if (!Parse(text.str(), out, &pe)) {
    *error = file + ":" + std::to_string(pe.line) + ": " + pe.reason;
    return false;
  }
  return true;
}

}  // namespace phone::script
