// User-space contexts for phone threads.
//
// Only one phone thread ever runs, so handing the CPU from one to the next
// needs no host thread switch: the CPU host thread saves one context and
// resumes another. On x86-64 the switch is a few instructions of our own
// (the registers a call must preserve, the stack pointer, the floating-point
// control words); elsewhere it is swapcontext, which also saves the signal
// mask at the cost of a system call. The sanitizers are told of every switch
// (a stack of their own per context), so AddressSanitizer and
// ThreadSanitizer keep working.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "kernel/kernel_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define HALYARD_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define HALYARD_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALYARD_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define HALYARD_TSAN 1
#endif
#endif

#ifdef HALYARD_ASAN
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
extern "C" void __sanitizer_start_switch_fiber(void** fakeStackSave, const void* bottom,
                                               size_t size);
extern "C" void __sanitizer_finish_switch_fiber(void* fakeStackSave, const void** bottomOld,
                                                size_t* sizeOld);
#endif
#ifdef HALYARD_TSAN
extern "C" void* __tsan_get_current_fiber(void);
extern "C" void* __tsan_create_fiber(unsigned flags);
extern "C" void __tsan_destroy_fiber(void* fiber);
extern "C" void __tsan_switch_to_fiber(void* fiber, unsigned flags);
#endif

#if defined(__x86_64__)
// void HalyardSwitchStack(void** saveSp, void* newSp): pushes the registers a
// call preserves and the MXCSR and x87 control words, saves the stack pointer
// in *saveSp, takes newSp and pops the same from there.
extern "C" void HalyardSwitchStack(void** saveSp, void* newSp);
asm(R"(
  .text
  .globl HalyardSwitchStack
  .hidden HalyardSwitchStack
  .type HalyardSwitchStack, @function
HalyardSwitchStack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size HalyardSwitchStack, .-HalyardSwitchStack
)");
#define HALYARD_OWN_SWITCH 1
#endif

namespace kern {

namespace {
// As much as a host thread gets by default. Only what a thread touches is
// ever backed by memory; the rest is address space, returned when it ends.
constexpr size_t kStackSize = 8u << 20;
}  // namespace

bool MakeContext(Context* c, void (*entry)()) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = kStackSize + page;
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) return false;
  // A guard page below the stack: an overflow faults instead of writing over
  // whatever lies below.
  mprotect(map, page, PROT_NONE);
  c->map = map;
  c->mapSize = size;
  c->stackLow = static_cast<char*>(map) + page;
  c->stackSize = kStackSize;
#ifdef HALYARD_OWN_SWITCH
  // What HalyardSwitchStack pops: the control words (their defaults), six
  // zero registers, then the return into entry, as if entry had been called
  // with a return address of 0, which ends every walk up the stack.
  uintptr_t top = reinterpret_cast<uintptr_t>(c->stackLow) + c->stackSize;
  top &= ~uintptr_t(15);
  uint64_t* sp = reinterpret_cast<uint64_t*>(top);
  *--sp = 0;
  *--sp = reinterpret_cast<uint64_t>(entry);
  for (int i = 0; i < 6; ++i) *--sp = 0;
  *--sp = 0x037Full << 32 | 0x1F80u;  // x87 control word above MXCSR
  c->sp = sp;
#else
  if (getcontext(&c->uc) != 0) {
    munmap(map, size);
    c->map = nullptr;
    return false;
  }
  c->uc.uc_stack.ss_sp = const_cast<void*>(c->stackLow);
  c->uc.uc_stack.ss_size = c->stackSize;
  c->uc.uc_link = nullptr;
  makecontext(&c->uc, entry, 0);
#endif
#ifdef HALYARD_TSAN
  c->tsanFiber = __tsan_create_fiber(0);
#endif
  return true;
}

void FreeContext(Context* c) {
  if (!c->map) return;
#ifdef HALYARD_TSAN
  if (c->tsanFiber) __tsan_destroy_fiber(c->tsanFiber);
  c->tsanFiber = nullptr;
#endif
#ifdef HALYARD_ASAN
  // What the frames left poisoned must not outlive the stack: the next
  // mapping at these addresses starts clean.
  __asan_unpoison_memory_region(c->stackLow, c->stackSize);
#endif
  munmap(c->map, c->mapSize);
  c->map = nullptr;
}

void AdoptHostContext(Context* c) {
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  c->map = nullptr;
  c->stackLow = low;
  c->stackSize = size;
#ifdef HALYARD_TSAN
  c->tsanFiber = __tsan_get_current_fiber();
#endif
}

void SwitchContext(Context* from, Context* to) {
#ifdef HALYARD_ASAN
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, to->stackLow, to->stackSize);
#endif
#ifdef HALYARD_TSAN
  __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
#ifdef HALYARD_OWN_SWITCH
  HalyardSwitchStack(&from->sp, to->sp);
#else
  swapcontext(&from->uc, &to->uc);
#endif
#ifdef HALYARD_ASAN
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

void LeaveContext(Context* to) {
#ifdef HALYARD_ASAN
  // Null: the stack being left is never used again.
  __sanitizer_start_switch_fiber(nullptr, to->stackLow, to->stackSize);
#endif
#ifdef HALYARD_TSAN
  __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
#ifdef HALYARD_OWN_SWITCH
  // Not on the stack being left: AddressSanitizer may already have dropped
  // the frames it keeps apart for it.
  static void* discarded;
  HalyardSwitchStack(&discarded, to->sp);
#else
  setcontext(&to->uc);
#endif
  __builtin_trap();  // never resumed
}

void ContextStarted() {
#ifdef HALYARD_ASAN
  __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

}  // namespace kern
