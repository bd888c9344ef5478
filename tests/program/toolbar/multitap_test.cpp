// Multitap entry in the text key mode over Notes: what each pair of keys
// types, the case, the rows' ends, and the status bar around a row.
#include "toolbar_fixture.h"

#include "phone/phone.h"

namespace tbtest {
namespace {

class MultitapTest : public ToolbarTest {
 protected:
  void StartTextMode() {
    BootWithNotes(u"");
    OpenToolbar();
    Tap('5');
    ASSERT_EQ(Global<int>("KeyModeActive"), 1);
    ASSERT_EQ(Global<int>("TextMode"), 1);
  }
};

TEST_F(MultitapTest, EachRowTypesTheCharacterInThePlaceOfTheSecondKey) {
  StartTextMode();
  struct Case {
    const char* keys;        // S is star
    const char16_t* typed;   // what Notes gains
  } cases[] = {
      {"22", u"b"},
      {"2S2", u"B"},
      {"23", u"c"},
      {"20", u"\u00E6"},       // æ
      {"2S0", u"\u00C6"},      // Æ
      {"76", u""},             // "PQRS£" has five: nothing, the row closes
      {"75", u"\u00A3"},       // £
      {"04", u"4"},
      {"0S4", u"$"},
      {"00", u"0"},
      {"0S0", u")"},
      {"10", u"_"},
      {"1S0", u"]"},
      {"11", u"."},
      {"1S5", u"\\"},
      {"55", u"\t"},
      {"54", u"`"},
      {"69", u"\u00F6"},       // ö
      {"99", u"\u00BE"},       // ¾
      {"9S5", u"\u00DD"},      // Ý
      {"44", u"\u00EC"},       // ì
      {"87", u"\u00FC"},       // ü
      {"88", u""},             // "TUVÙÚÛÜ" has seven
      {"3S7", u"\u00CB"},      // Ë
  };
  std::u16string text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (const char* k = c.keys; *k; ++k) Tap(*k == 'S' ? VK_F8 : uint8_t(*k));
    text += c.typed;
    EXPECT_EQ(NotesText(), text);
    EXPECT_TRUE(StatusBarShown()) << "the row has closed";
    EXPECT_EQ(Global<int>("UpperCase"), 0) << "star inside a row changes that row only";
  }
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
}

TEST_F(MultitapTest, UpperCaseSetInTheModeStartsEachRowInUpperCase) {
  StartTextMode();
  Tap(VK_F8);  // the mode's star: UpperCase
  ASSERT_EQ(Global<int>("UpperCase"), 1);
  for (const char* keys : {"23", "20", "2S3", "04", "10"}) {
    for (const char* k = keys; *k; ++k) Tap(*k == 'S' ? VK_F8 : uint8_t(*k));
  }
  // The symbol rows take their upper halves; star in a row goes back to lower case.
  EXPECT_EQ(NotesText(), u"C\u00C6c$]");
}

TEST_F(MultitapTest, ADigitShowsTheRowAndOtherKeysCloseItWithoutTyping) {
  StartTextMode();
  std::vector<int> before = Counts();
  Tap('2');
  EXPECT_FALSE(StatusBarShown()) << "the row stands in the status bar's place";
  Tap(VK_ESCAPE);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(NotesText(), u"") << "Back closes the row and types nothing";
  for (uint8_t key : {uint8_t(VK_RETURN), uint8_t(VK_UP), uint8_t(VK_F9)}) {
    Tap('7');
    Tap(key);
    EXPECT_TRUE(StatusBarShown()) << int(key);
    EXPECT_EQ(NotesText(), u"") << int(key);
  }
  EXPECT_EQ(Global<int>("KeyModeActive"), 1);
  EXPECT_EQ(Counts(), before) << "each row's surface goes with it";
  // Pound outside a row: a space.
  Tap(VK_F9);
  EXPECT_EQ(NotesText(), u" ");
}

TEST_F(MultitapTest, ACallComingInClosesTheRow) {
  StartTextMode();
  Tap('2');
  ASSERT_FALSE(StatusBarShown());
  ASSERT_TRUE(hs::Call(true));
  EXPECT_GE(WaitFor([&] { return Global<int>("KeyModeActive") == 0; }, 400, 5), 0);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(Global<int>("KeysGrabbed"), 0);
  EXPECT_TRUE(TrayIcons().empty());
}

// The digit that opens a row, held past the key poll's first repeat, only
// opens it: the row waits for the next key.
TEST_F(MultitapTest, ADigitHeldLongOpensItsRowWithoutTyping) {
  StartTextMode();
  hs::Press('2', 400);
  hs::Wait(200);
  EXPECT_FALSE(StatusBarShown()) << "the row is still shown";
  EXPECT_EQ(NotesText(), u"");
  Tap('3');
  EXPECT_EQ(NotesText(), u"c");
  EXPECT_TRUE(StatusBarShown());
}

}  // namespace
}  // namespace tbtest
