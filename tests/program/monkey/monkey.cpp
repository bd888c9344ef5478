// halyard-monkey: seeded random use of the whole phone with Halyard resident,
// on the virtual clock. Presses of every phone key (short and long) with
// random waits, incoming calls, alerts, battery changes and program starts.
// Afterwards it checks what a user relies on: no crash or hang, Halyard
// resident and answering Home, its window and GDI counts back at their
// resting values, the registry file readable, no device file lost or torn.
//
//   halyard-monkey --seed N [--minutes M] [--profile qvga|sp176] [--verbose]
//
// The same seed gives the same run (the phone is deterministic on the virtual
// clock), so a failing seed printed here replays exactly.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/kernel.h"
#include "phone/harness.h"
#include "phone/phone.h"
#include "registry/regfile.h"
#include "registry/tree.h"
#include "user/user.h"

namespace {

namespace h = phone::harness;
namespace fs = std::filesystem;

const char16_t kHalyard[] = u"\\Program Files\\Halyard\\halyard.exe";

struct PhoneKey {
  const char* name;
  uint8_t vk;
  int weight;  // how often a user presses it, roughly
};
// Every key of the phone but Power (its off/on cycle is a reboot, which the
// monkey exercises through Halyard's own power menu anyway).
const PhoneKey kKeys[] = {
    {"0", 0x30, 3},      {"1", 0x31, 3},      {"2", 0x32, 3},     {"3", 0x33, 3},
    {"4", 0x34, 3},      {"5", 0x35, 3},      {"6", 0x36, 3},     {"7", 0x37, 3},
    {"8", 0x38, 3},      {"9", 0x39, 3},      {"STAR", 0x77, 2},  {"POUND", 0x78, 2},
    {"UP", 0x26, 6},     {"DOWN", 0x28, 6},   {"LEFT", 0x25, 5},  {"RIGHT", 0x27, 5},
    {"ACTION", 0x0D, 6}, {"BACK", 0x1B, 6},   {"LSOFT", 0x70, 6}, {"RSOFT", 0x71, 6},
    {"TALK", 0x72, 2},   {"END", 0x73, 5},    {"HOME", 0x5B, 8},  {"VOLUP", 0x75, 2},
    {"VOLDOWN", 0x76, 2},
};

const char16_t* const kPrograms[] = {
    u"\\Windows\\notes.exe",   u"\\Windows\\calc.exe",     u"\\Windows\\calendar.exe",
    u"\\Windows\\tmail.exe",   u"\\Windows\\solitaire.exe", u"\\Windows\\poutlook.exe",
    u"\\Windows\\iexplore.exe", u"\\Windows\\stubborn.exe", u"\\Windows\\dialogs.exe",
    u"\\Windows\\fexplore.exe", u"\\Windows\\ctlpnl.exe",
};

struct Options {
  uint64_t seed = 1;
  double minutes = 5;
  std::string profile = "qvga";
  bool verbose = false;
  bool traceFiles = false;  // name the first step after which a file changed
  int barOpenings = 0;
  std::string record;  // writes the run's input as a script that replays it      // instead of a run: the host cost of that many bar openings
};

// The host's time per opening of the bar, in blocks of 100 openings: the
// cost must not grow with the openings before it (each one starts threads
// that end again).
int MeasureBarOpenings(const Options& o) {
  h::BootOptions boot;
  boot.moduleFile = h::BuiltModule();
  boot.profile = o.profile;
  std::string error;
  if (boot.moduleFile.empty() || !h::Boot(boot, &error)) {
    std::printf("bar openings: boot failed: %s\n", error.c_str());
    return 1;
  }
  h::Wait(1500);
  std::vector<double> perOpening;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 1; i <= o.barOpenings; ++i) {
    h::Press(0x5B, 60);  // Home: the bar slides in
    h::Wait(400);
    h::Press(0x1B, 60);  // Back closes it
    h::Wait(200);
    if (i % 100 == 0) {
      auto t1 = std::chrono::steady_clock::now();
      perOpening.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 100);
      t0 = t1;
    }
  }
  h::Shutdown();
  std::printf("bar openings: host time per opening, by blocks of 100:");
  for (double us : perOpening) std::printf(" %.0f", us);
  std::printf(" us\n");
  if (perOpening.size() >= 2)
    std::printf("bar openings: last block / first block = %.2f\n", perOpening.back() / perOpening.front());
  return 0;
}

std::map<kern::Kind, int> Counts(DWORD pid) {
  std::map<kern::Kind, int> counts;
  for (kern::Kind k : {kern::Kind::Window, kern::Kind::DC, kern::Kind::Bitmap, kern::Kind::Brush,
                       kern::Kind::Pen, kern::Kind::Font, kern::Kind::Icon, kern::Kind::Menu,
                       kern::Kind::Region, kern::Kind::RegKey, kern::Kind::File,
                       kern::Kind::Find})
    counts[k] = kern::ObjectCount(pid, k);
  return counts;
}

std::string DescribeCounts(const std::map<kern::Kind, int>& c) {
  std::string out;
  for (auto& [k, n] : c) {
    if (!out.empty()) out += ' ';
    out += kern::KindName(k) + std::string("=") + std::to_string(n);
  }
  return out;
}

// The device's files as the host sees them: path -> content.
std::map<std::string, std::string> Snapshot(const std::string& deviceDir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  fs::path root = fs::path(deviceDir) / "files";
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[fs::relative(it->path(), root, ec).string()] = s.str();
  }
  return files;
}

class Monkey {
 public:
  Monkey(const Options& o, std::atomic<uint64_t>* beat) : o_(o), rng_(o.seed), beat_(beat) {}

  int Run() {
    kern::SetDebugSink([this](const std::string& line) {
      if (o_.verbose) std::fprintf(stderr, "  debug: %s", line.c_str());
      if (line.find("Reboot") != std::string::npos || line.find("reboot") != std::string::npos ||
          line.find("power off") != std::string::npos || line.find("Power off") != std::string::npos)
        powerEvents_++;
    });
    h::BootOptions boot;
    boot.moduleFile = h::BuiltModule();
    boot.profile = o_.profile;
    std::string error;
    if (boot.moduleFile.empty() || !h::Boot(boot, &error)) return Fail("boot failed: " + error);
    original_ = Snapshot(h::DeviceDir());
    if (!o_.record.empty()) h::StartRecording();
    if (!Rebaseline()) return Fail("Halyard is not resident after boot");

    const uint64_t endMs = static_cast<uint64_t>(o_.minutes * 60000);
    while (PhoneMs() < endMs) {
      Step();
      if (o_.traceFiles) {
        auto now = Snapshot(h::DeviceDir());
        for (auto& [path, content] : original_) {
          auto it = now.find(path);
          if (it == now.end() || it->second != content) {
            std::fprintf(stderr, "file %s changed at step %d (%.3f s)\n", path.c_str(), steps_,
                         PhoneMs() / 1000.0);
            return Fail("traced");
          }
        }
      }
      if (!CheckAlive()) return Fail("Halyard is gone and does not come back");
    }
    if (!CloseEverything())
      return Fail("the phone did not come back to rest; Halyard's windows: " + HalyardWindows());
    if (!AnswersHome())
      return Fail("Halyard does not answer Home; in front: " +
                  h::ExpectForeground(u"DesktopExplorerWindow").message + "; Halyard's windows: " +
                  HalyardWindows());
    if (!CloseEverything()) return Fail("the bar did not close");
    auto now = Counts(pid_);
    if (now != rest_)
      return Fail("Halyard's objects are not back at rest: " + DescribeCounts(now) +
                  " (at rest: " + DescribeCounts(rest_) + ")");
    if (std::string why; !RegistryReadable(&why)) return Fail(why);
    if (std::string why; !FilesWhole(&why)) return Fail(why);
    h::Shutdown();
    std::printf("monkey: seed %" PRIu64 " passed: %.1f minutes of phone time, %d steps, %d restarts of Halyard\n",
                o_.seed, PhoneMs() / 60000.0, steps_, restarts_);
    return 0;
  }

 private:
  uint64_t PhoneMs() const { return elapsedBeforeMs_ + kern::NowUs() / 1000; }

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }

  const PhoneKey& PickKey() {
    int total = 0;
    for (const auto& k : kKeys) total += k.weight;
    int r = Pick(total);
    for (const auto& k : kKeys) {
      if (r < k.weight) return k;
      r -= k.weight;
    }
    return kKeys[0];
  }

  void Log(const std::string& what) {
    if (o_.verbose) std::fprintf(stderr, "[%8.3f s] %s\n", PhoneMs() / 1000.0, what.c_str());
  }

  void Step() {
    ++steps_;
    ++*beat_;
    int r = Pick(1000);
    uint64_t bootUs = kern::NowUs();
    if (r < 820) {
      const PhoneKey& k = PickKey();
      // Mostly taps; some long presses (past the long-press thresholds).
      uint32_t ms = Pick(10) == 0 ? 600 + Pick(1800) : 40 + Pick(120);
      Log(std::string("press ") + k.name + " " + std::to_string(ms));
      h::Press(k.vk, ms);
    } else if (r < 900) {
      uint32_t ms = Pick(4) == 0 ? 2000 + Pick(12000) : Pick(1500);
      Log("wait " + std::to_string(ms));
      h::Wait(ms);
    } else if (r < 930) {
      const char16_t* p = kPrograms[Pick(static_cast<int>(std::size(kPrograms)))];
      Log("launch " + h::Utf8(p));
      h::Launch(p, Pick(3) == 0 ? u"-dialog" : u"");
    } else if (r < 950) {
      Log("call incoming");
      h::Call(true);
      h::Wait(500 + Pick(4000));
      if (Pick(2)) {
        Log("call end");
        h::Call(false);
      }
    } else if (r < 965) {
      Log("alert");
      h::Launch(u"\\Windows\\alert.exe", u"Monkey alert");
    } else if (r < 990) {
      int percent = Pick(102);
      Log("battery " + std::to_string(percent));
      h::SetBattery(percent == 101 ? 255 : percent, Pick(3), 150 + Pick(300));
    } else {
      Log("memory");
      h::SetMemory(32768, 512 + Pick(20000));
    }
    // A reboot restarts the phone clock; keep counting phone time on.
    if (kern::NowUs() < bootUs) elapsedBeforeMs_ += bootUs / 1000;
  }

  bool Rebaseline() {
    h::Wait(1500);
    h::Settle();
    pid_ = phone::FindProcess(kHalyard);
    if (!pid_) return false;
    if (!CloseEverything()) return false;
    rest_ = Counts(pid_);
    return true;
  }

  // Halyard may end because the user asked it to (its power menu's
  // "Terminate HYD") or with the phone (restart, shutdown): then the user
  // starts it again, as the monkey does.
  bool CheckAlive() {
    DWORD pid = phone::FindProcess(kHalyard);
    if (pid == pid_ && pid && !phone::PoweredOff()) return true;
    ++restarts_;
    Log("Halyard ended; starting it again");
    if (phone::PoweredOff()) {
      h::Press(0xDF, 100);  // Power: a phone that was switched off boots
      h::Wait(3000);
      pid = phone::FindProcess(kHalyard);
    }
    if (!pid) {
      h::Launch(kHalyard);
      h::Wait(500);
    }
    return Rebaseline();
  }

  // Back, a long End (the phone brings the home screen forward), alerts
  // answered, and waits, until Halyard shows nothing and the home screen
  // is in front (boxes time out, the bar closes after its ten seconds).
  bool AtRest() {
    // The main window is the bar: hidden at rest, and Halyard's only window.
    return kern::ObjectCount(pid_, kern::Kind::Window) <= 1 &&
           h::ExpectWindow(u"QELVO_HALYARD", std::nullopt, h::WindowState::Hidden).ok &&
           h::ExpectForeground(u"DesktopExplorerWindow").ok;
  }
  bool CloseEverything() {
    int listener = -1;
    if (o_.verbose)
      listener = user::AddHotkeyListener([](HWND hwnd, int id, UINT mods, UINT vk) {
        std::fprintf(stderr, "  hotkey %p id %d mods %x vk %x\n", (void*)hwnd, id, mods, vk);
      });
    struct Remove {
      int id;
      ~Remove() { if (id >= 0) user::RemoveHotkeyListener(id); }
    } remove{listener};
    for (int round = 0; round < 16; ++round) {
      ++*beat_;
      h::Settle();
      if (AtRest()) return true;
      if (o_.verbose) {
        auto flag = [&](const char* name) {
          int* p = static_cast<int*>(kern::ProcessSymbol(pid_, name));
          return p ? *p : -1;
        };
        std::fprintf(stderr, "  closing, round %d: %s; windows %d, KeyModeActive %d, TextMode %d, SelectionActive %d\n",
                     round, h::ExpectForeground(u"DesktopExplorerWindow").message.c_str(), kern::ObjectCount(pid_, kern::Kind::Window), flag("KeyModeActive"),
                     flag("TextMode"), flag("SelectionActive"));
        SHORT shift = 0, ctrl = 0, alt = 0;
        phone::OnPhone([&] {
          shift = GetAsyncKeyState(VK_SHIFT);
          ctrl = GetAsyncKeyState(VK_CONTROL);
          alt = GetAsyncKeyState(VK_RWIN) | (GetAsyncKeyState(VK_LWIN) << 1);
        });
        for (auto& hk : user::HotkeysFor(0x73))
          std::fprintf(stderr, "  End held by %p (thread %lu) id %d mods %x\n", (void*)hk.hwnd,
                       (unsigned long)hk.tid, hk.id, hk.modifiers);
        std::fprintf(stderr, "  locked %d\n", user::KeypadLocked());
        std::fprintf(stderr, "  shift %x ctrl %x win %x grabbed %d\n", shift & 0xFFFF, ctrl & 0xFFFF, alt & 0xFFFF, flag("KeysGrabbed"));
      }
      h::Call(false);  // a call that is still ringing ends
      h::Wait(200);
      HWND waiting = VisibleHalyardWindowBehind();
      if (waiting) {
        // A box or dialog of Halyard's that lost the front (a capture's save
        // dialog, say): the user comes back to it, as through the task
        // manager, and cancels it.
        phone::OnPhone([waiting] { SetForegroundWindow(waiting); });
        h::Wait(300);
        h::Press(0x1B, 60);
      } else if (h::ExpectForeground(u"Dialog").ok) {
        h::Press(0x0D, 60);  // an alert closes on action
      } else if (h::ExpectLocked(true).ok) {
        h::Wait(2500);  // the keyboard is off while a lock settles
        h::Press(0x70, 60);  // Unlock, then star
        h::Press(0x77, 60);
      } else if (round % 2 == 0) {
        h::Press(0x1B, 60);  // Back
      } else {
        h::Press(0x73, 1500);  // a long End goes to the phone
      }
      h::Wait(round < 8 ? 2000 : 12000);
    }
    h::Settle();
    return AtRest();
  }

  // A visible window of Halyard's other than the bar that is not in front.
  HWND VisibleHalyardWindowBehind() {
    std::string mine = HalyardWindows();
    for (size_t at = mine.find('{'); at != std::string::npos; at = mine.find('{', at + 1)) {
      size_t end = mine.find('}', at);
      std::string entry = mine.substr(at, end - at + 1);
      if (entry.find("\"visible\":true") == std::string::npos) continue;
      if (entry.find("\"foreground\":true") != std::string::npos) continue;
      if (entry.find("\"class\":\"Dialog\"") == std::string::npos &&
          entry.find("\"owner\":null") == std::string::npos)
        continue;
      size_t h = entry.find("\"hwnd\":\"");
      if (h == std::string::npos) continue;
      return reinterpret_cast<HWND>(std::strtoull(entry.c_str() + h + 8, nullptr, 16));
    }
    return nullptr;
  }

  // Halyard's entries of the window dump.
  std::string HalyardWindows() {
    std::string all = h::DumpWindows(), out;
    std::string mark = "\"process\":" + std::to_string(pid_) + ",";
    for (size_t at = all.find('{'); at != std::string::npos; at = all.find('{', at + 1)) {
      size_t end = all.find('}', at);
      if (end == std::string::npos) break;
      std::string entry = all.substr(at, end - at + 1);
      if (entry.find(mark) != std::string::npos) out += entry;
    }
    return out;
  }

  bool AnswersHome() {
    // A key pressed within a poll of the release of the one before is lost
    // (the program discards the hotkeys queued while it waited for that
    // release): a moment's pause first, as a person makes.
    h::Wait(1000);
    if (o_.verbose) {
      for (auto& hk : user::HotkeysFor(0x5B))
        std::fprintf(stderr, "  Home held by %p id %d mods %x\n", (void*)hk.hwnd, hk.id, hk.modifiers);
      std::fprintf(stderr, "  Halyard's main thread priority %d, threads %d\n",
                   kern::ThreadPriority(kern::ProcessMainThread(pid_)),
                   kern::ObjectCount(pid_, kern::Kind::Thread));
    }
    int seen = -1;
    if (o_.verbose)
      seen = user::AddHotkeyListener([](HWND hwnd, int id, UINT mods, UINT vk) {
        std::fprintf(stderr, "  hotkey %p id %d mods %x vk %x\n", (void*)hwnd, id, mods, vk);
      });
    h::Press(0x5B, 60);
    h::Wait(800);
    if (seen >= 0) user::RemoveHotkeyListener(seen);
    if (o_.verbose) {
      for (DWORD t : kern::ThreadsOf(pid_))
        std::fprintf(stderr, "  thread %lu priority %d\n", (unsigned long)t, kern::ThreadPriority(t));
      int* caption = static_cast<int*>(kern::ProcessSymbol(pid_, "CaptionState"));
      if (caption) std::fprintf(stderr, "  caption %d %d %d %d\n", caption[0], caption[1], caption[2], caption[3]);
      void** fs = static_cast<void**>(kern::ProcessSymbol(pid_, "FontSet"));
      std::fprintf(stderr, "  FontSet %p\n", fs ? *fs : (void*)-1);
      for (const char* name : {"SelectionActive", "KeyModeActive", "ShiftDown", "KeysGrabbed", "KeyPollRunning", "UpperCase"}) {
        int* v = static_cast<int*>(kern::ProcessSymbol(pid_, name));
        std::fprintf(stderr, "  %s %d\n", name, v ? *v : -1);
      }
    }
    if (o_.verbose && !h::ExpectWindow(u"QELVO_HALYARD", std::nullopt, h::WindowState::Visible).ok) {
      for (int i = 0; i < 10; ++i) {
        h::Wait(1000);
        std::fprintf(stderr, "  +%ds: bar %s, in front %s\n", i + 1,
                     h::ExpectWindow(u"QELVO_HALYARD", std::nullopt, h::WindowState::Visible).ok ? "shown" : "hidden",
                     h::ExpectForeground(u"x").message.c_str());
      }
    }
    bool shown = h::ExpectWindow(u"QELVO_HALYARD", std::nullopt, h::WindowState::Visible).ok;
    h::Press(0x1B, 60);
    h::Wait(500);
    return shown;
  }

  bool RegistryReadable(std::string* why) {
    std::ifstream in(h::DeviceDir() + "/registry.reg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    registry::Tree tree;
    std::string error;
    if (!registry::ParseRegFile(s.str(), &tree, &error)) {
      *why = "registry.reg does not parse: " + error;
      return false;
    }
    return true;
  }

  // Every file the device started with still exists (a program may have
  // saved new content into it, as Notes does), or its content lives on
  // under another name (moved by the user).
  bool FilesWhole(std::string* why) {
    auto now = Snapshot(h::DeviceDir());
    std::set<std::string> contents;
    for (auto& [path, content] : now) contents.insert(content);
    for (auto& [path, content] : original_) {
      auto it = now.find(path);
      if (it != now.end()) continue;
      if (contents.count(content)) continue;
      if (deletesSeen_) continue;
      *why = "device file lost: " + path;
      return false;
    }
    return true;
  }

  void WriteRecording() {
    if (o_.record.empty() || !h::Booted()) return;
    std::ofstream out(o_.record, std::ios::binary);
    out << h::RecordedScript();
  }

  int Fail(const std::string& why) {
    WriteRecording();
    if (o_.verbose && h::Booted()) {
      std::string reg = h::DumpReg();
      size_t at = reg.find("Qelvo");
      if (at != std::string::npos) std::fprintf(stderr, "settings: %s\n", reg.substr(at, 600).c_str());
    }
    std::printf("monkey: seed %" PRIu64 " FAILED after %.1f s of phone time (%d steps): %s\n"
                "replay: halyard-monkey --seed %" PRIu64 " --minutes %g --profile %s --verbose\n",
                o_.seed, PhoneMs() / 1000.0, steps_, why.c_str(), o_.seed, o_.minutes,
                o_.profile.c_str());
    if (h::Booted()) h::Shutdown();
    return 1;
  }

  Options o_;
  std::mt19937_64 rng_;
  std::atomic<uint64_t>* beat_;
  DWORD pid_ = 0;
  std::map<kern::Kind, int> rest_;
  std::map<std::string, std::string> original_;
  uint64_t elapsedBeforeMs_ = 0;
  int steps_ = 0;
  int restarts_ = 0;
  int powerEvents_ = 0;
  int deletesSeen_ = 0;
};

// A run that stops making progress on the host (a phone thread spinning
// without ever reaching the kernel) is a hang: report it with the seed.
void StartWatchdog(const Options& o, std::atomic<uint64_t>* beat) {
  std::thread([o, beat] {
    uint64_t last = beat->load();
    int still = 0;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      uint64_t now = beat->load();
      still = now == last ? still + 1 : 0;
      last = now;
      if (still >= 120) {
        std::printf("monkey: seed %" PRIu64 " FAILED: the phone hangs (no progress for 120 s)\n"
                    "replay: halyard-monkey --seed %" PRIu64 " --minutes %g --profile %s --verbose\n",
                    o.seed, o.seed, o.minutes, o.profile.c_str());
        std::fflush(stdout);
        std::_Exit(3);
      }
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "halyard-monkey: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed") o.seed = std::strtoull(next().c_str(), nullptr, 0);
    else if (a == "--minutes") o.minutes = std::atof(next().c_str());
    else if (a == "--profile") o.profile = next();
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--trace-files") o.traceFiles = true;
    else if (a == "--record") o.record = next();
    else if (a == "--bar-openings") o.barOpenings = std::atoi(next().c_str());
    else {
      std::fprintf(stderr, "usage: halyard-monkey --seed N [--minutes M] [--profile qvga|sp176] [--verbose]\n");
      return 2;
    }
  }
  if (o.barOpenings > 0) return MeasureBarOpenings(o);
  static std::atomic<uint64_t> beat{0};
  StartWatchdog(o, &beat);
  Monkey m(o, &beat);
  return m.Run();
}
