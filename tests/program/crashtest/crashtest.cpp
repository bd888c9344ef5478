// halyard-crashtest: the phone killed (SIGKILL) at random moments while it
// writes the registry, copies files and moves them. After each kill the
// device is booted again and must hold, for every piece of state, either
// what it held before the interrupted operation or what the operation
// wrote, whole: the registry file parses and its value is the old or the
// new one; the copy's target holds the old or the new source's bytes; a
// moved file is at its old name or its new one, whole; a file written
// through a C stream (as a screen capture is) is the old one or the new.
//
//   halyard-crashtest [--rounds N] [--seed S]
//
// The parent forks a child that boots the phone on one device folder and
// runs a writer program there, which reports each operation it begins and
// ends on a pipe; the parent kills the child after a random delay.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "kernel/kernel.h"
#include "phone/harness.h"
#include "registry/regfile.h"
#include "registry/tree.h"

namespace {

namespace h = phone::harness;
namespace fs = std::filesystem;

int g_report = -1;  // the pipe to the parent, in the child
int g_firstVersion = 1;  // versions of each round are new

void Report(const char* what, int n) {
  char line[64];
  int len = std::snprintf(line, sizeof line, "%s %d\n", what, n);
  if (g_report >= 0 && write(g_report, line, static_cast<size_t>(len)) < 0) _exit(9);
}

// The content of version n of each piece: long enough that a write takes
// several pieces, and different in every version.
std::string Content(const char* what, int n) {
  std::string s;
  for (int i = 0; i < 4000 + n % 7 * 1000; ++i) s += static_cast<char>('a' + (i * 7 + n) % 26);
  return std::string(what) + " version " + std::to_string(n) + "\n" + s;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool WriteDeviceFile(const char16_t* path, const std::string& bytes) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}

// The writer: an endless round of a registry value, a copy over an
// existing file and a move between two folders.
int WriterMain(HINSTANCE, LPWSTR) {
  CreateDirectoryW(u"\\Crash", nullptr);
  CreateDirectoryW(u"\\Crash\\A", nullptr);
  CreateDirectoryW(u"\\Crash\\B", nullptr);
  if (GetFileAttributesW(u"\\Crash\\A\\moving.txt") == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(u"\\Crash\\B\\moving.txt") == INVALID_FILE_ATTRIBUTES)
    WriteDeviceFile(u"\\Crash\\A\\moving.txt", Content("move", 0));
  for (int n = g_firstVersion;; ++n) {
    HKEY key;
    DWORD disp;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Crash", 0, nullptr, 0, 0, nullptr, &key,
                        &disp) == ERROR_SUCCESS) {
      std::u16string v = Wide(Content("reg", n));
      Report("reg-begin", n);
      RegSetValueExW(key, u"Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * 2));
      Report("reg-end", n);
      RegCloseKey(key);
    }
    if (WriteDeviceFile(u"\\Crash\\source.txt", Content("copy", n))) {
      Report("copy-begin", n);
      CopyFileW(u"\\Crash\\source.txt", u"\\Crash\\target.txt", FALSE);
      Report("copy-end", n);
    }
    bool inA = GetFileAttributesW(u"\\Crash\\A\\moving.txt") != INVALID_FILE_ATTRIBUTES;
    const char16_t* from = inA ? u"\\Crash\\A\\moving.txt" : u"\\Crash\\B\\moving.txt";
    const char16_t* to = inA ? u"\\Crash\\B\\moving.txt" : u"\\Crash\\A\\moving.txt";
    Report("move-begin", n);
    MoveFileW(from, to);
    Report("move-end", n);
    // A file written whole through a C stream, as a screen capture is.
    std::string picture = Content("stream", n);
    Report("stream-begin", n);
    if (FILE* f = _wfopen(u"\\Crash\\picture.bmp", u"wb")) {
      for (size_t at = 0; at < picture.size(); at += 1000)
        fwrite(picture.data() + at, 1, std::min<size_t>(1000, picture.size() - at), f);
      fclose(f);
    }
    Report("stream-end", n);
    Sleep(1);
  }
}

[[noreturn]] void Child(const std::string& device, int report) {
  g_report = report;
  h::RegisterTestProgram(u"\\Windows\\writer.exe", WriterMain);
  h::BootOptions boot;
  boot.deviceDir = device;
  boot.startUp = false;
  std::string error;
  if (!h::Boot(boot, &error)) {
    std::fprintf(stderr, "crashtest: boot failed: %s\n", error.c_str());
    _exit(8);
  }
  h::Launch(u"\\Windows\\writer.exe");
  for (;;) h::Wait(1000);
}

std::string ReadHost(const fs::path& p, bool* exists) {
  std::ifstream in(p, std::ios::binary);
  *exists = in.good();
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Progress {
  int begun[4] = {0, 0, 0, 0};  // reg, copy, move, stream
  int ended[4] = {0, 0, 0, 0};
  std::string before[4];        // what the last round left (accepted then)
};

// Old or new, whole: the last finished version, or the one that was begun
// (or, when none finished in this round, what the last round left).
bool OneOf(const std::string& got, const char* what, const Progress& p, int i, std::string* why) {
  for (int n : {p.ended[i], p.begun[i]})
    if (n > 0 && got == Content(what, n)) return true;
  if (p.ended[i] == 0 && got == p.before[i]) return true;
  *why = std::string(what) + ": neither version " + std::to_string(p.ended[i]) + " nor " +
         std::to_string(p.begun[i]) + " (" + std::to_string(got.size()) + " bytes)";
  return false;
}

bool Verify(const std::string& device, Progress& p, std::string* why) {
  bool exists = false;
  std::string reg = ReadHost(fs::path(device) / "registry.reg", &exists);
  registry::Tree tree;
  std::string error;
  if (exists && !registry::ParseRegFile(reg, &tree, &error)) {
    *why = "registry.reg does not parse: " + error;
    return false;
  }
  // The value as the file holds it.
  std::string value;
  if (auto key = tree.roots[0]->FindSubkey(u"SOFTWARE")) {
    if (auto crash = key->FindSubkey(u"Crash")) {
      if (registry::Value* v = crash->FindValue(u"Value")) {
        for (size_t i = 0; i + 1 < v->data.size(); i += 2)
          if (v->data[i] || v->data[i + 1]) value += static_cast<char>(v->data[i]);
      }
    }
  }
  if (!OneOf(value, "reg", p, 0, why)) return false;
  std::string target = ReadHost(fs::path(device) / "files/Crash/target.txt", &exists);
  if (!exists) target.clear();
  if (!OneOf(target, "copy", p, 1, why)) return false;
  std::string picture = ReadHost(fs::path(device) / "files/Crash/picture.bmp", &exists);
  if (!exists) picture.clear();
  if (!OneOf(picture, "stream", p, 3, why)) return false;
  p.before[0] = value;
  p.before[1] = target;
  p.before[3] = picture;
  bool inA = false, inB = false;
  std::string a = ReadHost(fs::path(device) / "files/Crash/A/moving.txt", &inA);
  std::string b = ReadHost(fs::path(device) / "files/Crash/B/moving.txt", &inB);
  if (inA || inB || p.begun[2] > 0) {
    if (inA == inB) {
      *why = inA ? "the moved file is in both folders" : "the moved file is lost";
      return false;
    }
    if ((inA ? a : b) != Content("move", 0)) {
      *why = "the moved file is torn";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 30;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seed")) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }
  std::mt19937 rng(seed);
  char tmpl[] = "/tmp/halyard-crash-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  std::string device = std::string(tmpl) + "/device";
  int failures = 0, finished = 0, interrupted = 0;
  Progress p;
  for (int round = 1; round <= rounds; ++round) {
    g_firstVersion = round * 100000;
    int fds[2];
    if (pipe(fds) != 0) return 2;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      Child(device, fds[1]);
    }
    close(fds[1]);
    for (int i = 0; i < 4; ++i) p.begun[i] = p.ended[i] = 0;
    uint32_t killAfterUs = 20000 + rng() % 400000;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string pending;
    auto drain = [&] {
      char buf[4096];
      ssize_t n;
      while ((n = read(fds[0], buf, sizeof buf)) > 0) pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        char what[32];
        int v = 0;
        if (std::sscanf(pending.substr(0, nl).c_str(), "%31s %d", what, &v) == 2) {
          std::string w = what;
          int i = w.rfind("reg", 0) == 0    ? 0
                  : w.rfind("copy", 0) == 0 ? 1
                  : w.rfind("move", 0) == 0 ? 2
                                            : 3;
          (w.find("begin") != std::string::npos ? p.begun : p.ended)[i] = v;
        }
        pending.erase(0, nl + 1);
      }
    };
    usleep(killAfterUs);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    drain();
    close(fds[0]);
    for (int i = 0; i < 4; ++i) {
      if (p.ended[i]) finished += p.ended[i] - g_firstVersion + 1;
      if (p.begun[i] != p.ended[i]) ++interrupted;
    }
    std::string why;
    if (!Verify(device, p, &why)) {
      ++failures;
      std::printf("crashtest: round %d (seed %u, kill after %u us): %s\n", round, seed, killAfterUs,
                  why.c_str());
    }
  }
  std::error_code ec;
  fs::remove_all(tmpl, ec);
  std::printf("crashtest: %d rounds, %d operations finished, %d killed midway, %d failed\n",
              rounds, finished, interrupted, failures);
  return failures ? 1 : 0;
}
