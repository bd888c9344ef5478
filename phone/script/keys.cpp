// Key names of the script language and the VK_ names `inject` accepts.
#include <cctype>
#include <cstring>

#include "phone/keys.h"
#include "phone/script/script.h"

namespace phone::script {
namespace {

// Turns key names into virtual-key codes and back. KeyByName and KeyName ask the shared phone key
// table, while VirtualKey tries its own table of VK_ names, then the patterns for letters, digits,
// function and numpad keys, and takes text without the VK_ prefix as a number. No state is kept,
// and an unknown key comes back as an empty optional or a null pointer.
struct NamedKey {
  const char* name;
  uint8_t vk;
};

// Names must be in upper case, as SameNoCase folds only the script's text. Two names may share a
// code (VK_ESCAPE and VK_TBACK are both 0x1B), since lookup here goes only from name to code.
constexpr NamedKey kVirtualKeys[] = {
    {"VK_LBUTTON", 0x01},  {"VK_RBUTTON", 0x02},   {"VK_CANCEL", 0x03},
    {"VK_MBUTTON", 0x04},  {"VK_BACK", 0x08},      {"VK_TAB", 0x09},
    {"VK_CLEAR", 0x0C},    {"VK_RETURN", 0x0D},    {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11},  {"VK_MENU", 0x12},      {"VK_PAUSE", 0x13},
    {"VK_CAPITAL", 0x14},  {"VK_ESCAPE", 0x1B},    {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21},    {"VK_NEXT", 0x22},      {"VK_END", 0x23},
    {"VK_HOME", 0x24},     {"VK_LEFT", 0x25},      {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27},    {"VK_DOWN", 0x28},      {"VK_SELECT", 0x29},
    {"VK_PRINT", 0x2A},    {"VK_EXECUTE", 0x2B},   {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D},   {"VK_DELETE", 0x2E},    {"VK_HELP", 0x2F},
    {"VK_LWIN", 0x5B},     {"VK_RWIN", 0x5C},      {"VK_APPS", 0x5D},
    {"VK_SLEEP", 0x5F},    {"VK_MULTIPLY", 0x6A},  {"VK_ADD", 0x6B},
    {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F},   {"VK_NUMLOCK", 0x90},   {"VK_SCROLL", 0x91},
    {"VK_LSHIFT", 0xA0},   {"VK_RSHIFT", 0xA1},    {"VK_LCONTROL", 0xA2},
    {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4},     {"VK_RMENU", 0xA5},
    {"VK_OFF", 0xDF},
    // The Smartphone's names for its keys.
    {"VK_TSOFT1", 0x70},   {"VK_TSOFT2", 0x71},    {"VK_TTALK", 0x72},
    {"VK_TEND", 0x73},     {"VK_THOME", 0x5B},     {"VK_TBACK", 0x1B},
    {"VK_TACTION", 0x0D},  {"VK_TUP", 0x26},       {"VK_TDOWN", 0x28},
    {"VK_TLEFT", 0x25},    {"VK_TRIGHT", 0x27},    {"VK_TVOLUMEUP", 0x75},
    {"VK_TVOLUMEDOWN", 0x76}, {"VK_TSTAR", 0x77},  {"VK_TPOUND", 0x78},
    {"VK_TRECORD", 0x79},  {"VK_TSPEAKERPHONE_TOGGLE", 0x7F},
    {"VK_TFLIP", 0x80},    {"VK_TPOWER", 0x81},
};

// Folds a but not b, so a lower-case letter in b would never match.
bool SameNoCase(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
      return false;
  return true;
}

}  // namespace

// The phone's keys are those of the one key table the window uses too.
std::optional<uint8_t> KeyByName(std::string_view name) {
  if (const keys::PhoneKey* k = keys::ByName(name)) return k->vk;
  return std::nullopt;
}

// Null when the phone has no key with this code, so the caller must test the result.
const char* KeyName(uint8_t vk) {
  const keys::PhoneKey* k = keys::ByVk(vk);
  return k ? k->name : nullptr;
}

std::optional<uint8_t> VirtualKey(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.size() > 3 && SameNoCase(text.substr(0, 3), "VK_")) {
    for (const auto& k : kVirtualKeys)
      if (SameNoCase(text, k.name)) return k.vk;
    std::string_view rest = text.substr(3);
    // VK_A..VK_Z and VK_0..VK_9 are the characters themselves.
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0])))
      return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(rest[0])));
    // VK_F1..VK_F24
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
      int n = 0;
      for (size_t i = 1; i < rest.size(); ++i) {
        // The test on n comes before each further digit, so n never passes 1009 and a long run of
        // digits cannot overflow it.
        if (!std::isdigit(static_cast<unsigned char>(rest[i])) || n > 100) return std::nullopt;
        n = n * 10 + (rest[i] - '0');
      }
      // VK_F5 gives 0x6F + 5 = 0x74. VK_F05 is refused for its leading zero, and VK_F alone was
      // already taken as the letter.
      if (n >= 1 && n <= 24 && rest[1] != '0') return static_cast<uint8_t>(0x6F + n);
    }
    // VK_NUMPAD0..VK_NUMPAD9
    if (rest.size() == 7 && SameNoCase(rest.substr(0, 6), "NUMPAD") &&
        std::isdigit(static_cast<unsigned char>(rest[6])))
      return static_cast<uint8_t>(0x60 + (rest[6] - '0'));
    // Text with the VK_ prefix ends here and is never tried as a number.
    return std::nullopt;
  }
  // A number, decimal or 0x hex, 1-254.
  uint64_t value = 0;
  // Both 0 and 255 fail; 0x1B gives 27. The limit also makes the cast below lossless.
  if (!ParseUnsigned(text, 254, &value) || value < 1) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace phone::script
