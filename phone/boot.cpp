// The boot sequence of the phone, its reboot and power-off, and the host
// helpers the drivers share.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "device/device.h"
#include "files/files.h"
#include "gdi/gdi.h"
#include "phone/image/image.h"
#include "phone/options.h"
#include "phone/phone.h"
#include "phone/programs/programs.h"
// The phone's applications and fixtures beside its shell, and the keypad lock.
#include "phone/programs/builtin.h"
#include "phone/script/script.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "user/user.h"

namespace phone {

const char16_t kTrayPath[] = u"\\Windows\\telshell.exe";
const char16_t kHomePath[] = u"\\Windows\\home.exe";
const char16_t kPhonePath[] = u"\\Windows\\cprog.exe";
const char16_t kKernelPath[] = u"\\Windows\\nk.exe";

namespace {

struct PendingPower {
  bool pending = false;
  device::PowerAction action = device::PowerAction::Reboot;
  std::string cause;
};

struct State {
  bool booted = false;
  bool off = false;
  bool deviceReset = false;  // the device's battery, memory... survive reboots
  BootConfig config;
  DWORD idleThread = 0;
  PendingPower power;  // set on the phone side, carried out on the host
  std::vector<std::pair<std::u16string, kern::ProgramSpec>> extra;
};
State& BootState() {
  static State s;
  return s;
}

// Set by the kernel's idle thread when it gets the CPU: then every other
// thread waits.
std::atomic<bool> idleReached{false};
std::atomic<bool> stopRequested{false};

// \Windows\nk.exe: the kernel's own process. Its one thread runs at the
// idle priority, so it gets the CPU only when every other thread waits;
// Settle wakes it and waits for it to run.
int KernelIdleMain(HINSTANCE, LPWSTR) {
  kern::SetPriority(kern::CurrentThread(), THREAD_PRIORITY_IDLE);
  for (;;) {
    idleReached = true;
    kern::Block(kern::kNever);
  }
}

void RegisterPrograms() {
  kern::UnregisterPrograms();
  kern::RegisterProgram(kKernelPath, {KernelIdleMain, {}, nullptr});
  for (const auto& p : programs::BuiltIns()) kern::RegisterProgram(p.path, {p.entry, {}, nullptr});
  programs::RegisterBuiltinPrograms();
  const BootConfig& c = BootState().config;
  if (!c.moduleFile.empty()) {
    if (::access(c.moduleFile.c_str(), R_OK) == 0) {
      kern::RegisterProgram(image::kHalyardPath, {nullptr, c.moduleFile, nullptr});
    } else {
      std::fprintf(stderr, "halyard-phone: the program module %s is missing; booting without Halyard\n",
                   c.moduleFile.c_str());
    }
  }
  for (const auto& [path, spec] : BootState().extra) kern::RegisterProgram(path, spec);
}

DWORD StartProgram(const std::u16string& path, const std::u16string& args) {
  DWORD pid = 0, err = 0;
  OnPhone([&] { pid = kern::StartProcess(path, args, &err); });
  if (!pid)
    kern::DebugLine("boot: cannot start " + script::Utf16ToUtf8(path) + " (error " + std::to_string(err) + ")");
  return pid;
}

// The shortcuts of \Windows\StartUp, in the order they were made.
std::vector<std::u16string> StartUpShortcuts() {
  std::vector<std::u16string> out;
  OnPhone([&] {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(u"\\Windows\\StartUp\\*", &fd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      out.push_back(std::u16string(u"\\Windows\\StartUp\\") + fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  });
  return out;
}

// Each shortcut is opened as the shell opens one: its target (a bare name
// lives in \Windows) with its arguments.
void RunStartUp() {
  for (const auto& lnk : StartUpShortcuts()) {
    DWORD err = 0;
    OnPhone([&] {
      SHELLEXECUTEINFOW info = {};
      info.cbSize = sizeof info;
      info.lpFile = lnk.c_str();
      info.nShow = SW_SHOW;
      if (!ShellExecuteExW(&info)) err = GetLastError();
    });
    if (err == ERROR_BAD_FORMAT) {
      kern::DebugLine("boot: " + script::Utf16ToUtf8(lnk) + " is not a shortcut");
      continue;
    }
    if (err)
      kern::DebugLine("boot: cannot start " + script::Utf16ToUtf8(lnk) + " (error " + std::to_string(err) + ")");
    Settle(1000);
  }
}

void OnPowerRequest(device::PowerAction action, const char* cause) {
  // Runs on the phone side (from the inbox): the host carries it out.
  PendingPower& p = BootState().power;
  p.pending = true;
  p.action = action;
  p.cause = cause ? cause : "";
}

void PowerOff() {
  kern::DebugLine("phone: power off");
  State& s = BootState();
  s.off = true;
  s.idleThread = 0;
  OnPhone([] { kern::EndAllProcesses(); });
  // Every thread has been ended: let them unwind.
  kern::RunUntilIdle();
  OnPhone([] { gdi::FillScreen(RGB(0, 0, 0)); });
}

void SignalHandler(int) { stopRequested = true; }

}  // namespace

bool ConfigFromOptions(const Options& o, kern::DeviceConfig* c, std::string* error) {
  if (!kern::ApplyProfile(o.profile, c)) {
    *error = "unknown profile '" + o.profile + "'";
    return false;
  }
  if (o.screenWidth) {
    c->screenWidth = o.screenWidth;
    c->screenHeight = o.screenHeight;
  }
  if (o.tray >= 0) c->trayHeight = o.tray;
  if (o.dpi) c->dpi = o.dpi;
  if (o.smallIcon) c->smallIcon = o.smallIcon;
  if (o.noAlphaBlend) c->alphaBlend = false;
  if (o.hasOsVersion) {
    c->osMajor = o.osMajor;
    c->osMinor = o.osMinor;
  }
  if (c->trayHeight >= c->screenHeight) {
    *error = "the tray must be lower than the screen";
    return false;
  }
  return true;
}

bool RemoveTree(const std::string& dir) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) return ::unlink(dir.c_str()) == 0;
  bool ok = true;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      ok = RemoveTree(dir + "/" + name) && ok;
    }
    ::closedir(d);
  }
  return ::rmdir(dir.c_str()) == 0 && ok;
}

namespace {

bool MakeFolders(const std::string& dir) {
  std::string at;
  size_t i = 0;
  while (i <= dir.size()) {
    size_t slash = dir.find('/', i);
    if (slash == std::string::npos) slash = dir.size();
    at = dir.substr(0, slash);
    if (!at.empty()) ::mkdir(at.c_str(), 0755);
    i = slash + 1;
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HoldsDevice(const std::string& dir) {
  struct stat st;
  return ::stat((dir + "/registry.reg").c_str(), &st) == 0 || ::stat((dir + "/files").c_str(), &st) == 0;
}

}  // namespace

bool PrepareDevice(const std::string& requested, bool fresh, std::string* dir, bool* temporary,
                   std::string* error) {
  *temporary = false;
  if (fresh) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/halyard-phone-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
      *error = "cannot make a temporary device folder";
      return false;
    }
    *dir = name.data();
    *temporary = true;
    if (!image::Create(*dir, error)) {
      RemoveTree(*dir);
      return false;
    }
    return true;
  }
  *dir = requested.empty() ? DefaultDeviceDir() : requested;
  if (HoldsDevice(*dir)) return true;
  // First use: the image is made beside the folder and moved into place, so
  // an interrupted first boot leaves no half-made device.
  size_t slash = dir->find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir->substr(0, slash);
  if (!MakeFolders(parent)) {
    *error = "cannot make the folder " + parent;
    return false;
  }
  std::string staging = *dir + ".new-" + std::to_string(::getpid());
  RemoveTree(staging);
  if (!image::Create(staging, error)) {
    RemoveTree(staging);
    return false;
  }
  // The folder may exist empty (made by the user for --device).
  ::rmdir(dir->c_str());
  if (::rename(staging.c_str(), dir->c_str()) != 0) {
    RemoveTree(staging);
    *error = "cannot make the device folder " + *dir;
    return false;
  }
  return true;
}

std::string FindModule() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('/'));
    std::string beside = dir + "/halyard.so";
    if (::access(beside.c_str(), R_OK) == 0) return beside;
  }
#ifdef HALYARD_MODULE_FILE
  if (::access(HALYARD_MODULE_FILE, R_OK) == 0) return HALYARD_MODULE_FILE;
#endif
  return std::string();
}

namespace {
thread_local int phoneSide = 0;
}

PhoneSide::PhoneSide() { ++phoneSide; }
PhoneSide::~PhoneSide() { --phoneSide; }

void OnPhone(const std::function<void()>& fn) {
  if (!kern::Running() || kern::Mode() == kern::ClockMode::Virtual || kern::OnPhoneThread() ||
      phoneSide) {
    fn();
    return;
  }
  // The real-time driver runs the phone: hand the work to it and wait.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  kern::Post([&] {
    {
      PhoneSide side;
      fn();
    }
    std::lock_guard<std::mutex> lk(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lk(m);
  cv.wait(lk, [&] { return done; });
}

bool Settle(uint32_t maxMs) {
  State& s = BootState();
  if (!s.booted || !s.idleThread) return true;
  OnPhone([&] {
    idleReached = false;
    kern::Wake(s.idleThread);
  });
  return kern::RunUntil([] { return idleReached.load(); }, maxMs);
}

DWORD FindProcess(const std::u16string& nameOrPath) {
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
    return s;
  };
  bool whole = nameOrPath.find(u'\\') != std::u16string::npos;
  std::u16string want = upper(nameOrPath);
  DWORD found = 0;
  OnPhone([&] {
    for (DWORD pid : kern::Processes()) {
      std::u16string path = kern::ProcessPath(pid);
      std::u16string name = whole ? path : path.substr(path.find_last_of(u'\\') + 1);
      if (upper(name) == want) {
        found = pid;
        return;
      }
    }
  });
  return found;
}

void RegisterExtraProgram(const std::u16string& devicePath, const kern::ProgramSpec& spec) {
  auto& extra = BootState().extra;
  for (auto& e : extra)
    if (e.first == devicePath) {
      e.second = spec;
      if (BootState().booted) OnPhone([&] { kern::RegisterProgram(devicePath, spec); });
      return;
    }
  extra.push_back({devicePath, spec});
  if (BootState().booted) OnPhone([&] { kern::RegisterProgram(devicePath, spec); });
}

void ClearExtraPrograms() { BootState().extra.clear(); }

bool Boot(const BootConfig& config, std::string* error) {
  State& s = BootState();
  if (s.booted) Shutdown();
  s.config = config;
  s.off = false;
  s.power = PendingPower{};
  kern::Config() = config.device;
  kern::Init(config.clock);

  std::string why;
  if (!registry::Load(kern::Config().RegistryFile(), &why)) {
    if (error) *error = kern::Config().RegistryFile() + ": " + why;
    kern::Shutdown();
    registry::Reset();
    return false;
  }
  if (!s.deviceReset) {
    device::Reset();
    s.deviceReset = true;
  }
  device::SetPowerHandler(OnPowerRequest);
  device::Boot();
  files::Mount();
  gdi::InitScreen();
  user::Init();
  shell::Init();
  programs::InstallKeypadLock();
  // Power keeps its meaning whatever the other keys do: a press turns the
  // phone off.
  user::SetPowerKeyHandler([](bool down) {
    if (down) device::RequestPower(device::PowerAction::PowerOff, "Power");
  });
  RegisterPrograms();
  s.booted = true;
  if (config.clock == kern::ClockMode::Real) kern::StartRealTimeDriver();

  DWORD nk = StartProgram(kKernelPath, u"");
  OnPhone([&] { s.idleThread = nk ? kern::ProcessMainThread(nk) : 0; });
  Settle(1000);
  StartProgram(kTrayPath, u"");
  Settle(1000);
  StartProgram(kHomePath, u"");
  Settle(1000);
  OnPhone([] {
    HWND home = user::FindTopLevel(programs::kHomeClass);
    if (home) user::SetDesktopWindow(home);
  });
  StartProgram(kPhonePath, u"");
  Settle(1000);
  if (config.startUp) RunStartUp();
  // A little phone time for the programs to finish starting, then rest.
  Settle(2000);
  kern::RunFor(100);
  Settle(2000);
  return true;
}

void Shutdown() {
  State& s = BootState();
  if (!s.booted && !kern::Running()) return;
  kern::Shutdown();
  files::Unmount();
  registry::Reset();
  kern::UnregisterPrograms();
  s.booted = false;
  s.idleThread = 0;
}

bool Booted() { return BootState().booted; }

bool Reboot(const std::string& cause) {
  kern::DebugLine("phone: reboot (" + cause + ")");
  BootConfig config = BootState().config;
  Shutdown();
  std::string error;
  if (!Boot(config, &error)) {
    kern::DebugLine("phone: reboot failed: " + error);
    return false;
  }
  return true;
}

bool ServicePowerRequests() {
  State& s = BootState();
  PendingPower p;
  OnPhone([&] {
    p = s.power;
    s.power = PendingPower{};
  });
  if (!p.pending) return false;
  if (p.action == device::PowerAction::Reboot) {
    Reboot(p.cause);
  } else if (p.action == device::PowerAction::PowerOff) {
    PowerOff();
  }
  // A suspend only darkens the screen until Power; the device keeps it.
  return true;
}

bool PoweredOff() { return BootState().off; }

void InstallSignalHandlers() {
  struct sigaction sa = {};
  sa.sa_handler = SignalHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal ends the phone as Ctrl+C does (a fresh device is
  // removed on the way out).
  sigaction(SIGHUP, &sa, nullptr);
}

bool StopRequested() { return stopRequested.load(); }

}  // namespace phone
