// The PC keyboard as the window hands it to the phone: which phone key each
// PC key press stands for, releases that match their presses, and typed
// text that arrives whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "phone/keys.h"
#include "phone/script/script.h"

namespace k = phone::keys;
using k::KeyAction;
using k::PcKey;

namespace {

// "down 0x78", "up 0x33", or "nothing".
std::string Say(const std::optional<k::KeyEvent>& e) {
  if (!e) return "nothing";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s 0x%02x", e->action == KeyAction::Down ? "down" : "up", e->vk);
  return buf;
}

TEST(Keys, ShiftReleasedBeforeTheKeyReleasesThePhoneKeyItPressed) {
  k::Matcher m;
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit3, KeyAction::Down, true)), "down 0x78");  // pound
  // Shift comes up first: the release arrives unshifted.
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit3, KeyAction::Up, false)), "up 0x78");
  EXPECT_FALSE(k::IsDown(m, 0x78));
  EXPECT_FALSE(k::IsDown(m, '3'));
  // And the other way round: pressed plain, Shift pressed while it is down.
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit8, KeyAction::Down, false)), "down 0x38");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit8, KeyAction::Up, true)), "up 0x38");
  EXPECT_FALSE(k::IsDown(m, 0x77));
}

TEST(Keys, ShiftedDigitsAreCharactersExceptStarAndPound) {
  struct Case {
    PcKey key;
    bool shift;
    const char* press;
  } cases[] = {
      {PcKey::Digit1, true, "nothing"},   {PcKey::Digit2, true, "nothing"},
      {PcKey::Digit3, true, "down 0x78"}, {PcKey::Digit4, true, "nothing"},
      {PcKey::Digit8, true, "down 0x77"}, {PcKey::Digit9, true, "nothing"},
      {PcKey::Digit0, true, "nothing"},   {PcKey::Digit2, false, "down 0x32"},
      {PcKey::Keypad2, true, "down 0x32"}, {PcKey::KeypadMultiply, false, "down 0x77"},
      {PcKey::Escape, true, "down 0x1b"}, {PcKey::Delete, false, "down 0x2e"},
  };
  for (const Case& c : cases) {
    k::Matcher m;
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(Say(k::MatchPcKey(&m, c.key, KeyAction::Down, c.shift)), c.press);
    std::string release = c.press == std::string("nothing") ? "nothing" : "up" + std::string(c.press + 4);
    EXPECT_EQ(Say(k::MatchPcKey(&m, c.key, KeyAction::Up, c.shift)), release);
  }
  // What the shifted digits type comes as text, alone.
  EXPECT_EQ(k::TypedText("@($!"), u"@($!");
}

TEST(Keys, AKeyHeldWhileAnotherIsPressed) {
  k::Matcher m;
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit5, KeyAction::Down, false)), "down 0x35");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit6, KeyAction::Down, false)), "down 0x36");
  // The toolkit repeats the held key: the phone makes its own repeats.
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit6, KeyAction::Down, false, true)), "nothing");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit5, KeyAction::Up, false)), "up 0x35");
  EXPECT_TRUE(k::IsDown(m, '6'));
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit6, KeyAction::Up, false)), "up 0x36");
  // Two PC keys for one phone key: Back stays down until both are up.
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Escape, KeyAction::Down, false)), "down 0x1b");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Backspace, KeyAction::Down, false)), "nothing");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Escape, KeyAction::Up, false)), "nothing");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Backspace, KeyAction::Up, false)), "up 0x1b");
  // A click on the body and the PC key of the same phone key.
  EXPECT_EQ(Say(k::MatchClick(&m, 0x72, KeyAction::Down)), "down 0x72");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::F3, KeyAction::Down, false)), "nothing");
  EXPECT_EQ(Say(k::MatchClick(&m, 0x72, KeyAction::Up)), "nothing");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::F3, KeyAction::Up, false)), "up 0x72");
  // A release without its press (the window got the keyboard meanwhile).
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Digit7, KeyAction::Up, false)), "nothing");
}

TEST(Keys, LosingTheKeyboardReleasesWhatIsDown) {
  k::Matcher m;
  k::MatchPcKey(&m, PcKey::Up, KeyAction::Down, false);
  k::MatchClick(&m, 0x70, KeyAction::Down);
  auto released = k::ReleaseAll(&m);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(Say(released[0]), "up 0x26");
  EXPECT_EQ(Say(released[1]), "up 0x70");
  EXPECT_EQ(Say(k::MatchPcKey(&m, PcKey::Up, KeyAction::Up, false)), "nothing");
}

TEST(Keys, TypedTextArrivesWhole) {
  struct Case {
    const char* utf8;
    std::u16string typed;
  } cases[] = {
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xC5\x93\xE2\x82\xAC", u"\u0153\u20AC"},              // œ€
      {"\xE6\x97\xA5", u"\u65E5"},                              // 日
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                    // one character, two units
      {"a1*#b", u"ab"},                                         // phone keys come as keys
      {"\xC3", u""},                                            // a broken sequence types nothing
  };
  for (const Case& c : cases) EXPECT_EQ(k::TypedText(c.utf8), c.typed) << c.utf8;
}

TEST(Keys, ScriptsNameTheKeysOfTheTable) {
  for (const k::PhoneKey& key : k::Table()) {
    auto vk = phone::script::KeyByName(key.name);
    ASSERT_TRUE(vk) << key.name;
    EXPECT_EQ(*vk, key.vk) << key.name;
  }
  EXPECT_EQ(phone::script::KeyByName("delete"), std::optional<uint8_t>(0x2E));
  auto legend = k::Legend();
  ASSERT_FALSE(legend.empty());
  EXPECT_EQ(legend[0].pcKeys, "F1");
  bool keypad = false;
  for (const auto& line : legend)
    if (line.role == "keypad") {
      EXPECT_EQ(line.pcKeys, "0-9, *, #");
      keypad = true;
    }
  EXPECT_TRUE(keypad);
}

}  // namespace
