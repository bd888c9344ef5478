/*
 * Holds the table of phone keys and turns PC key presses and mouse clicks into phone key events.
 * MatchPcKey and MatchClick find out which phone key is meant and pass it to Press and Release,
 * which count in the caller's Matcher how many sources hold it. An event comes out only when that
 * count leaves or returns to zero. The name lookups and the legend read the same table, so a key
 * is described in one place.
 */
#include "phone/keys.h"

#include <cctype>
#include <cstring>

#include "phone/script/script.h"

namespace phone::keys {
namespace {

using P = PcKey;
using S = ShiftRule;

}  // namespace

// Row order matters to Legend, which joins neighbouring rows of the same role into one line.
const std::vector<PhoneKey>& Table() {
  // The soft keys, Talk and End are F1-F4, the volume keys F6/F7, star and
  // pound F8/F9, as on the device. On a PC keyboard star and pound are
  // Shift+8 and Shift+3; the other shifted digits are characters to type.
  static const std::vector<PhoneKey> table = {
      {"LSOFT", 0x70, {{P::F1}}, "SOFT 1", "F1", "left soft key"},
      {"RSOFT", 0x71, {{P::F2}}, "SOFT 2", "F2", "right soft key"},
      {"TALK", 0x72, {{P::F3}}, "TALK", "F3", "Talk"},
      {"END", 0x73, {{P::F4}}, "END", "F4", "End"},
      {"HOME", 0x5B, {{P::Home}}, "HOME", "Home", "Home"},
      {"BACK", 0x1B, {{P::Escape}, {P::Backspace}}, "BACK", "Esc, Backspace", "Back"},
      {"ACTION", 0x0D, {{P::Enter}, {P::KeypadEnter}}, "OK", "Enter", "action"},
      {"UP", 0x26, {{P::Up}}, "", "arrows", "navigation pad"},
      {"DOWN", 0x28, {{P::Down}}, "", "", "navigation pad"},
      {"LEFT", 0x25, {{P::Left}}, "", "", "navigation pad"},
      {"RIGHT", 0x27, {{P::Right}}, "", "", "navigation pad"},
      {"1", '1', {{P::Digit1, S::Without}, {P::Keypad1}}, "1", "0-9", "keypad"},
      {"2", '2', {{P::Digit2, S::Without}, {P::Keypad2}}, "2 ABC", "", "keypad"},
      {"3", '3', {{P::Digit3, S::Without}, {P::Keypad3}}, "3 DEF", "", "keypad"},
      {"4", '4', {{P::Digit4, S::Without}, {P::Keypad4}}, "4 GHI", "", "keypad"},
      {"5", '5', {{P::Digit5, S::Without}, {P::Keypad5}}, "5 JKL", "", "keypad"},
      {"6", '6', {{P::Digit6, S::Without}, {P::Keypad6}}, "6 MNO", "", "keypad"},
      {"7", '7', {{P::Digit7, S::Without}, {P::Keypad7}}, "7 PQRS", "", "keypad"},
      {"8", '8', {{P::Digit8, S::Without}, {P::Keypad8}}, "8 TUV", "", "keypad"},
      {"9", '9', {{P::Digit9, S::Without}, {P::Keypad9}}, "9 WXYZ", "", "keypad"},
      {"STAR", 0x77, {{P::Digit8, S::With}, {P::Asterisk}, {P::KeypadMultiply}}, "*", "*", "keypad"},
      {"0", '0', {{P::Digit0, S::Without}, {P::Keypad0}}, "0 +", "", "keypad"},
      {"POUND", 0x78, {{P::Digit3, S::With}, {P::Hash}}, "#", "#", "keypad"},
      {"VOLUP", 0x75, {{P::PageUp}}, "+", "PgUp", "volume up"},
      {"VOLDOWN", 0x76, {{P::PageDown}}, "-", "PgDn", "volume down"},
      {"POWER", 0xDF, {{P::F10}}, "POWER", "F10", "Power"},
      {"DELETE", 0x2E, {{P::Delete}}, nullptr, "Delete", "delete (in text)"},
  };
  return table;
}

const PhoneKey* ByName(std::string_view name) {
  for (const PhoneKey& k : Table()) {
    size_t n = std::strlen(k.name);
    if (name.size() != n) continue;
    bool same = true;
    // Only the given name is raised to upper case, so the names in the table must be upper case
    // themselves: "back" finds BACK.
    for (size_t i = 0; i < n && same; ++i)
      same = std::toupper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(k.name[i]);
    if (same) return &k;
  }
  return nullptr;
}

const PhoneKey* ByVk(uint8_t vk) {
  for (const PhoneKey& k : Table())
    if (k.vk == vk) return &k;
  return nullptr;
}

std::vector<LegendLine> Legend() {
  std::vector<LegendLine> out;
  for (const PhoneKey& k : Table()) {
    // The keypad rows run from "1" to "POUND" and collect "0-9, *, #"; rows with an empty pcText
    // join their line without adding to it. The first row of a role must have the text, since it
    // starts the line.
    if (!out.empty() && out.back().role == k.role) {
      if (*k.pcText) out.back().pcKeys += std::string(", ") + k.pcText;
      continue;
    }
    out.push_back({k.pcText, k.role});
  }
  // The window's own keys, which are no phone keys.
  out.push_back({"F12", "screenshot"});
  out.push_back({"letters, punctuation", "typed into the focused window"});
  return out;
}

std::string LegendMarkdown() {
  std::string out = "| PC key | Phone key |\n|---|---|\n";
  for (const LegendLine& line : Legend()) out += "| " + line.pcKeys + " | " + line.role + " |\n";
  return out;
}

namespace {

// The shift state picks between chords on one PC key: Digit8 gives 0x77 (star) with Shift and '8'
// without. The result 0 means no match, so no phone key may have the code 0.
uint8_t PhoneKeyOf(PcKey key, bool shift) {
  for (const PhoneKey& k : Table())
    for (const PcChord& c : k.pc) {
      if (c.key != key || c.key == PcKey::None) continue;
      if (c.shift == ShiftRule::Any || (c.shift == ShiftRule::With) == shift) return k.vk;
    }
  return 0;
}

std::optional<KeyEvent> Press(Matcher* m, uint8_t vk) {
  // With Escape and Backspace both held, BACK goes down once at the first press and up once when
  // the second of them is released.
  if (m->downCount[vk]++ == 0) return KeyEvent{vk, KeyAction::Down};
  return std::nullopt;
}

std::optional<KeyEvent> Release(Matcher* m, uint8_t vk) {
  if (m->downCount[vk] == 0) return std::nullopt;
  if (--m->downCount[vk] == 0) return KeyEvent{vk, KeyAction::Up};
  return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> MatchPcKey(Matcher* m, PcKey key, KeyAction action, bool shift, bool repeat) {
  int slot = static_cast<int>(key);
  if (key == PcKey::None || slot >= static_cast<int>(PcKey::Count)) return std::nullopt;
  if (action == KeyAction::Down) {
    if (repeat || m->pressedBy[slot]) return std::nullopt;
    uint8_t vk = PhoneKeyOf(key, shift);
    if (!vk) return std::nullopt;
    // The phone key is remembered per PC key, and the release reads it from here instead of
    // looking at Shift again. If Shift is let go before the 8, star is still the key that comes
    // up.
    m->pressedBy[slot] = vk;
    return Press(m, vk);
  }
  uint8_t vk = m->pressedBy[slot];
  if (!vk) return std::nullopt;
  m->pressedBy[slot] = 0;
  return Release(m, vk);
}

std::optional<KeyEvent> MatchClick(Matcher* m, uint8_t vk, KeyAction action) {
  if (action == KeyAction::Down) {
    // Clicks have their own flag, so a phone key held by mouse and keyboard together counts two
    // holders and stays down until both let go.
    if (m->clicked[vk]) return std::nullopt;
    m->clicked[vk] = true;
    return Press(m, vk);
  }
  if (!m->clicked[vk]) return std::nullopt;
  m->clicked[vk] = false;
  return Release(m, vk);
}

std::vector<KeyEvent> ReleaseAll(Matcher* m) {
  std::vector<KeyEvent> out;
  // One Up per held key, whatever its count. The counter is an int because a uint8_t would wrap
  // from 255 to 0 and never end the loop. After the reset, a late release from the keyboard or
  // mouse finds nothing held and gives no event.
  for (int vk = 0; vk < 256; ++vk)
    if (m->downCount[vk]) out.push_back({static_cast<uint8_t>(vk), KeyAction::Up});
  *m = Matcher{};
  return out;
}

bool IsDown(const Matcher& m, uint8_t vk) { return m.downCount[vk] != 0; }

std::u16string TypedText(std::string_view utf8) {
  std::u16string all;
  if (!script::Utf8ToUtf16(utf8, &all)) return std::u16string();
  std::u16string out;
  for (char16_t c : all) {
    // Digits, star and pound already arrive as phone keys through the table, so passing them on as
    // text would enter them twice: "a1*b" leaves "ab".
    if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#') continue;
    if (c < 0x20 || c == 0x7F) continue;  // control keys are keys, not text
    out.push_back(c);
  }
  return out;
}

}  // namespace phone::keys
