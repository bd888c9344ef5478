// Keys: the one key path every event takes, physical or injected.
//
//  1. the key state changes (one state for physical and injected events);
//  2. a disabled keyboard stops physical events; a locked keypad sends the
//     key straight to the foreground window;
//  3. a matching hotkey consumes the event (its release goes with it);
//  4. while a Win key is down no other key reaches any window;
//  5. a running menu or platform dialog takes the key, else the focus
//     window gets WM_KEYDOWN / WM_KEYUP. A held physical key repeats after
//     500 ms every 100 ms, to the window that got its first WM_KEYDOWN.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "user/hooks.h"
#include "user/wm.h"

namespace user {
namespace {

constexpr uint64_t kRepeatDelayUs = 500'000;
constexpr uint64_t kRepeatPeriodUs = 100'000;
constexpr UINT kModMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN | MOD_KEYUP;
constexpr UINT kAcsMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT;

struct Hotkey {
  HWND hwnd = nullptr;  // null: a thread hotkey
  DWORD tid = 0;        // the registering thread (thread hotkeys)
  int id = 0;
  UINT mods = 0;
  UINT vk = 0;
};

struct Repeat {
  bool active = false;
  BYTE vk = 0;
  HWND target = nullptr;
  uint64_t nextUs = 0;
};

struct Input {
  std::array<bool, 256> down{};
  std::array<bool, 256> pressTaken{};  // the press went to a hotkey: so does its release
  bool hardwareEnabled = true;
  // The process that switched the keyboard off: its end switches it on
  // again, so that a program that dies meanwhile cannot leave the phone
  // without keys.
  DWORD hardwareOffBy = 0;
  bool locked = false;
  std::vector<Hotkey> hotkeys;
  Repeat repeat;
  std::function<void(bool)> power;
  std::function<bool(BYTE, bool, bool)> system;
  HookList<bool(const KeyEventInfo&)> interceptors;
  HookList<void(HWND, int, UINT, UINT)> hotkeyListeners;
};
Input& InputState() {
  static Input i;
  return i;
}

bool IsDown(int vk) {
  const auto& d = InputState().down;
  switch (vk) {
    case VK_SHIFT: return d[VK_SHIFT] || d[VK_LSHIFT] || d[VK_RSHIFT];
    case VK_CONTROL: return d[VK_CONTROL] || d[VK_LCONTROL] || d[VK_RCONTROL];
    case VK_MENU: return d[VK_MENU] || d[VK_LMENU] || d[VK_RMENU];
    default: return vk > 0 && vk < 256 && d[vk];
  }
}

bool WinDown() { return IsDown(VK_LWIN) || IsDown(VK_RWIN); }

KeySnapshot Snapshot() {
  auto s = std::make_shared<std::array<BYTE, 256>>();
  for (int vk = 1; vk < 256; ++vk) (*s)[vk] = IsDown(vk) ? 0x80 : 0;
  return s;
}

bool IsModifierOf(BYTE vk, int generic) {
  switch (generic) {
    case VK_SHIFT: return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT;
    case VK_CONTROL: return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL;
    case VK_MENU: return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
  }
  return false;
}

// Alt, Ctrl and Shift as they stand for this event (a modifier key's own
// event does not count as its modifier).
UINT AcsFor(BYTE vk) {
  UINT m = 0;
  if (IsDown(VK_MENU) && !IsModifierOf(vk, VK_MENU)) m |= MOD_ALT;
  if (IsDown(VK_CONTROL) && !IsModifierOf(vk, VK_CONTROL)) m |= MOD_CONTROL;
  if (IsDown(VK_SHIFT) && !IsModifierOf(vk, VK_SHIFT)) m |= MOD_SHIFT;
  return m;
}

bool Matches(const Hotkey& hk, BYTE vk, bool down) {
  if (hk.vk != vk) return false;
  if (!down && !(hk.mods & MOD_KEYUP)) return false;
  // Win is the system modifier: its own key counts as down.
  bool win = WinDown() || vk == VK_LWIN || vk == VK_RWIN;
  if (hk.mods & MOD_WIN) return win;
  return !win && (hk.mods & kAcsMask) == AcsFor(vk);
}

// Two registrations conflict when one event could match both.
bool Conflicts(UINT modsA, UINT modsB) {
  bool winA = (modsA & MOD_WIN) != 0, winB = (modsB & MOD_WIN) != 0;
  if (winA != winB) return false;
  return winA || (modsA & kAcsMask) == (modsB & kAcsMask);
}

}  // namespace

std::vector<HotkeyHolder> HotkeysFor(BYTE vk) {
  std::vector<HotkeyHolder> out;
  for (const Hotkey& hk : InputState().hotkeys)
    if (hk.vk == vk) out.push_back({hk.hwnd, hk.tid, hk.id, hk.mods});
  return out;
}

namespace {

bool FireHotkey(BYTE vk, bool down) {
  for (const Hotkey& hk : InputState().hotkeys) {
    if (!Matches(hk, vk, down)) continue;
    UINT mods = (hk.mods & ~MOD_KEYUP) | (down ? 0 : MOD_KEYUP);
    MSG m{hk.hwnd, WM_HOTKEY, static_cast<WPARAM>(hk.id), MAKELPARAM(mods, vk), 0, {}};
    Hotkey fired = hk;
    if (hk.hwnd) {
      if (Window* w = Live(hk.hwnd)) PostTo(w->tid, m);
    } else {
      PostTo(hk.tid, m);
    }
    InputState().hotkeyListeners.CallAll(fired.hwnd, fired.id, mods, vk);
    return true;
  }
  return false;
}

LPARAM KeyLParam(BYTE vk, bool down, bool wasDown, UINT repeat) {
  LPARAM lp = static_cast<LPARAM>(repeat & 0xFFFF) | (static_cast<LPARAM>(vk) << 16);
  if (wasDown || !down) lp |= LPARAM(1) << 30;
  if (!down) lp |= static_cast<LPARAM>(static_cast<DWORD>(1u << 31));
  return lp;
}

void Deliver(BYTE vk, bool down, bool wasDown, bool physical, HWND target) {
  Window* w = Live(target);
  if (!w || w->dying) return;
  MSG m{target, down ? static_cast<UINT>(WM_KEYDOWN) : static_cast<UINT>(WM_KEYUP), vk,
        KeyLParam(vk, down, wasDown, 1), 0, {}};
  if (!PostTo(w->tid, m, Snapshot())) return;
  if (down && physical) InputState().repeat = Repeat{true, vk, target, kern::NowUs() + kRepeatDelayUs};
}

void BringDesktopForward() {
  Window* d = Live(WindowManager().desktop);
  if (!d || d->dying || !IsDisplayed(d)) return;
  Batch b;
  RaiseGroup(d->hwnd);
  Activate(d->hwnd);
  b.Finish();
}

// At the release of a physical Home press: the desktop window comes to the
// front, unless the keypad is locked or a parentless `Dialog` is in front.
void HomeRule() {
  if (InputState().locked) return;
  Window* fg = Live(WindowManager().foreground);
  if (fg && !fg->parent && !fg->owner && SameName(fg->cls->name, u"Dialog")) return;
  BringDesktopForward();
}

char16_t CharFor(UINT vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>(shift ? vk : vk + 32);
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return static_cast<char16_t>(vk);  // the keypad's digits do not shift
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char16_t>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_TSTAR: return u'*';
    case VK_TPOUND: return u'#';
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_3: return shift ? u'~' : u'`';
    case VK_OEM_4: return shift ? u'{' : u'[';
    case VK_OEM_5: return shift ? u'|' : u'\\';
    case VK_OEM_6: return shift ? u'}' : u']';
    case VK_OEM_7: return shift ? u'"' : u'\'';
    default: return 0;
  }
}

}  // namespace

void ResetInput() { InputState() = Input(); }

void InputProcessGone(DWORD pid) {
  Input& in = InputState();
  if (!in.hardwareEnabled && in.hardwareOffBy == pid) {
    in.hardwareEnabled = true;
    in.hardwareOffBy = 0;
  }
}

void DropWindowHotkeys(HWND h) {
  std::erase_if(InputState().hotkeys, [h](const Hotkey& hk) { return hk.hwnd == h; });
}

void DropThreadHotkeys(DWORD tid) {
  std::erase_if(InputState().hotkeys, [tid](const Hotkey& hk) { return !hk.hwnd && hk.tid == tid; });
}

uint64_t RepeatDue(DWORD tid) {
  Repeat& r = InputState().repeat;
  if (!r.active) return kern::kNever;
  Window* w = Live(r.target);
  if (!w || w->dying || !IsDown(r.vk)) {
    r.active = false;
    return kern::kNever;
  }
  if (w->tid != tid) return kern::kNever;
  uint64_t now = kern::NowUs();
  if (now >= r.nextUs) {
    uint64_t n = 1 + (now - r.nextUs) / kRepeatPeriodUs;  // a busy thread gets one message with the count
    MSG m{r.target, WM_KEYDOWN, r.vk, KeyLParam(r.vk, true, true, static_cast<UINT>(n)), 0, {}};
    PostTo(tid, m, Snapshot());
    r.nextUs += n * kRepeatPeriodUs;
  }
  return r.nextUs;
}

void KeyEvent(BYTE vk, bool down, bool physical) {
  if (vk == 0 || vk == 0xFF) return;
  Input& in = InputState();
  bool wasDown = in.down[vk];
  in.down[vk] = down;
  if (in.repeat.active && (down || in.repeat.vk == vk)) in.repeat.active = false;

  if (vk == VK_OFF && in.power) {
    in.power(down);
    return;
  }
  if (physical && !in.hardwareEnabled) return;
  if (in.system && in.system(vk, down, physical)) return;
  bool homeRelease = physical && vk == VK_LWIN && !down;

  if (in.locked) {
    Deliver(vk, down, wasDown, physical, WindowManager().foreground);
    return;
  }
  bool taken;
  if (down) {
    taken = FireHotkey(vk, true);
    InputState().pressTaken[vk] = taken;
  } else {
    taken = FireHotkey(vk, false) || InputState().pressTaken[vk];
    InputState().pressTaken[vk] = false;
  }
  if (!taken) {
    if (WinDown() && vk != VK_LWIN && vk != VK_RWIN) {
      // The Win rule: the program's key grab holds every other key back.
    } else if (InputState().interceptors.AskUntilTaken(KeyEventInfo{vk, down, physical})) {
    } else {
      Deliver(vk, down, wasDown, physical, KeyTarget());
    }
  }
  if (homeRelease) HomeRule();
}

void SetKeypadLocked(bool locked) { InputState().locked = locked; }
bool KeypadLocked() { return InputState().locked; }
void SetPowerKeyHandler(std::function<void(bool)> handler) { InputState().power = std::move(handler); }
void SetSystemKeyHandler(std::function<bool(BYTE, bool, bool)> handler) {
  InputState().system = std::move(handler);
}
int AddKeyInterceptor(std::function<bool(const KeyEventInfo&)> interceptor) {
  return InputState().interceptors.Add(std::move(interceptor));
}
void RemoveKeyInterceptor(int id) { InputState().interceptors.Remove(id); }
int AddHotkeyListener(std::function<void(HWND, int, UINT, UINT)> listener) {
  return InputState().hotkeyListeners.Add(std::move(listener));
}
void RemoveHotkeyListener(int id) { InputState().hotkeyListeners.Remove(id); }

}  // namespace user

// ================================================================ public API
using namespace user;

SHORT WINAPI GetAsyncKeyState(int vk) {
  kern::Tick();
  return IsDown(vk) ? static_cast<SHORT>(0x8000) : 0;  // the low bit is never set, as on CE
}

SHORT WINAPI GetKeyState(int vk) {
  kern::Tick();
  if (vk <= 0 || vk > 255) return 0;
  std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
  return q && (q->keyState[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI GetKeyboardState(PBYTE keyState) {
  kern::Tick();
  if (!keyState) return FALSE;
  std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
  for (int i = 0; i < 256; ++i) keyState[i] = q ? q->keyState[i] : 0;
  return TRUE;
}

void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo) {
  kern::Tick();
  KeyEvent(vk, (flags & KEYEVENTF_KEYUP) == 0, false);  // KEYEVENTF_SILENT only mutes the click
}

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  kern::Tick();
  if (!inputs || (size != static_cast<int>(sizeof(INPUT)) && size != 28)) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type == INPUT_KEYBOARD)
      KeyEvent(static_cast<BYTE>(in.ki.wVk), (in.ki.dwFlags & KEYEVENTF_KEYUP) == 0, false);
  }
  return count;
}

BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  kern::Tick();
  if (hwnd && !Live(hwnd)) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (vk == 0 || vk > 254) {
    kern::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD tid = kern::CurrentThread();
  UINT mods = modifiers & kModMask;
  auto sameRegistration = [&](const Hotkey& hk) {
    return hk.id == id && hk.hwnd == hwnd && (hwnd || hk.tid == tid);
  };
  for (const Hotkey& hk : InputState().hotkeys) {
    if (sameRegistration(hk)) continue;  // re-registering replaces
    if (hk.vk == vk && Conflicts(hk.mods, mods)) {
      kern::SetError(ERROR_HOTKEY_ALREADY_REGISTERED);
      return FALSE;
    }
  }
  std::erase_if(InputState().hotkeys, sameRegistration);
  InputState().hotkeys.push_back(Hotkey{hwnd, tid, id, mods, vk});
  return TRUE;
}

BOOL WINAPI UnregisterHotKey(HWND hwnd, int id) {
  kern::Tick();
  DWORD tid = kern::CurrentThread();
  size_t before = InputState().hotkeys.size();
  std::erase_if(InputState().hotkeys, [&](const Hotkey& hk) {
    return hk.id == id && hk.hwnd == hwnd && (hwnd || hk.tid == tid);
  });
  if (InputState().hotkeys.size() == before) {
    kern::SetError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
  }
  return TRUE;
}

// CE: frees a key for the caller, whatever modifiers it was registered
// with and whoever registered it. `id` is the virtual key.
BOOL WINAPI UnregisterFunc1(UINT modifiers, UINT id) {
  kern::Tick();
  UINT vk = id & 0xFF;
  std::erase_if(InputState().hotkeys, [vk](const Hotkey& hk) { return hk.vk == vk; });
  return TRUE;
}

BOOL WINAPI PostKeybdMessage(HWND hwnd, UINT vk, KEY_STATE_FLAGS keyStateFlags, UINT count,
                             UINT* shiftStateBuffer, UINT* characterBuffer) {
  kern::Tick();
  HWND target = nullptr;
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    target = KeyTarget();
  } else if (!hwnd) {
    std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
    target = q ? q->focus : nullptr;
  } else {
    target = hwnd;
  }
  Window* w = Live(target);
  if (!w) {
    kern::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!characterBuffer) return TRUE;
  for (UINT i = 0; i < count; ++i) {
    UINT state = shiftStateBuffer ? shiftStateBuffer[i] : keyStateFlags;
    if ((state & KeyStatePrevDownFlag) && !(state & KeyStateDownFlag)) continue;  // a release
    // Characters change no key state: they carry none.
    PostTo(w->tid, MSG{target, WM_CHAR, characterBuffer[i], 1, 0, {}});
  }
  return TRUE;
}

BOOL WINAPI EnableHardwareKeyboard(BOOL enable) {
  kern::Tick();
  InputState().hardwareEnabled = enable != FALSE;
  InputState().hardwareOffBy = enable ? 0 : kern::CurrentProcess();
  return TRUE;
}

UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType) {
  kern::Tick();
  switch (mapType) {
    case MAPVK_VK_TO_VSC:
    case MAPVK_VSC_TO_VK:
      return code <= 0xFF ? code : 0;
    case MAPVK_VK_TO_CHAR: {
      char16_t c = CharFor(code, false, false);
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      return c;
    }
    default:
      return 0;
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  kern::Tick();
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  Window* w = Live(msg->hwnd);
  if (!w) return FALSE;
  std::shared_ptr<Queue> q = QueueOf(kern::CurrentThread(), false);
  auto keys = std::make_shared<std::array<BYTE, 256>>();
  if (q) *keys = q->keyState;
  bool shift = ((*keys)[VK_SHIFT] & 0x80) != 0;
  bool ctrl = ((*keys)[VK_CONTROL] & 0x80) != 0;
  char16_t c = CharFor(static_cast<UINT>(msg->wParam), shift, ctrl);
  if (!c) return FALSE;
  // The character comes next, before anything else queued.
  return PostTo(w->tid, MSG{msg->hwnd, WM_CHAR, c, msg->lParam, 0, {}}, keys, true) ? TRUE : FALSE;
}

BOOL WINAPI MessageBeep(UINT type) {
  kern::Tick();
  return TRUE;
}
