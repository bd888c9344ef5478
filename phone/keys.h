// The phone's keys: one table of every key with its script name, its
// virtual-key code, the PC keys that press it in the window, the label on
// the drawn body and the line of the legend. The window, the scripts (key
// names, recordings) and the README's key table all read it.
//
// Also the window's PC keyboard, reduced to what the phone needs: which
// phone key a PC key press stands for, remembered until that PC key comes
// up again, and which typed text reaches the focus window. Pure: no
// platform, no SDL, so tests can drive it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phone::keys {

enum class KeyAction { Down, Up };
enum class KeySource { Physical, Injected };

// The PC keys the window reads (the window maps its toolkit's codes to
// these). Digits are the top row; the keypad's have their own.
enum class PcKey : uint8_t {
  None,
  F1, F2, F3, F4, F10, F12,
  Home, Escape, Backspace, Delete, Enter, KeypadEnter,
  Up, Down, Left, Right, PageUp, PageDown,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadMultiply, Asterisk, Hash,
  Count
};

// Whether a PC key needs Shift to stand for a phone key.
enum class ShiftRule : uint8_t { Any, Without, With };

struct PcChord {
  PcKey key = PcKey::None;
  ShiftRule shift = ShiftRule::Any;
};

struct PhoneKey {
  const char* name;    // in scripts: press NAME
  uint8_t vk;          // what the phone's programs see
  PcChord pc[3];       // the PC keys that press it
  const char* label;   // on the drawn body (null: not on the body)
  const char* pcText;  // the PC keys as the legend writes them ("" when the row before says it)
  const char* role;    // the phone key, as the legend calls it
};

// Every key of the phone (and Delete, which a PC keyboard adds for text).
const std::vector<PhoneKey>& Table();
const PhoneKey* ByName(std::string_view name);  // without regard to case
const PhoneKey* ByVk(uint8_t vk);

// One legend line: consecutive rows of one role, their PC keys joined.
struct LegendLine {
  std::string pcKeys;
  std::string role;
};
// The last lines are the window's own keys (F12, typing).
std::vector<LegendLine> Legend();
// The legend as a Markdown table (halyard-phone --keys; the README's).
std::string LegendMarkdown();

// A phone key going down or up.
struct KeyEvent {
  uint8_t vk = 0;
  KeyAction action = KeyAction::Down;
};

// The PC keyboard as the phone sees it. A phone key is down while any PC
// key (or mouse click) that pressed it is down; each PC key's release
// releases exactly the phone key its press pressed, whatever Shift did in
// between.
struct Matcher {
  uint8_t pressedBy[static_cast<int>(PcKey::Count)] = {};
  bool clicked[256] = {};
  uint8_t downCount[256] = {};
};

// A PC key went down or up (repeat: the toolkit's own auto-repeat, which
// the phone does itself). Returns the phone key event, if any.
std::optional<KeyEvent> MatchPcKey(Matcher* m, PcKey key, KeyAction action, bool shift, bool repeat = false);
// A body key clicked with the mouse, or let go.
std::optional<KeyEvent> MatchClick(Matcher* m, uint8_t vk, KeyAction action);
// The window lost the keyboard: every phone key still down comes up.
std::vector<KeyEvent> ReleaseAll(Matcher* m);
bool IsDown(const Matcher& m, uint8_t vk);

// The text the window's text input delivered (UTF-8) as the characters
// typed into the focus window: whole, any character; digits, star and
// pound are left out (they are phone keys and arrive as key events).
std::u16string TypedText(std::string_view utf8);

}  // namespace phone::keys
