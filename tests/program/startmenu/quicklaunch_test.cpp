// Quick launch: the slots from the shell's Start-menu order, the 780-byte
// limit, the pinned values and their reset.
#include "startmenu_fixture.h"

namespace smtest {
namespace {

using Names = std::vector<std::u16string>;

// Inside a body: the shell's order value as these strings (each ended, and
// the list ended by an empty one).
void SetOrder(const Names& strings) {
  // Two strings "1" and "2" become 1, null, 2, null, null: five characters, ten bytes. An empty
  // list is a single null.
  std::u16string data;
  for (const auto& s : strings) data += s + u'\0';
  data += u'\0';
  HKEY key = nullptr;
  // A failed ASSERT returns from this helper only, and the body that called it goes on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Shell\\StartMenu", 0,
                            nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"Order", 0, REG_MULTI_SZ, (const BYTE*)data.data(),
                 DWORD(data.size() * sizeof(char16_t)));
  RegCloseKey(key);
}

// Gives one path for each slot, with an empty string for an unused one. LoadQuickLaunch leaves the
// icons to its caller, so they are destroyed before the state that holds their handles is deleted.
Names SlotPaths() {
  StartMenuState* state = new StartMenuState{};
  LoadQuickLaunch(state);
  Names paths;
  for (const QuickLaunchSlot& s : state->slots) {
    paths.push_back(s.path);
    if (s.smallIcon) DestroyIcon(s.smallIcon);
  }
  delete state;
  return paths;
}

const std::u16string kMenu = u"\\Windows\\Start Menu\\";

TEST_F(ModelTest, TheOrderFillsTheFirstSlots) {
  Boot();
  // The test makes only this one of the three links. The order alone decides the paths, so the
  // other two still get their slots.
  File(u"\\Windows\\Start Menu\\Messaging.lnk", "22#\"\\Windows\\tmail.exe\"");
  Names paths;
  // Neither 0 nor 1, so a body that never got to the assignment cannot pass the check.
  int folder = -1;
  bool icon = false;
  RunOnPhone([&] {
    SetOrder({u"Phone.lnk", u"Messaging.lnk", u"Internet Explorer.lnk"});
    paths = SlotPaths();
    StartMenuState* state = new StartMenuState{};
    LoadQuickLaunch(state);
    folder = state->slots[1].isFolder;
    icon = state->slots[1].smallIcon != nullptr;
    // The name shown is the file name without its extension.
    EXPECT_EQ(std::u16string(state->slots[1].displayName), u"Messaging");
    // A target the shell does not know: no icon, no name.
    EXPECT_EQ(state->slots[0].smallIcon, nullptr);
    EXPECT_EQ(state->slots[0].displayName[0], 0);
    for (QuickLaunchSlot& s : state->slots)
      if (s.smallIcon) DestroyIcon(s.smallIcon);
    delete state;
  });
  EXPECT_EQ(paths, (Names{kMenu + u"Phone.lnk", kMenu + u"Messaging.lnk",
                          kMenu + u"Internet Explorer.lnk", u"", u"", u""}));
  EXPECT_EQ(folder, 0);
  EXPECT_TRUE(icon);
}

TEST_F(ModelTest, AnOrderOver780BytesGivesWhatFitsAndNoStringGivesNoSlot) {
  Boot();
  // Two strings of 150 characters take 604 bytes; 176 bytes of the third
  // are read: its first 88 characters.
  std::u16string a(150, u'a'), b(150, u'b'), c(150, u'c'), d(150, u'd');
  Names longer, none, seven;
  RunOnPhone([&] {
    // The third string is cut before its ending null and still makes a slot. Nothing of the fourth
    // is read, so its slot stays empty.
    SetOrder({a, b, c, d});
    longer = SlotPaths();
    SetOrder({});
    none = SlotPaths();
    // These take only 30 bytes, far below the limit, so it is the number of slots, six, that drops
    // the seventh string.
    SetOrder({u"1", u"2", u"3", u"4", u"5", u"6", u"7"});
    seven = SlotPaths();
  });
  EXPECT_EQ(longer, (Names{kMenu + a, kMenu + b, kMenu + std::u16string(88, u'c'), u"", u"", u""}));
  EXPECT_EQ(none, Names(6, u""));
  EXPECT_EQ(seven, (Names{kMenu + u"1", kMenu + u"2", kMenu + u"3", kMenu + u"4", kMenu + u"5",
                          kMenu + u"6"}));
}

TEST_F(ModelTest, PinnedSlotsReplaceTheOrderUntilReset) {
  Boot();
  Folder(u"\\My Documents\\Work");
  Names pinned, reset;
  int folderSlot = -1;
  std::u16string stored;
  RunOnPhone([&] {
    SetOrder({u"Phone.lnk", u"Messaging.lnk", u"Internet Explorer.lnk"});
    // Slots count from 0, so this takes the place of Internet Explorer, the third string of the
    // order. Pinned paths are full paths and do not get the Start Menu folder put in front.
    PinToQuickLaunch(2, u"\\My Documents\\Work");
    // This slot lies past the end of the order. Slots 3 and 4 stay empty between, as a pin does
    // not move up to fill a gap.
    PinToQuickLaunch(5, u"\\Windows\\notes.exe");
    WCHAR value[MAX_PATH] = {0};
    // The slot's number is part of the value's name: slot 2 is kept in _CFG_QL2.
    ReadSettingString(u"_CFG_QL2", value);
    stored = value;
    pinned = SlotPaths();
    StartMenuState* state = new StartMenuState{};
    LoadQuickLaunch(state);
    folderSlot = state->slots[2].isFolder;
    for (QuickLaunchSlot& s : state->slots)
      if (s.smallIcon) DestroyIcon(s.smallIcon);
    delete state;
    // Only the pins go. The shell's order value is still there, so Internet Explorer comes back in
    // slot 2.
    ResetQuickLaunch();
    reset = SlotPaths();
  });
  EXPECT_EQ(stored, u"\\My Documents\\Work");
  EXPECT_EQ(pinned, (Names{kMenu + u"Phone.lnk", kMenu + u"Messaging.lnk", u"\\My Documents\\Work",
                           u"", u"", u"\\Windows\\notes.exe"}));
  EXPECT_EQ(folderSlot, 1);
  EXPECT_EQ(reset, (Names{kMenu + u"Phone.lnk", kMenu + u"Messaging.lnk",
                          kMenu + u"Internet Explorer.lnk", u"", u"", u""}));
}

}  // namespace
}  // namespace smtest
