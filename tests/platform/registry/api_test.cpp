/*
 * Drives the registry through its Win32 calls and its registry:: host functions, and checks return
 * codes, sizes and stored bytes against exact values. The registry is shared by the whole process,
 * so the fixture resets it around each test and a test can count on an empty tree. A typical test
 * creates a key through the fixture, writes raw bytes, reads them back by another route such as
 * another spelling, an enumeration or a second handle, and then closes what it opened. Handles
 * have to be closed even when their key is gone, and one test counts the open ones to prove it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "registry/registry.h"

namespace {

// Reset runs on both sides of a test: before it, so that leftovers of other code cannot disturb
// exact enumerations and dumps, and after it, so that a test that stops at a failed ASSERT leaves
// no keys behind.
class RegistryApi : public testing::Test {
 protected:
  void SetUp() override { registry::Reset(); }
  void TearDown() override { registry::Reset(); }

  // Returns an open handle that the caller must close. The disposition is dropped, so the helper
  // also serves to get a further handle to a key that exists. Root may be any open key, which
  // makes the path relative to it. If the creation fails, the test is marked as failed but goes on
  // with whatever handle came back.
  HKEY Create(const WCHAR* path, HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY k = nullptr;
    DWORD disp = 0;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, 0, nullptr, &k, &disp), ERROR_SUCCESS);
    return k;
  }
  // Hands back the return code instead of checking it, because some tests expect the write to
  // fail. A null name addresses the default value.
  static LONG SetBytes(HKEY k, const WCHAR* name, DWORD type, const std::vector<uint8_t>& b) {
    return RegSetValueExW(k, name, 0, type, b.data(), static_cast<DWORD>(b.size()));
  }
  // Walks the indexes from 0 until ERROR_NO_MORE_ITEMS, so the result shows the enumeration order
  // as well as the names. Any other error fails the test and leaves the loop, which would
  // otherwise have no end.
  static std::vector<std::u16string> ValueNames(HKEY k) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      // Set anew in each round, since the call overwrites it with the length of the name it found.
      // The room counts the terminator, so names of up to 63 characters fit.
      DWORD chars = 64;
      LONG rc = RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, chars);
    }
    return names;
  }
  // The same walk as ValueNames, over the direct subkeys: deeper levels do not appear, and names
  // come back in the case they were created with.
  static std::vector<std::u16string> SubkeyNames(HKEY k) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      DWORD chars = 64;
      LONG rc = RegEnumKeyExW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, chars);
    }
    return names;
  }
};

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15 and so on, with 253 at index 36 wrapping to 4 at index
// 37. As 7 is odd, the sequence repeats only after 256 bytes, so data copied from a slightly wrong
// offset does not compare equal.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

TEST_F(RegistryApi, QuerySizeRules) {
  HKEY k = Create(u"Software\\Sizes");
  const std::vector<uint8_t> value = Pattern(1000);
  ASSERT_EQ(SetBytes(k, u"Order", REG_BINARY, value), ERROR_SUCCESS);

  // No buffer: the size and the type.
  DWORD type = 0, size = 0;
  // With a null buffer the incoming size does not matter: the call succeeds and reports how much
  // room the value needs.
  EXPECT_EQ(RegQueryValueExW(k, u"Order", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(size, 1000u);
  // With all outputs null the call still succeeds, which makes it a plain test for whether the
  // value exists.
  EXPECT_EQ(RegQueryValueExW(k, u"Order", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // Too small: the first bytes, the full size, ERROR_MORE_DATA, nothing past it.
  std::vector<uint8_t> buf(1024, 0xEE);
  // The size goes in as the room in the buffer and comes out as the full size of the value, here
  // 780 in and 1000 out. It must therefore be set again before each query.
  size = 780;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Order", nullptr, &type, buf.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_TRUE(std::equal(value.begin(), value.begin() + 780, buf.begin()));
  // The stored byte at index 780 is 5461 modulo 256, or 0x55, so one byte copied too many would
  // replace the 0xEE filler and show here.
  EXPECT_EQ(buf[780], 0xEE);

  // Exactly the size, and more than it.
  for (DWORD room : {1000u, 1024u}) {
    // Filled afresh so that the bytes compared below come from this round's call and not from the
    // one before.
    std::fill(buf.begin(), buf.end(), 0xEE);
    size = room;
    EXPECT_EQ(RegQueryValueExW(k, u"Order", nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1000u);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), buf.begin()));
    // With room for exactly 1000 the filler after the value is not checked; with 1024 it must
    // survive, as the call may not use spare room.
    if (room > 1000) {
      EXPECT_EQ(buf[1000], 0xEE);
    }
  }

  size = 4;
  // A buffer without a size pointer is refused, because the call could not know how much it may
  // write.
  EXPECT_EQ(RegQueryValueExW(k, u"Order", nullptr, nullptr, buf.data(), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

// The registry stores bytes, not text: a REG_SZ value comes back with the length it was written
// with, and the reader has to cope with a missing terminator.
TEST_F(RegistryApi, StringWithoutTerminatorComesBackAsStored) {
  HKEY k = Create(u"Software\\Strings");
  const WCHAR text[] = u"abc";
  // Six bytes are the three characters of "abc" at two bytes each. The array itself holds eight,
  // so the terminator is left out on purpose.
  ASSERT_EQ(RegSetValueExW(k, u"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 6),
            ERROR_SUCCESS);
  WCHAR buf[8];
  // The filler makes an added terminator visible: the fourth character would turn from # into
  // zero.
  std::fill(std::begin(buf), std::end(buf), u'#');
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Bare", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::u16string(buf, 4), u"abc#");  // no terminator added
  // A string that does not fit: its first bytes.
  size = 4;
  // Four bytes hold two of the three characters. The size still comes back as 6, so the caller
  // learns how much to allocate.
  EXPECT_EQ(RegQueryValueExW(k, u"Bare", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  RegCloseKey(k);
}

TEST_F(RegistryApi, NamesMatchWithoutCaseAndKeepTheirCase) {
  // The last part starts with a letter outside ASCII, so that matching without case is tested
  // beyond A to Z.
  HKEY k = Create(u"Software\\MyApp\\\u00C4rger");
  ASSERT_EQ(SetBytes(k, u"Volume", REG_DWORD, registry::DwordBytes(5)), ERROR_SUCCESS);
  RegCloseKey(k);

  HKEY o = nullptr;
  // Opens the same key with the case of its letters changed, the accented one included, and with a
  // leading backslash.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\myapp\\\u00E4RGER", 0, 0, &o),
            ERROR_SUCCESS);
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(o, u"VOLUME", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 5u);
  // A write under another spelling replaces the data of the existing value. It neither adds a
  // second value nor renames the first, so the list below still holds just "Volume".
  ASSERT_EQ(SetBytes(o, u"volume", REG_DWORD, registry::DwordBytes(6)), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(o), std::vector<std::u16string>{u"Volume"});
  RegCloseKey(o);

  HKEY app = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\MYAPP", 0, 0, &app), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(app), std::vector<std::u16string>{u"\u00C4rger"});
  DWORD disp = 0;
  HKEY again = nullptr;
  // Creating under another spelling finds the existing key and says so in the disposition, instead
  // of adding a sibling that differs in case alone.
  EXPECT_EQ(RegCreateKeyExW(app, u"\u00E4RGER", 0, nullptr, 0, 0, nullptr, &again, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);
  RegCloseKey(app);
}

TEST_F(RegistryApi, PathsAndDisposition) {
  HKEY k = nullptr;
  DWORD disp = 0;
  // Creates both levels in one call, since A does not exist yet. The disposition speaks of the
  // last part, B.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\A\\B", 0, nullptr, 0, 0, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(k);
  // One leading and one trailing backslash are ignored, and an empty or null path opens the root
  // itself. An empty part elsewhere, as in A\\B or after two leading backslashes, is a malformed
  // path, which is told apart from a well-formed path that leads nowhere.
  const struct {
    const WCHAR* path;
    LONG rc;
  } cases[] = {
      {u"A\\B", ERROR_SUCCESS},    {u"\\A\\B", ERROR_SUCCESS},  {u"A\\B\\", ERROR_SUCCESS},
      {u"", ERROR_SUCCESS},        {nullptr, ERROR_SUCCESS},    {u"A\\\\B", ERROR_INVALID_PARAMETER},
      {u"\\\\A", ERROR_INVALID_PARAMETER}, {u"A\\C", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message. The path is narrowed character by character, which is
    // enough as the paths in the table are ASCII; null gets a name of its own.
    SCOPED_TRACE(c.path ? std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path))
                        : std::string("NULL"));
    // Starts as a non-null value so that the check for null after a failed open proves that the
    // call cleared it.
    HKEY o = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &o), c.rc);
    if (c.rc == ERROR_SUCCESS)
      EXPECT_EQ(RegCloseKey(o), ERROR_SUCCESS);
    else
      EXPECT_EQ(o, nullptr);
  }
  // The key is under HKCU only.
  HKEY o;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &o), ERROR_FILE_NOT_FOUND);
  // A name longer than Win32 allows; a tree deeper than it allows.
  std::u16string longName(256, u'n');
  // 256 characters are one more than the 255 a key name may have.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, 0, nullptr, &o, &disp),
            ERROR_INVALID_PARAMETER);
  std::u16string deep;
  // Each round adds one level. The backslash after the last d is a trailing one and is ignored, so
  // the result is 510 levels and not 511.
  for (int i = 0; i < 510; ++i) deep += u"d\\";
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, deep.c_str(), 0, nullptr, 0, 0, nullptr, &o, &disp),
            ERROR_SUCCESS);  // 510 levels
  // Adds levels 511 and 512 relative to the open key, and both are accepted.
  EXPECT_EQ(RegCreateKeyExW(o, u"one\\two", 0, nullptr, 0, 0, nullptr, &k, &disp), ERROR_SUCCESS);
  HKEY tooDeep;
  // This would be level 513. The depth is counted from the root, not from the handle the path
  // starts at, or a single part would pass.
  EXPECT_EQ(RegCreateKeyExW(k, u"three", 0, nullptr, 0, 0, nullptr, &tooDeep, &disp),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
  RegCloseKey(o);
}

TEST_F(RegistryApi, EnumerationFollowsCreationOrder) {
  HKEY k = Create(u"Order");
  for (const WCHAR* n : {u"c", u"a", u"b"}) ASSERT_EQ(SetBytes(k, n, REG_DWORD, registry::DwordBytes(1)), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(k), (std::vector<std::u16string>{u"c", u"a", u"b"}));
  // Deletion matches without case too: "A" removes "a", and so the second deletion finds nothing.
  EXPECT_EQ(RegDeleteValueW(k, u"A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"a"), ERROR_FILE_NOT_FOUND);
  // A value that is deleted and set again goes to the end, whereas overwriting c leaves it first.
  // That turns c, a, b into c, b, a.
  ASSERT_EQ(SetBytes(k, u"a", REG_DWORD, registry::DwordBytes(1)), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, u"c", REG_DWORD, registry::DwordBytes(2)), ERROR_SUCCESS);  // keeps its place
  EXPECT_EQ(ValueNames(k), (std::vector<std::u16string>{u"c", u"b", u"a"}));

  // The new handles are closed at once: a key lives on without an open handle.
  for (const WCHAR* n : {u"Zeta", u"alpha", u"Mid"}) RegCloseKey(Create(n, k));
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));

  // A name buffer too small for the name and its terminator.
  WCHAR name[4];
  // "Zeta" needs five characters with its terminator, so four are too few although the letters
  // alone would fit.
  DWORD chars = 4;
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  WCHAR big[5];
  chars = 5;
  EXPECT_EQ(RegEnumKeyExW(k, 0, big, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // On success the count leaves the terminator out: room for 5 went in, 4 comes back.
  EXPECT_EQ(chars, 4u);

  // Enumerating values delivers data by the query's size rules.
  BYTE data[2];
  // Value 0 is c, a DWORD holding 2, so it needs four bytes where two are offered. The name, type
  // and full size arrive all the same, and the data is cut to its first bytes. The low byte comes
  // first, hence data[0] is 2.
  DWORD size = 2, type = 0;
  chars = 4;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(std::u16string(name), u"c");
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data[0], 2);
  RegCloseKey(k);
}

TEST_F(RegistryApi, QueryInfoKeyCountsAndLengths) {
  HKEY k = Create(u"Info");
  RegCloseKey(Create(u"Short", k));
  RegCloseKey(Create(u"Much Longer", k));
  ASSERT_EQ(SetBytes(k, u"v", REG_BINARY, Pattern(40)), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, u"Longest name", REG_BINARY, Pattern(3)), ERROR_SUCCESS);
  // The null name makes this the default value, which counts as the third value below.
  ASSERT_EQ(SetBytes(k, nullptr, REG_SZ, registry::StringBytes(u"default")), ERROR_SUCCESS);
  // The outputs start at 9, a number none of the checked results has, so a field the call leaves
  // alone cannot pass, not even the class length of 0.
  DWORD subKeys = 9, maxSub = 9, maxClass = 9, values = 9, maxName = 9, maxData = 9, sec = 9;
  FILETIME ft{1, 1};
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, &maxClass, &values,
                             &maxName, &maxData, &sec, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // Name lengths are in characters without the terminator: 11 for "Much Longer" and 12 for
  // "Longest name". The data length is in bytes, 40 for the value v.
  EXPECT_EQ(maxSub, 11u);
  EXPECT_EQ(maxClass, 0u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 12u);
  EXPECT_EQ(maxData, 40u);
  // The default value is named by NULL and by "".
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // "default" has seven characters; with the terminator that StringBytes adds there are eight, at
  // two bytes each.
  EXPECT_EQ(size, 16u);
  RegCloseKey(k);
}

TEST_F(RegistryApi, DeletingAKeyTakesItsSubkeysAndStalesItsHandles) {
  // Holds a handle to the deepest key and one to the top, to show that deleting the top reaches
  // both.
  HKEY c = Create(u"Top\\Mid\\Leaf");
  HKEY top = Create(u"Top");
  ASSERT_EQ(SetBytes(c, u"x", REG_DWORD, registry::DwordBytes(1)), ERROR_SUCCESS);
  // Open handles do not prevent the deletion, and the whole subtree goes in one call.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"top"), ERROR_SUCCESS);

  DWORD size = 0;
  // A stale handle reports ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE: the handle is still open,
  // but its key is gone. The calls below must agree on that, whether they read, write, create,
  // open or enumerate.
  EXPECT_EQ(RegQueryValueExW(c, u"x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetBytes(top, u"y", REG_DWORD, registry::DwordBytes(1)), ERROR_KEY_DELETED);
  HKEY sub = nullptr;
  DWORD disp;
  EXPECT_EQ(RegCreateKeyExW(top, u"New", 0, nullptr, 0, 0, nullptr, &sub, &disp), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyExW(top, u"", 0, 0, &sub), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExW(top, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Through a live root the same key is simply not found, as no stale handle is involved.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Top\\Mid", 0, 0, &sub), ERROR_FILE_NOT_FOUND);

  // Made again, it is a new key: nothing of the old one comes back, and the
  // old handle stays stale.
  HKEY again = Create(u"Top");
  EXPECT_TRUE(SubkeyNames(again).empty());
  EXPECT_EQ(SetBytes(top, u"y", REG_DWORD, registry::DwordBytes(1)), ERROR_KEY_DELETED);
  // Stale handles still have to be closed, and closing works once; the second close of top finds
  // no such handle.
  EXPECT_EQ(RegCloseKey(c), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(top), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(top), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Top\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);  // a root
  // Null is refused here, although RegOpenKeyExW takes it for the key itself. An empty path does
  // name the root, and a root cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  // Zero shows that stale handles were released by their close and that the failed creates and
  // opens above left no handle open.
  EXPECT_EQ(registry::OpenKeyCount(), 0);
}

TEST_F(RegistryApi, BadHandles) {
  DWORD size;
  HKEY k = Create(u"Gone");
  RegCloseKey(k);
  // After its close a handle is unknown, which is a different error from that of an open handle to
  // a deleted key.
  EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(nullptr, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  // The error is both returned and set as the thread's last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // Closing a predefined root succeeds without effect: the calls below go on using it.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // Null data is valid just with a size of zero, which stores an empty value; three bytes from
  // nowhere are refused.
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"AtTheRoot", 0, REG_BINARY, nullptr, 3),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"AtTheRoot", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
}

TEST_F(RegistryApi, ChangeHookSeesEachChangeOnce) {
  std::vector<std::tuple<HKEY, std::u16string, std::u16string>> seen;
  // The hook gets the root, the path below it and a value name. An empty name reports a change to
  // the key itself, and setting and deleting a value look alike to it.
  registry::OnChange([&](HKEY root, const std::u16string& path, const std::u16string& name) {
    seen.emplace_back(root, path, name);
  });
  // Makes two levels but gives one report, for the full path, without the leading backslash.
  HKEY k = Create(u"\\ControlPanel\\Backlight");
  ASSERT_EQ(SetBytes(k, u"BatteryTimeout", REG_DWORD, registry::DwordBytes(30)), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(k, u"batterytimeout", REG_DWORD, registry::DwordBytes(30)), ERROR_SUCCESS);  // no change
  // Reported as "BatteryTimeout", the stored spelling, not the one passed in.
  ASSERT_EQ(RegDeleteValueW(k, u"BATTERYTIMEOUT"), ERROR_SUCCESS);
  RegCloseKey(k);
  RegCloseKey(Create(u"ControlPanel\\Backlight"));  // exists: no change
  // The host function creates the missing key first, so this one call gives two reports: one for
  // the key and one for the value.
  ASSERT_EQ(registry::SetValue(HKEY_CURRENT_USER, u"Host", u"v", REG_SZ, registry::StringBytes(u"x")),
            ERROR_SUCCESS);
  // Deleting a tree gives one report, for its top key; Backlight below it is not reported
  // separately.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"controlpanel"), ERROR_SUCCESS);
  using T = std::tuple<HKEY, std::u16string, std::u16string>;
  EXPECT_EQ(seen, (std::vector<T>{
                      T{HKEY_LOCAL_MACHINE, u"ControlPanel\\Backlight", u""},
                      T{HKEY_LOCAL_MACHINE, u"ControlPanel\\Backlight", u"BatteryTimeout"},
                      T{HKEY_LOCAL_MACHINE, u"ControlPanel\\Backlight", u"BatteryTimeout"},
                      T{HKEY_CURRENT_USER, u"Host", u""},
                      T{HKEY_CURRENT_USER, u"Host", u"v"},
                      T{HKEY_LOCAL_MACHINE, u"ControlPanel", u""},
                  }));
}

TEST_F(RegistryApi, HostHelpersAndDump) {
  HKEY root;
  std::u16string path;
  ASSERT_TRUE(registry::SplitRootPath(u"HKLM\\Software\\Halyard", &root, &path));
  EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(path, u"Software\\Halyard");
  // The calls below keep using root and path from the first split, so a refused split has to leave
  // both as they were.
  EXPECT_FALSE(registry::SplitRootPath(u"HKXX\\Software", &root, &path));
  EXPECT_EQ(registry::RootByName(u"hkey_current_user"), HKEY_CURRENT_USER);

  ASSERT_EQ(registry::SetValue(root, path, u"Name", REG_SZ, registry::StringBytes(u"Hal \"y\"")),
            ERROR_SUCCESS);
  ASSERT_EQ(registry::SetValue(root, path, u"Count", REG_DWORD, registry::DwordBytes(31)), ERROR_SUCCESS);
  // Two strings in UTF-16 with the low byte first: a and its terminator, b and its terminator,
  // then one more zero character that ends the list.
  const uint8_t list[] = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
  ASSERT_EQ(registry::SetValue(root, path, u"List", REG_MULTI_SZ, {list, list + sizeof list}), ERROR_SUCCESS);
  ASSERT_EQ(registry::SetValue(root, path, u"Raw", REG_BINARY, {0x0a, 0xff}), ERROR_SUCCESS);
  // Two zero characters and no text: the dump shows this as an empty list, not as a list with an
  // empty string.
  ASSERT_EQ(registry::SetValue(HKEY_CURRENT_USER, u"Empty", u"", REG_MULTI_SZ, {0, 0, 0, 0}), ERROR_SUCCESS);
  DWORD type;
  std::vector<uint8_t> data;
  ASSERT_EQ(registry::GetValue(root, u"SOFTWARE\\halyard", u"count", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(data, registry::DwordBytes(31));
  EXPECT_EQ(registry::GetValue(root, path, u"nope", &type, &data), ERROR_FILE_NOT_FOUND);

  // Compared as one exact text, so order counts: HKEY_LOCAL_MACHINE comes first, a parent precedes
  // its subkey and values keep the order they were set in. Software has an entry although it holds
  // no values. Quotes and backslashes are escaped, a DWORD is a plain number and binary data
  // becomes hex digits.
  EXPECT_EQ(registry::DumpJson(),
            "{\n"
            "  \"HKEY_LOCAL_MACHINE\\\\Software\": {},\n"
            "  \"HKEY_LOCAL_MACHINE\\\\Software\\\\Halyard\": {\"Name\": {\"type\": \"REG_SZ\", "
            "\"data\": \"Hal \\\"y\\\"\"}, \"Count\": {\"type\": \"REG_DWORD\", \"data\": 31}, "
            "\"List\": {\"type\": \"REG_MULTI_SZ\", \"data\": [\"a\", \"b\"]}, "
            "\"Raw\": {\"type\": \"REG_BINARY\", \"hex\": \"0aff\"}},\n"
            "  \"HKEY_CURRENT_USER\\\\Empty\": {\"\": {\"type\": \"REG_MULTI_SZ\", \"data\": []}}\n"
            "}\n");

  EXPECT_EQ(registry::DeleteValue(root, path, u"RAW"), ERROR_SUCCESS);
  // Takes Halyard along with its parent, while the key under the other root stays.
  EXPECT_EQ(registry::DeleteKey(root, u"software"), ERROR_SUCCESS);
  EXPECT_FALSE(registry::KeyExists(root, path));
  EXPECT_TRUE(registry::KeyExists(HKEY_CURRENT_USER, u"empty"));
}

}  // namespace
