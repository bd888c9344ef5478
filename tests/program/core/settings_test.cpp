// The settings store through the registry in memory: the read rules with
// their size limits, the loaders' defaults, the writes, and the shell's
// launch line for each Start menu mode.
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "registry/registry.h"

namespace coretest {
namespace {

// Checks the settings functions against the registry in memory, from both sides. For reads, SetRaw
// stores bytes of a chosen type and length, the program's reader runs inside RunOnPhone on
// prefilled storage, and the test compares the result, the storage and a guard behind it. For
// writes, the program's function runs first, and StoredString or RegistryDword reads the value
// back. The tables of read cases call registry::Reset before each row, and OpenKeyCount shows
// whether a key was left open.
const std::u16string kKey = u"SOFTWARE\\Qelvo\\Halyard";

// Type and data are independent, which lets a test store bytes that do not suit the reader. A
// failed ASSERT leaves only this helper; the calling test goes on.
void SetRaw(const std::u16string& name, DWORD type, const std::vector<uint8_t>& data) {
  ASSERT_EQ(registry::SetValue(HKEY_LOCAL_MACHINE, kKey, name, type, data), ERROR_SUCCESS);
}

// Low byte first, two bytes per char16_t: "abc" gives 6 bytes, or 8 with the terminator. The
// registry accepts strings stored without a terminator, so the readers have to cope with both
// forms.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminated) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated) out.insert(out.end(), {0, 0});
  return out;
}

class SettingsTest : public CoreTest {};

struct DwordCase {
  const char* what;
  bool present;
  DWORD type;
  std::vector<uint8_t> data;
  bool expectRead;
  int expectValue;  // the default 77 when not read
};

// Both accepted rows are REG_DWORD with four bytes; the rows with another type or length must
// return FALSE and leave 77. The bytes are little-endian, so {0x2A, 0, 0, 0} is 42, and four 0xFF
// bytes are -1 in the signed int.
TEST_F(SettingsTest, DwordReadsOnlyWhatFitsTheInteger) {
  const std::vector<DwordCase> cases = {
      {"missing", false, REG_DWORD, {}, false, 77},
      {"a DWORD", true, REG_DWORD, {0x2A, 0, 0, 0}, true, 42},
      {"negative", true, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, true, -1},
      {"eight bytes", true, REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}, false, 77},
      {"two bytes", true, REG_BINARY, {1, 2}, false, 77},
      {"empty", true, REG_BINARY, {}, false, 77},
      // Four bytes, but not a DWORD: the string "2" would read as 50.
      {"the string 2", true, REG_SZ, {'2', 0, 0, 0}, false, 77},
      {"four binary bytes", true, REG_BINARY, {2, 0, 0, 0}, false, 77},
  };
  for (const auto& c : cases) {
    registry::Reset();
    if (c.present) SetRaw(u"_CFG_TEST", c.type, c.data);
    BOOL read = TRUE;
    int value = 0;
    int canary = 0;
    RunOnPhone([&] {
      // The second member lies directly behind the first, so a reader that copied all eight bytes
      // of the long row would change the canary.
      struct {
        int value;
        int after;
      } storage = {77, 0x5A5A5A5A};
      read = ReadSettingDword(TEXT("_CFG_TEST"), storage.value);
      value = storage.value;
      canary = storage.after;
    });
    EXPECT_EQ(read != FALSE, c.expectRead) << c.what;
    EXPECT_EQ(value, c.expectValue) << c.what;
    EXPECT_EQ(canary, 0x5A5A5A5A) << c.what;
    EXPECT_EQ(registry::OpenKeyCount(), 0) << c.what;
  }
}

TEST_F(SettingsTest, DwordWithoutTheKeyKeepsTheDefault) {
  BOOL read = TRUE;
  int value = 0;
  RunOnPhone([&] {
    int v = 30;
    read = ReadSettingDword(TEXT("_CFG_AUTOKEYLOCK"), v);
    value = v;
  });
  EXPECT_FALSE(read);
  EXPECT_EQ(value, 30);
}

struct StringCase {
  const char* what;
  std::vector<uint8_t> data;
  bool expectRead;
  std::u16string expect;  // the buffer's text afterwards ("old" when not read)
  DWORD type = REG_SZ;
};

TEST_F(SettingsTest, StringReadsStaySafeAndTerminated) {
  // The buffer holds MAX_PATH = 260 characters, terminator included. 259 characters fit with or
  // without a stored terminator; 260 unterminated ones fill all 520 bytes, leave no room for the
  // zero and must be refused, not cut short.
  std::u16string max259(259, u'a');
  std::u16string full260(260, u'b');
  std::u16string long300(300, u'c');
  std::vector<uint8_t> odd = Utf16Bytes(u"abc", false);
  odd.push_back('x');  // half a character after the last whole one
  const std::vector<StringCase> cases = {
      {"terminated", Utf16Bytes(u"\\Windows\\notes.exe", true), true, u"\\Windows\\notes.exe"},
      {"no terminator", Utf16Bytes(u"\\My Documents", false), true, u"\\My Documents"},
      {"odd byte count", odd, true, u"abc"},
      {"empty", {}, true, u""},
      {"259 characters and terminator", Utf16Bytes(max259, true), true, max259},
      {"259 characters, no terminator", Utf16Bytes(max259, false), true, max259},
      {"260 characters, no terminator", Utf16Bytes(full260, false), false, u"old"},
      {"260 characters and terminator", Utf16Bytes(full260, true), false, u"old"},
      {"300 characters", Utf16Bytes(long300, true), false, u"old"},
      // Not a string at all: read as missing.
      {"a DWORD", {0x5C, 0, 0x57, 0}, false, u"old", REG_DWORD},
      {"binary", Utf16Bytes(u"\\Windows", true), false, u"old", REG_BINARY},
  };
  for (const auto& c : cases) {
    registry::Reset();
    SetRaw(u"_CFG_QL0", c.type, c.data);
    BOOL read = FALSE;
    std::u16string text;
    bool canaryIntact = false;
    RunOnPhone([&] {
      // The caller's 260 characters, with a guard behind them.
      struct {
        WCHAR buffer[MAX_PATH];
        WCHAR guard[16];
      } storage;
      for (WCHAR& g : storage.guard) g = 0x5A5A;
      // Nonzero filler makes a missing terminator visible: a copied text longer than three
      // characters would run on into 0x4242 and differ from the expected one.
      for (WCHAR& b : storage.buffer) b = 0x4242;
      // A refused read has to leave this text alone, while the empty value counts as read and
      // replaces it with an empty string.
      storage.buffer[0] = 'o';
      storage.buffer[1] = 'l';
      storage.buffer[2] = 'd';
      storage.buffer[3] = 0;
      read = ReadSettingString(TEXT("_CFG_QL0"), storage.buffer);
      text.assign(storage.buffer, std::char_traits<char16_t>::length(storage.buffer));
      canaryIntact = true;
      for (WCHAR g : storage.guard) canaryIntact = canaryIntact && g == 0x5A5A;
    });
    EXPECT_EQ(read != FALSE, c.expectRead) << c.what;
    EXPECT_EQ(text, c.expect) << c.what;
    EXPECT_TRUE(canaryIntact) << c.what;
    EXPECT_EQ(registry::OpenKeyCount(), 0) << c.what;
  }
}

TEST_F(SettingsTest, LoadersApplyDefaultsAndNormalise) {
  struct Loaded {
    int autoKeyLock, powerSave, notWhenCharging, startMenuMode;
    BOOL fadeWithBlend, fadeWithoutBlend;
  };
  auto load = [&]() {
    Loaded l{};
    RunOnPhone([&] {
      l.autoKeyLock = LoadAutoKeyLock();
      l.powerSave = LoadPowerSave();
      l.notWhenCharging = LoadNotWhenCharging();
      l.startMenuMode = LoadStartMenuMode();
      // The fade setting also depends on the blend function: with the same registry content the
      // loader must answer FALSE once AlphaBlendProc is null.
      AlphaBlendProc = AlphaBlend;
      l.fadeWithBlend = LoadFadeAnimation();
      AlphaBlendProc = nullptr;
      l.fadeWithoutBlend = LoadFadeAnimation();
      // The loaders both return the value and store it in Settings; the two must agree.
      EXPECT_EQ(Settings.autoKeyLockSeconds, l.autoKeyLock);
      EXPECT_EQ(Settings.powerSave, l.powerSave);
      EXPECT_EQ(Settings.notWhenCharging, l.notWhenCharging);
      EXPECT_EQ(Settings.startMenuMode, l.startMenuMode);
    });
    return l;
  };
  Loaded d = load();  // a clean registry
  EXPECT_EQ(d.autoKeyLock, 30);
  EXPECT_EQ(d.powerSave, 1);
  EXPECT_EQ(d.notWhenCharging, 1);
  EXPECT_EQ(d.startMenuMode, 0);
  EXPECT_TRUE(d.fadeWithBlend);
  EXPECT_FALSE(d.fadeWithoutBlend);

  SetRaw(u"_CFG_AUTOKEYLOCK", REG_DWORD, registry::DwordBytes(90));
  // Stored as 7 but expected as 1: the loader turns this nonzero value into a plain flag.
  SetRaw(u"_CFG_POWERSAVE", REG_DWORD, registry::DwordBytes(7));
  SetRaw(u"_CFG_AUTOKEYLOCK_DWCHARGE", REG_DWORD, registry::DwordBytes(0));
  SetRaw(u"_CFG_RSTARTMENU", REG_DWORD, registry::DwordBytes(0x10002));  // signed 16 bits: 2
  SetRaw(u"_CFG_FADE_ANIMATION", REG_DWORD, registry::DwordBytes(0));
  Loaded s = load();
  EXPECT_EQ(s.autoKeyLock, 90);
  EXPECT_EQ(s.powerSave, 1);
  EXPECT_EQ(s.notWhenCharging, 0);
  EXPECT_EQ(s.startMenuMode, 2);
  EXPECT_FALSE(s.fadeWithBlend);
}

// Turns stored bytes back into text for comparison, with marker strings for an absent value or a
// wrong type. Trailing zeros are stripped, so a caller who cares about the terminator must pass
// size, which receives the raw byte count and stays untouched when the value is absent.
std::u16string StoredString(HKEY root, const std::u16string& key, const std::u16string& name,
                            DWORD* size = nullptr) {
  DWORD type = 0;
  std::vector<uint8_t> data;
  if (registry::GetValue(root, key, name, &type, &data) != ERROR_SUCCESS) return u"<absent>";
  if (size) *size = static_cast<DWORD>(data.size());
  std::u16string s;
  for (size_t i = 0; i + 1 < data.size(); i += 2) s.push_back(char16_t(data[i] | data[i + 1] << 8));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return type == REG_SZ ? s : u"<not REG_SZ>";
}

TEST_F(SettingsTest, WritesMakeTheirKeys) {
  RunOnPhone([] {
    WriteSettingDword(TEXT("_CFG_FONTSIZE"), 2);
    WriteSettingString(TEXT("_CFG_QL3"), TEXT("\\Windows\\notes.exe"));
    WriteBacklightDword(TEXT("BatteryTimeout"), 0xFFFFFFFF);
    WriteShellStartLine(TEXT("appman.exe"));
  });
  EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, kKey, u"_CFG_FONTSIZE"), 2u);
  DWORD size = 0;
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, kKey, u"_CFG_QL3", &size), u"\\Windows\\notes.exe");
  // 18 characters and the terminator make 19 * 2 = 38 bytes.
  EXPECT_EQ(size, (18u + 1) * 2) << "the byte length counts the terminator";
  EXPECT_EQ(RegistryDword(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", u"BatteryTimeout"),
            0xFFFFFFFFu);
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart", u"1"),
            u"appman.exe");
  EXPECT_EQ(registry::OpenKeyCount(), 0);
}

TEST_F(SettingsTest, ReadOpenKeyValueClosesTheKeyEitherWay) {
  registry::SetValue(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", u"ACTimeout", REG_DWORD,
                     registry::DwordBytes(60));
  BOOL found = FALSE, missing = TRUE;
  DWORD value = 0, kept = 0;
  HKEY after1 = reinterpret_cast<HKEY>(1), after2 = reinterpret_cast<HKEY>(1);
  RunOnPhone([&] {
    HKEY key = NULL;
    RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("ControlPanel\\Backlight"), 0, 0, &key);
    found = ReadOpenKeyValue(key, TEXT("ACTimeout"), value);
    after1 = key;
    // The first read closed the key and set the variable to null, so it has to be opened again.
    RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("ControlPanel\\Backlight"), 0, 0, &key);
    // Stands for the caller's default, which a missing value must not change.
    kept = 12;
    missing = ReadOpenKeyValue(key, TEXT("BatteryTimeout"), kept);
    after2 = key;
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(value, 60u);
  EXPECT_FALSE(missing);
  EXPECT_EQ(kept, 12u);
  EXPECT_EQ(after1, nullptr);
  EXPECT_EQ(after2, nullptr);
  EXPECT_EQ(registry::OpenKeyCount(), 0);
}

TEST_F(SettingsTest, StartMenuModeWritesTheShellsLaunchLine) {
  const std::u16string kDefault = u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart";
  struct Case {
    int mode;
    std::u16string line;
    DWORD stored;
  };
  // Mode 1 selects the plain switch, the tested values above it the bar variant, and 0 and -1 the
  // shell's default line. The number itself is stored unchanged: 5 stays 5 and -1 becomes
  // 0xFFFFFFFF.
  const std::vector<Case> cases = {
      {0, kDefault, 0},
      {1, u"\"\\Windows\\coretest.exe\" -startmenu", 1},
      {2, u"\"\\Windows\\coretest.exe\" -startmenu-bar", 2},
      {5, u"\"\\Windows\\coretest.exe\" -startmenu-bar", 5},
      {-1, kDefault, 0xFFFFFFFF},
  };
  // The registry is not reset between the cases, so the last one also shows that the default line
  // replaces the one mode 5 left.
  for (const auto& c : cases) {
    short kept = 99;
    RunOnPhone([&] {
      InstallStartMenu(c.mode);
      kept = Settings.startMenuMode;
    });
    EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart", u"1"),
              c.line)
        << c.mode;
    EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, kKey, u"_CFG_RSTARTMENU"), c.stored) << c.mode;
    EXPECT_EQ(kept, static_cast<short>(c.mode));
  }
}

}  // namespace
}  // namespace coretest
