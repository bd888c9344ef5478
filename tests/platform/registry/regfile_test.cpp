/*
 * Checks the .reg writer and parser against each other and against fixed text. Trees are built by
 * hand with AddKey and AddValue, turned to text by WriteRegFile, read back by ParseRegFile and
 * compared through the dumps that Describe makes. Further tests pin the exact text written, the
 * looser spellings that are also read, and the message and line number given for malformed input.
 * Roots are reached by index: 0 is HKEY_LOCAL_MACHINE, 1 HKEY_CURRENT_USER and 2
 * HKEY_CLASSES_ROOT.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "crt/utf.h"
#include "registry/regfile.h"

namespace {

using registry::Key;
using registry::Tree;
using registry::Value;

// Gives the bytes of s as UTF-16 with the low byte first, then two zero bytes unless terminator is
// false: "ab" becomes 61 00 62 00 00 00. A plain literal or array converts to a view that stops at
// its first NUL, so text with a NUL inside must come as a std::u16string with an explicit length.
std::vector<uint8_t> Units(std::u16string_view s, bool terminator = true) {
  std::vector<uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminator) b.insert(b.end(), {0, 0});
  return b;
}

// Appends directly to the parent's vector, with no look for a key of the same name. The parent's
// shared_ptr owns the new key, so the returned pointer stays good while the tree holds it, even
// when the vector grows.
Key* AddKey(Key* parent, std::u16string name) {
  auto k = std::make_shared<Key>();
  k->name = std::move(name);
  k->root = parent->root;
  k->parent = parent;
  parent->subkeys.push_back(k);
  return k.get();
}

// Type and data are stored as given and not checked against each other. The round-trip test relies
// on this for a REG_DWORD of three bytes or a string of odd size.
void AddValue(Key* key, std::u16string name, DWORD type, std::vector<uint8_t> data) {
  key->values.push_back(Value{std::move(name), type, std::move(data)});
}

// Dumps a key and, through recursion, all below it, two spaces deeper for each level. Values come
// as type number and decimal bytes, so a DWORD 1 named v reads "v type 4: 1 0 0 0". Order is part
// of the text: two trees with the same content in another order do not compare equal.
std::string Describe(const Key& k, int depth = 0) {
  std::string out(depth * 2, ' ');
  out += "[" + crt::Utf8FromWide(k.name) + "]\n";
  for (const Value& v : k.values) {
    out += std::string(depth * 2 + 2, ' ') + crt::Utf8FromWide(v.name) + " type " +
           std::to_string(v.type) + ":";
    for (uint8_t b : v.data) out += " " + std::to_string(b);
    out += "\n";
  }
  for (const auto& s : k.subkeys) out += Describe(*s, depth + 1);
  return out;
}

// Takes the roots in index order, so a key that comes back under the wrong root changes the text.
std::string Describe(const Tree& t) {
  std::string out;
  for (const auto& r : t.roots) out += Describe(*r);
  return out;
}

// Names and data that a line of text cannot hold as they are.
TEST(RegFile, NastyValuesAndNamesRoundTripByteForByte) {
  // A high surrogate with no low half after it, set between two letters. The closing 0 is needed
  // because the array is turned into a string by looking for its end.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  const char16_t loneLow[] = {0xDC00, 0};
  // Three groups: strings whose bytes are not simply text with one terminator, other types with
  // fitting and unfitting sizes, and names made of characters the format itself uses. For "two
  // terminators" the explicit length 3 keeps one NUL and Units adds another. For "multi" the text
  // already ends in its two NULs, so Units is told to add none.
  const struct {
    std::u16string name;
    DWORD type;
    std::vector<uint8_t> data;
  } values[] = {
      {u"", REG_SZ, Units(u"default")},
      {u"@", REG_SZ, Units(u"a value named @")},
      {u"plain", REG_SZ, Units(u"C:\\Path with \"quotes\" and \\\\ two")},
      {u"empty string", REG_SZ, Units(u"")},
      {u"no terminator", REG_SZ, Units(u"abc", false)},
      {u"two terminators", REG_SZ, Units(std::u16string(u"ab\0", 3))},
      {u"embedded NUL", REG_SZ, Units(std::u16string(u"a\0b", 3))},
      {u"odd size", REG_SZ, {'a', 0, 'b'}},
      {u"zero bytes", REG_SZ, {}},
      {u"line breaks", REG_SZ, Units(u"one\r\ntwo\nthree\\")},
      {u"tab and DEL", REG_SZ, Units(u"a\tb\x7F")},
      {u"unpaired surrogate", REG_SZ, Units(lone)},
      {u"astral and Latin-1", REG_SZ, Units(u"\U0001F600 caf\u00E9 \u0152")},
      {u"expand", REG_EXPAND_SZ, Units(u"%windir%\\x")},
      {u"empty multi", REG_MULTI_SZ, {0, 0, 0, 0}},
      {u"emptier multi", REG_MULTI_SZ, {}},
      {u"multi", REG_MULTI_SZ, Units(std::u16string(u"a\0bc\0\0", 6), false)},
      {u"dword", REG_DWORD, {0x1f, 0, 0, 0x80}},
      {u"short dword", REG_DWORD, {1, 2, 3}},
      {u"long dword", REG_DWORD, {1, 2, 3, 4, 5}},
      {u"binary", REG_BINARY, {0, 0xff, 0x10}},
      {u"empty binary", REG_BINARY, {}},
      {u"none", REG_NONE, {9}},
      {u"odd type", 0x12345678, {1}},
      {u"with \"quotes\"", REG_DWORD, {1, 0, 0, 0}},
      {u"back\\slash \\\\ \\u0041 \\", REG_DWORD, {2, 0, 0, 0}},
      {u"line\nbreak\r", REG_DWORD, {3, 0, 0, 0}},
      {u"]", REG_DWORD, {4, 0, 0, 0}},
      {u"=\t;", REG_DWORD, {5, 0, 0, 0}},
      {lone, REG_DWORD, {6, 0, 0, 0}},
      {loneLow, REG_DWORD, {7, 0, 0, 0}},
      {std::u16string(registry::kMaxValueName, u'v'), REG_DWORD, {8, 0, 0, 0}},
  };
  // Names with brackets, quotes, outer spaces or control characters would end or blur a key's line
  // if written bare. The last one has exactly the greatest length allowed; one character more is
  // refused in the malformed-file test.
  const std::u16string keyNames[] = {
      u"a]b", u"[x]", u"line\nbreak", u"\"quoted", u"mid\"quote", u"trailing ",
      u" leading", u"ctl\x01", u"\u2713 \U0001F600", lone, u"ends]", u"semi;colon=",
      std::u16string(registry::kMaxKeyName, u'k'),
  };

  Tree tree;
  Key* lm = tree.roots[0].get();
  Key* soft = AddKey(lm, u"Software");
  for (const auto& v : values) AddValue(soft, v.name, v.type, v.data);
  for (const auto& n : keyNames) {
    Key* k = AddKey(soft, n);
    AddValue(k, u"v", REG_DWORD, {1, 2, 3, 4});
    AddKey(k, u"\"x]");  // a nasty name under a nasty name
  }
  // Roots can hold values of their own, and must then get a section too. Root 2 gets only a subkey
  // and root 1 only an unnamed, empty value, so both ways are covered.
  AddValue(tree.roots[0].get(), u"at the root", REG_SZ, Units(u"r"));
  AddKey(tree.roots[2].get(), u".txt");
  AddValue(tree.roots[1].get(), u"", REG_BINARY, {});

  std::string text = registry::WriteRegFile(tree);
  Tree back;
  std::string error;
  // Stops here on failure, since a tree read halfway would only add noise to the comparisons
  // below.
  ASSERT_TRUE(registry::ParseRegFile(text, &back, &error)) << error << "\n" << text;
  EXPECT_EQ(Describe(back), Describe(tree));
  // And the text is stable: writing it again gives the same bytes.
  EXPECT_EQ(registry::WriteRegFile(back), text);
  // Every line is a line: no raw control characters slipped through.
  for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// Pins the output character by character. Each key gets a section after a blank line, parents
// before children, even a key without values such as Software. A root without values gets none.
TEST(RegFile, WritesTheRegistryEditorsForm) {
  Tree tree;
  Key* hal = AddKey(AddKey(tree.roots[0].get(), u"Software"), u"Halyard");
  AddValue(hal, u"", REG_SZ, Units(u"x"));
  // The name's value is \Program Files\"H" once C++ has read the literal. In the file each
  // backslash and each quote gets a backslash in front.
  AddValue(hal, u"Path", REG_SZ, Units(u"\\Program Files\\\"H\""));
  AddValue(hal, u"Count", REG_DWORD, {0x1f, 0, 0, 0});
  AddValue(hal, u"Bytes", REG_BINARY, {1, 2, 0xff});
  // Two units from the explicit length and one from Units make the six bytes 61,00,00,00,00,00: an
  // "a", its end and the end of the list.
  AddValue(hal, u"List", REG_MULTI_SZ, Units(std::u16string(u"a\0", 2)));
  // Quoted text stands for a string with its terminator, so these four bytes go out as hex(1) to
  // come back without one.
  AddValue(hal, u"Bare", REG_SZ, Units(u"ab", false));
  AddKey(hal, u"Zeta");
  AddKey(hal, u"Alpha");  // creation order, not alphabetical
  AddValue(AddKey(tree.roots[1].get(), u"line\nkey"), u"big", REG_BINARY, std::vector<uint8_t>(30, 0xab));
  EXPECT_EQ(registry::WriteRegFile(tree),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Halyard]\n"
            "@=\"x\"\n"
            "\"Path\"=\"\\\\Program Files\\\\\\\"H\\\"\"\n"
            "\"Count\"=dword:0000001f\n"
            "\"Bytes\"=hex:01,02,ff\n"
            "\"List\"=hex(7):61,00,00,00,00,00\n"
            "\"Bare\"=hex(1):61,00,62,00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Halyard\\Zeta]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Halyard\\Alpha]\n"
            "\n"
            "[HKEY_CURRENT_USER\\\"line\\u000akey\"]\n"
            "\"big\"=hex:ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,\\\n"
            "  ab,ab,ab,ab,ab,ab,ab\n");
}

// Reading is looser than writing: CRLF line ends, comments, spaces around =, DWORD in capitals,
// fewer than eight digits, and short root names are accepted. The last section spells A as a, and
// its key B must land under the A already there rather than under a second one.
TEST(RegFile, ReadsWhatTheRegistryEditorWrites) {
  const std::string text =
      "REGEDIT4\r\n"
      "; a comment\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
      "@=\"default\"\r\n"
      "\"Multi\"=hex(7):61,00,00,\\\r\n"
      "  00,62,00,00,\\\r\n"
      "    00,00,00\r\n"
      "\"N\" = DWORD:1F\r\n"
      "\"E\"=hex(2):25,00,00,00\r\n"
      "\"Path\"=\"C:\\\\x\\y\"\r\n"
      "[HKLM\\Software\\a\\B]\r\n"
      "\"N\"=dword:00000002\r\n";
  Tree tree;
  std::string error;
  ASSERT_TRUE(registry::ParseRegFile(text, &tree, &error)) << error;
  Key* soft = tree.roots[0]->FindSubkey(u"software").get();
  ASSERT_NE(soft, nullptr);
  Key* a = soft->FindSubkey(u"A").get();
  ASSERT_NE(a, nullptr);
  // The five are the default value, Multi, N, E and Path; the N of subkey B must not be added to
  // them or replace theirs.
  ASSERT_EQ(a->values.size(), 5u);
  EXPECT_EQ(a->FindValue(u"")->data, Units(u"default"));
  // Three lines of 3, 4 and 3 bytes join to these ten. The first break falls in the middle of a
  // UTF-16 unit, so lines have to be joined as bytes, not as characters.
  EXPECT_EQ(a->FindValue(u"multi")->data,
            (std::vector<uint8_t>{0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}));
  // The digits are hexadecimal however few there are, and the number is stored with its low byte
  // first.
  EXPECT_EQ(a->FindValue(u"n")->data, (std::vector<uint8_t>{0x1f, 0, 0, 0}));
  EXPECT_EQ(a->FindValue(u"E")->type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(a->FindValue(u"Path")->data, Units(u"C:\\x\\y"));  // a lone \ stays
  ASSERT_EQ(a->subkeys.size(), 1u);
  EXPECT_EQ(a->subkeys[0]->values[0].data, (std::vector<uint8_t>{2, 0, 0, 0}));

  // UTF-16 with its byte-order mark, as the registry editor saves.
  std::u16string wide = u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\\u00C9]\r\n\"\u00E9\"=\"\u20AC\"\r\n";
  // FF FE marks UTF-16 with the low byte first, so the loop splits each unit that way: the euro
  // sign U+20AC becomes AC 20.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  Tree t16;
  ASSERT_TRUE(registry::ParseRegFile(bytes, &t16, &error)) << error;
  EXPECT_EQ(t16.roots[1]->subkeys.at(0)->values.at(0).data, Units(u"\u20AC"));
  // Input with nothing in it, or just a UTF-8 byte-order mark and blank lines, is accepted without
  // the header line that any other text must start with.
  Tree empty;
  EXPECT_TRUE(registry::ParseRegFile("", &empty, &error));
  EXPECT_TRUE(registry::ParseRegFile("\xEF\xBB\xBF\n\n", &empty, &error));
}

TEST(RegFile, MalformedFilesAreRefusedWithTheirLine) {
  const std::string head = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {head + "\"Name\"=\"abc\n", "line 3: unterminated string"},
      {head + "\"Name=\"abc\"\n", "line 3: expected = after the value name"},
      {head + "\"B\"=hex:01,zz\n", "line 3: bad hex data"},
      {head + "\"B\"=hex:01 02\n", "line 3: bad hex data"},
      {head + "\"B\"=hex:01,02,\\\n  03,\\\n  0g\n", "line 5: bad hex data"},
      {head + "\"B\"=hex(zz):00\n", "line 3: bad hex type"},
      {head + "\"B\"=hex(7)00\n", "line 3: expected : after hex"},
      {"REGEDIT4\n\"A\"=dword:1\n", "line 2: value outside any key"},
      {"REGEDIT4\n\n[HKEY_NOWHERE\\x]\n", "line 3: unknown root key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x\n", "line 2: key name without closing ]"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\\\\b]\n", "line 2: empty key name"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\\"open]\n", "line 2: unterminated quoted key name"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\\"q\"x]\n", "line 2: unexpected text after a quoted key name"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\\"a\\\\b\"]\n", "line 2: bad escape in a key name"},
      {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\x]\n", "line 2: key deletion is not supported"},
      {head + "\"A\"=dword:123456789\n", "line 3: bad dword value"},
      {head + "\"A\"=dword:\n", "line 3: bad dword value"},
      {head + "\"A\"=dword:12 3\n", "line 3: bad dword value"},
      {head + "\"A\"=dword:xyz\n", "line 3: bad dword value"},
      {head + "\"A\"=-\n", "line 3: value deletion is not supported"},
      {head + "\"A\"=qword:1\n", "line 3: unknown value type"},
      {head + "\"A\"=\n", "line 3: missing value data"},
      {head + "\"A\"=\"b\" c\n", "line 3: unexpected text after the value"},
      {head + "junk\n", "line 3: unexpected text"},
      {"[HKEY_LOCAL_MACHINE\\K]\n", "line 1: expected REGEDIT4 or Windows Registry Editor Version 5.00"},
      {"\n\nREGEDIT 4\n", "line 3: expected REGEDIT4 or Windows Registry Editor Version 5.00"},
      {head + "\"ok\"=dword:1\n\"bad\xC3(\"=dword:1\n", "line 4: invalid UTF-8"},
      {head + std::string("\"a\"=\"\0\"\n", 8), "line 3: NUL character"},
      {std::string("\xFF\xFER\0E\0G", 7), "line 1: truncated UTF-16 text"},
      {head + "\"" + std::string(registry::kMaxValueName + 1, 'v') + "\"=dword:1\n",
       "line 3: value name too long"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(registry::kMaxKeyName + 1, 'k') + "]\n",
       "line 2: key name too long"},
      {[] {
         // The loop runs to kMaxDepth inclusive and so adds one name more than the limit, the
         // shortest path that must be refused.
         std::string deep = "REGEDIT4\n\n[HKEY_CURRENT_USER";
         for (size_t i = 0; i <= registry::kMaxDepth; ++i) deep += "\\k";
         return deep + "]\n";
       }(),
       "line 3: key path too deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new tree for each case, so nothing read before one error can affect the next.
    Tree tree;
    std::string error;
    EXPECT_FALSE(registry::ParseRegFile(c.text, &tree, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
