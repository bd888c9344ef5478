#include "phone/script/runner.h"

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

struct Context {
  const RunOptions& options;
};

// A command's outcome: a check (counted, printed), a failed command (counted
// as a failed check), or nothing to report.
using Handler = std::function<std::optional<Check>(const Command&, Context&)>;

std::optional<Check> Done() { return std::nullopt; }
// A state command reports only when it could not be carried out.
std::optional<Check> Carried(Check c) {
  if (c.ok) return std::nullopt;
  return c;
}

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

harness::WindowState WindowStateOf(State s) {
  return s == State::Visible ? harness::WindowState::Visible
         : s == State::Hidden ? harness::WindowState::Hidden
                              : harness::WindowState::Absent;
}

std::optional<std::u16string> TitleOf(const WindowSpec& w) {
  if (!w.hasTitle) return std::nullopt;
  return w.title;
}

// The checks `expect` and `wait-until` share.
Check RunCheck(const Command& c, Context& ctx);

Check NotAvailable(const Command& c) {
  return Fail(c.source, "not available (this part of the phone is not built yet)");
}

// ---------------------------------------------------------------- commands
// Every command of the language with its handler.
const std::map<Op, Handler>& Handlers() {
  static const std::map<Op, Handler> handlers = {
      {Op::Press, [](const Command& c, Context&) { harness::Press(c.vk, c.ms); return Done(); }},
      {Op::Down, [](const Command& c, Context&) { harness::Down(c.vk); return Done(); }},
      {Op::Up, [](const Command& c, Context&) { harness::Up(c.vk); return Done(); }},
      {Op::Wait, [](const Command& c, Context&) { harness::Wait(c.ms); return Done(); }},
      {Op::Type, [](const Command& c, Context&) { harness::Type(c.text); return Done(); }},
      {Op::Inject, [](const Command& c, Context&) { harness::Inject(c.vk, c.inject); return Done(); }},
      {Op::WaitUntil,
       [](const Command& c, Context& ctx) -> std::optional<Check> {
         Command inner = *c.check;
         Check r = harness::WaitUntil([&] { return RunCheck(inner, ctx); }, c.ms);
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
         return Carried(harness::SetSysColor(static_cast<int>(c.number), static_cast<COLORREF>(c.number2)));
       }},
      {Op::Screenshot,
       [](const Command& c, Context&) { return Carried(harness::Screenshot(U8(c.path))); }},
      // The system alert: a program of its own shows the text (its command
      // line, verbatim) in a parentless "Dialog", in front.
      {Op::Alert,
       [](const Command& c, Context&) {
         return Carried(harness::Launch(u"\\Windows\\alert.exe", c.text));
       }},
  };
  return handlers;
}

// ---------------------------------------------------------------- later parts
// Commands whose part of the phone is not built yet: they parse, and report
// "not available" as a failed check until the part fills in its handler
// here (or moves it to the table above).
const std::map<Op, Handler>& LaterHandlers() {
  static const std::map<Op, Handler> later = {};
  return later;
}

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
      if (c.number >= 0) id = static_cast<WORD>(c.number);
      return harness::ExpectTrayIcon(id);
    }
    case Op::ExpectClipboard:
      return harness::ExpectClipboard(c.text);
    case Op::ExpectText:
      return harness::ExpectText(c.window.className, c.text);
    case Op::ExpectScreen: {
      // A picture is found beside the script.
      std::string file = U8(c.path);
      if (!file.empty() && file[0] != '/' && !ctx.options.scriptDir.empty())
        file = ctx.options.scriptDir + "/" + file;
      return harness::ExpectScreen(file);
    }
    default: {
      auto it = LaterHandlers().find(c.op);
      if (it != LaterHandlers().end()) {
        auto r = it->second(c, ctx);
        return r ? *r : NotAvailable(c);
      }
      return Fail(c.source, "a command that is no check");
    }
  }
}

}  // namespace

RunResult Run(const Script& script, const RunOptions& options) {
  RunResult result;
  Context ctx{options};
  for (const Command& c : script.commands) {
    if (StopRequested()) {
      std::fprintf(options.out, "FAIL line %d: expected the script to run to its end, got interrupted\n", c.line);
      ++result.failed;
      break;
    }
    std::optional<Check> outcome;
    auto it = Handlers().find(c.op);
    if (it != Handlers().end()) {
      outcome = it->second(c, ctx);
    } else if (IsCheck(c.op)) {
      outcome = RunCheck(c, ctx);
    } else {
      auto later = LaterHandlers().find(c.op);
      outcome = later != LaterHandlers().end() ? later->second(c, ctx) : NotAvailable(c);
    }
    if (outcome) {
      if (outcome->ok) {
        std::fprintf(options.out, "ok: %s\n", outcome->message.c_str());
        ++result.passed;
      } else {
        std::fprintf(options.out, "FAIL line %d: %s\n", c.line, outcome->message.c_str());
        ++result.failed;
      }
    }
    std::fflush(options.out);
  }
  std::fprintf(options.out, "%d passed, %d failed\n", result.passed, result.failed);
  std::fflush(options.out);
  return result;
}

int ExitCode(const RunResult& result) { return result.failed ? 1 : 0; }

bool LoadFile(const std::string& file, Script* out, std::string* error) {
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
  if (!Parse(text.str(), out, &pe)) {
    *error = file + ":" + std::to_string(pe.line) + ": " + pe.reason;
    return false;
  }
  return true;
}

}  // namespace phone::script
