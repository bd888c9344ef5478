// Processes: the program table, starting (with a private module copy per
// process), ending (the other threads unwind, the exit hooks free what the
// process owned), and the queries on them.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "kernel/kernel_internal.h"

namespace kern {

namespace {

std::map<Kind, bool (*)(HANDLE)>& Closers() {
  static std::map<Kind, bool (*)(HANDLE)> c;
  return c;
}
struct ProgramEntryRec {
  std::u16string path;
  ProgramSpec spec;
};
std::vector<ProgramEntryRec>& Programs() {
  static std::vector<ProgramEntryRec> p;
  return p;
}

// Upper-cases ASCII and Latin-1 by subtracting 32, so 0xE9 becomes 0xC9. 0xF7 is the division sign
// and 0xD7 the multiplication sign, which must not match; the capital of 0xFF lies outside
// Latin-1, so it stays.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

bool SamePath(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace

// Ends every thread of p (they unwind when next scheduled) and destroys what
// the process owned. Called on the phone side (or the host while paused).
// When the caller is a thread of p and unwindSelf is set, it unwinds too.
void EndProcessNow(KernelState& k, Process* p, DWORD code, bool unwindSelf) {
  bool endsSelf = false;
  Thread* me = Self();
  {
    std::lock_guard<std::mutex> lk(k.m);
    // The first ending wins: a second call returns here, so the exit code stays and the hooks run
    // once.
    if (p->ending) return;
    p->ending = true;
    p->exitCode = code;
    for (Thread* t : k.live) {
      if (t->pid != p->id) continue;
      // The calling thread still has the hooks to run. With `killed` set now, a Block inside a
      // hook would throw ThreadExit halfway through the cleanup.
      if (t == me) {
        endsSelf = true;
        if (t->id != p->mainThread) t->exitCode = code;
        continue;
      }
      t->killed = true;
      t->exitCode = code;
      // A blocked or suspended thread needs the CPU to unwind; a Ready one is queued already.
      // `killed` puts it at priority -1, ahead of the normal 0 to 7.
      if (t->st == St::Blocked || t->st == St::Suspended) MakeReady(k, t);
    }
  }
  std::vector<Hook> hooks = ProcessHooks();
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const Hook& a, const Hook& b) { return a.order < b.order; });
  // k.m is not recursive, so it is free here for hooks that call kernel functions which lock it.
  // The hooks come before the handles are freed because they may find their objects through them,
  // as the registry does.
  for (auto& h : hooks) h.fn(p->id);
  {
    std::lock_guard<std::mutex> lk(k.m);
    // Whatever no component claimed (the process's own thread records stay
    // until their threads finish).
    for (HANDLE h : HandlesOf(p->id, Kind::Free))
      if (KindOf(h) != Kind::Thread) FreeHandle(h);
    // The process's own handle was made with owner 0, so the loop above does not meet it. The
    // record stays in k.procs for later queries.
    FreeHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(p->id)));
  }
  if (p->liveThreads == 0) p->ended = true;
  if (endsSelf && unwindSelf) {
    // ExitProcess, or TerminateProcess on the own process: FinishThread
    // sees `ending` set and does not end the process a second time.
    me->killed = true;
    // Unwinds to the catch in ThreadStart, which hands the code to FinishThread. FinishThread
    // passes unwindSelf as false because it runs outside that try block.
    throw ThreadExit{code};
  }
}

// Registering a path again replaces its spec and keeps the first spelling. Running processes hold
// copies and do not change.
void RegisterProgram(const std::u16string& devicePath, const ProgramSpec& spec) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) {
      p.spec = spec;
      return;
    }
  Programs().push_back({devicePath, spec});
}

bool IsProgram(const std::u16string& devicePath) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) return true;
  return false;
}

const void* ProgramResourcesOf(const std::u16string& devicePath) {
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) return p.spec.resources;
  return nullptr;
}

void UnregisterPrograms() { Programs().clear(); }

namespace {

// Loads a private copy of a shared module, so that each process gets its
// own globals: the dynamic loader shares a file loaded twice, so each start
// loads a fresh copy of the file.
void* LoadPrivateModule(const std::string& file, std::string* why) {
  int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *why = "cannot open " + file;
    return nullptr;
  }
  const char* tmpdir = getenv("TMPDIR");
  std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/halyard-module-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int out = mkstemp(name.data());
  if (out < 0) {
    close(in);
    *why = "cannot create a module copy";
    return nullptr;
  }
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    // A short write counts as failure: 65536 bytes read and 4096 written would leave a truncated
    // module to load.
    if (n < 0 || write(out, buf, static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  close(in);
  close(out);
  // RTLD_NOW makes an unresolved function fail here and not in the middle of a run. RTLD_LOCAL
  // keeps the symbols out of other modules' lookups, since copies of one module export the same
  // names.
  void* handle = ok ? dlopen(name.data(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!handle) *why = ok ? dlerror() : "cannot copy the module";
  // The loaded mapping outlives the name, so the copy can be unlinked at once; a failed load
  // removes its file here too.
  unlink(name.data());
  return handle;
}

// The process id doubles as the instance handle the program gets. The return value becomes the
// exit code when FinishThread ends the process.
DWORD MainThreadProc(void* param) {
  Process* p = static_cast<Process*>(param);
  return static_cast<DWORD>(
      p->entry(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(p->id)), p->cmdBuffer.data()));
}

}  // namespace

DWORD StartProcess(const std::u16string& devicePath, const std::u16string& cmdLine, DWORD* err) {
  KernelState& k = Kernel();
  const ProgramEntryRec* rec = nullptr;
  for (auto& p : Programs())
    if (SamePath(p.path, devicePath)) rec = &p;
  if (!rec) {
    if (err) *err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  auto proc = std::make_unique<Process>();
  proc->path = rec->path;
  proc->cmdLine = cmdLine;
  proc->cmdBuffer.assign(cmdLine.begin(), cmdLine.end());
  proc->cmdBuffer.push_back(0);
  proc->entry = rec->spec.entry;
  proc->resources = rec->spec.resources;
  if (!rec->spec.moduleFile.empty()) {
    std::string why;
    proc->module = LoadPrivateModule(rec->spec.moduleFile, &why);
    if (!proc->module) {
      DebugLine("StartProcess: " + why);
      if (err) *err = ERROR_MOD_NOT_FOUND;
      return 0;
    }
    // The module's entry replaces the one in the spec. The resource function is optional; without
    // it the spec's resources stay.
    proc->entry = reinterpret_cast<ProgramEntry>(dlsym(proc->module, "PhoneModuleMain"));
    using ResFn = const void* (*)();
    if (auto res = reinterpret_cast<ResFn>(dlsym(proc->module, "PhoneModuleResources")))
      proc->resources = res();
    if (!proc->entry) {
      dlclose(proc->module);
      if (err) *err = ERROR_PROC_NOT_FOUND;
      return 0;
    }
  }
  if (!proc->entry) {
    if (err) *err = ERROR_FILE_NOT_FOUND;
    return 0;
  }
  Process* raw = proc.get();
  {
    // The record must be in k.procs before SpawnThread, which refuses a pid it cannot find. The
    // handle's value is the process id.
    std::lock_guard<std::mutex> lk(k.m);
    HANDLE h = NewHandle(Kind::Process, raw, 0);
    raw->id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
    k.procs[raw->id] = std::move(proc);
    k.procOrder.push_back(raw->id);
  }
  raw->mainThread = SpawnThread(raw->id, MainThreadProc, raw, THREAD_PRIORITY_NORMAL);
  if (!raw->mainThread) {
    if (err) *err = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  return raw->id;
}

// The caller holds k.m; locking it here would deadlock the queries below. An ended process is
// still found.
Process* FindProcess(DWORD pid) {
  KernelState& k = Kernel();
  auto it = k.procs.find(pid);
  return it == k.procs.end() ? nullptr : it->second.get();
}

// False from the moment the ending begins, while ProcessExitCode says STILL_ACTIVE until the last
// thread has unwound.
bool ProcessAlive(DWORD pid) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p && !p->ending;
}

std::u16string ProcessPath(DWORD pid) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p ? p->path : std::u16string();
}

std::u16string ProcessCommandLine(DWORD pid) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p ? p->cmdLine : std::u16string();
}

std::vector<DWORD> Processes() {
  KernelState& k = Kernel();
  std::lock_guard<std::mutex> lk(k.m);
  std::vector<DWORD> out;
  for (DWORD pid : k.procOrder) {
    Process* p = FindProcess(pid);
    if (p && !p->ending) out.push_back(pid);
  }
  return out;
}

DWORD ProcessMainThread(DWORD pid) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p ? p->mainThread : 0;
}

// The return value tells whether the process has ended, as a program may exit with the value of
// STILL_ACTIVE. An unknown pid leaves *code untouched.
bool ProcessExitCode(DWORD pid, DWORD* code) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  if (!p) return false;
  *code = p->ended ? p->exitCode : STILL_ACTIVE;
  return p->ended;
}

const void* ProcessResources(DWORD pid) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p ? p->resources : nullptr;
}

void* ProcessSymbol(DWORD pid, const char* name) {
  std::lock_guard<std::mutex> lk(Kernel().m);
  Process* p = FindProcess(pid);
  return p && p->module ? dlsym(p->module, name) : nullptr;
}

bool EndProcess(DWORD pid, DWORD exitCode) {
  KernelState& k = Kernel();
  Process* p;
  {
    std::lock_guard<std::mutex> lk(k.m);
    p = FindProcess(pid);
    if (!p || p->ending) return false;
  }
  // Called without the lock, which EndProcessNow takes itself. A caller inside the process does
  // not come back from here: ThreadExit is thrown through it.
  EndProcessNow(k, p, exitCode, true);
  return true;
}

// Waits for the end of a process's last thread.
bool WaitProcess(DWORD pid, uint64_t deadline) {
  // Waits for the main thread, then for the others one at a time. With two workers left this can
  // take two rounds; in the second the main thread's wait returns at once. The deadline is
  // absolute, so the waits share it.
  for (;;) {
    DWORD main;
    {
      std::lock_guard<std::mutex> lk(Kernel().m);
      Process* p = FindProcess(pid);
      if (!p || p->ended) return true;
      main = p->mainThread;
    }
    if (!WaitThread(main, deadline)) return false;
    std::vector<DWORD> rest = ThreadsOf(pid);
    if (rest.empty()) return true;
    if (!WaitThread(rest.front(), deadline)) return false;
  }
}

void OnProcessExit(int order, std::function<void(DWORD)> hook) {
  ProcessHooks().push_back({order, std::move(hook)});
}

// These hooks run as registered, on the ending thread, and before the process hooks when that
// thread's return ends the process.
void OnThreadExit(std::function<void(DWORD)> hook) { ThreadHooks().push_back(std::move(hook)); }

void SetCloser(Kind kind, bool (*closer)(HANDLE)) { Closers()[kind] = closer; }

bool CloseAnyHandle(HANDLE handle) {
  Kind kind = KindOf(handle);
  auto it = Closers().find(kind);
  if (it != Closers().end()) return it->second(handle);
  return false;
}

}  // namespace kern
