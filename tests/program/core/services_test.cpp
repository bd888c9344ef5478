// The notification icon, the volume arithmetic and launching.
#include <vector>

#include "core_fixture.h"
#include "device/device.h"
#include "registry/registry.h"
#include "shell/shell.h"

#include "res/resource.h"

namespace coretest {
namespace {

// Exercises the volume step, the notification icon, the icon pictures and the launching of a
// program on the simulated phone. The tests run the program's calls inside RunOnPhone and mostly
// copy what they observe into locals captured by reference, which are compared after it returns.
// Results are read back from the device, the shell, the registry and the kernel's object counts,
// not only from return values.
class ServicesTest : public CoreTest {};

TEST_F(ServicesTest, ChangeVolumeWorksInWholePercent) {
  struct Case {
    DWORD level;
    int delta;
    int percent;
    DWORD written;
  };
  // The expected levels are the new percentage of 65535, truncated: 32768 reads as 50, minus 2
  // gives 48, and 48 * 65535 / 100 = 31456.8 is written as 31456. The rows starting at 0xFFFF and
  // 1 would leave the range 0 to 100 and are held at its ends.
  const std::vector<Case> cases = {
      {0xFFFF, 10, 100, 65535},  // stays at 100
      {0x8000, -2, 48, 31456},   // 32768 is 50 %
      {1, -10, 0, 0},            // 0.0015 + 0.5 truncates to 0
      {0x8000, 0, 50, 32767},    // 0 only reads (and writes back the level)
      {0, 2, 2, 1310},
      {32767, 8, 58, 38010},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(device::SetVolume(c.level));
    int percent = -1;
    DWORD deviceWord = 0;
    RunOnPhone([&] {
      percent = ChangeVolume(c.delta);
      waveOutGetVolume(NULL, &deviceWord);
    });
    EXPECT_EQ(percent, c.percent) << c.level << " " << c.delta;
    // waveOutGetVolume packs the left channel into the low word, so this compares the left one.
    EXPECT_EQ(LOWORD(deviceWord), c.written) << c.level << " " << c.delta;
    EXPECT_EQ(RegistryDword(HKEY_CURRENT_USER, u"ControlPanel\\Volume", u"Volume"),
              c.written) << "the registry value follows";
    EXPECT_EQ(registry::OpenKeyCount(), 0);
  }
}

TEST_F(ServicesTest, TrayIconIsAddedOnceThenModifiedThenDeleted) {
  struct Step {
    uint64_t changes;
    std::vector<WORD> shown;
  };
  std::vector<Step> steps;
  int iconsAfter = -1;
  RunOnPhone([&] {
    ASSERT_TRUE(RegisterMainWindow());
    // Takes one snapshot: the running change count and the resource ids of the icons owned by
    // MainWindow. The difference between neighbouring snapshots is what one SetTrayIcon call
    // caused.
    auto note = [&] {
      std::vector<WORD> shown;
      for (const auto& icon : shell::TrayIcons())
        if (icon.window == MainWindow) {
          EXPECT_EQ(icon.id, 100u);
          shown.push_back(icon.resourceId);
        }
      steps.push_back({shell::TrayChangeCount(), shown});
    };
    note();
    SetTrayIcon(IDI_END_HELD, TRUE);
    note();
    SetTrayIcon(IDI_END_LONG, TRUE);
    note();
    // IDI_END_LONG is on display here while IDI_END_HELD is passed, so removal must not depend on
    // the id matching the picture shown.
    SetTrayIcon(IDI_END_HELD, FALSE);
    note();
    iconsAfter = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::Icon);
  });
  // An ASSERT inside the lambda leaves only the lambda, so the count is checked before steps is
  // indexed.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_TRUE(steps[0].shown.empty());
  EXPECT_EQ(steps[1].shown, (std::vector<WORD>{IDI_END_HELD}));
  EXPECT_EQ(steps[2].shown, (std::vector<WORD>{IDI_END_LONG}));
  EXPECT_TRUE(steps[3].shown.empty());
  // One add, one modify, one delete: three changes, no more.
  EXPECT_EQ(steps[1].changes - steps[0].changes, 1u);
  EXPECT_EQ(steps[2].changes - steps[1].changes, 1u);
  EXPECT_EQ(steps[3].changes - steps[2].changes, 1u);
  // Each loaded icon is destroyed right after the call; only the class
  // icon of the window class is left.
  EXPECT_LE(iconsAfter, 1);
}

TEST_F(ServicesTest, EveryNotificationIconIsAWhiteSixteenPixelPicture) {
  const std::vector<int> ids = {IDI_END_LONG,          IDI_END_HELD,   IDI_SELECT,
                                IDI_NAVIGATE,          IDI_NAVIGATE_SHIFT, IDI_TEXT_LOWER_SHIFT,
                                IDI_TEXT_UPPER,        IDI_TEXT_UPPER_SHIFT, IDI_TEXT_LOWER};
  RunOnPhone([&] {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (int id : ids) {
      HICON icon = LoadIconW(StartupArgs.instance, MAKEINTRESOURCEW(id));
      ASSERT_NE(icon, nullptr) << id;
      RECT r = {0, 0, 16, 16};
      // Transparent pixels keep what lies beneath, so without a fresh black ground the previous
      // icon's white would be counted again.
      FillRect(dc, &r, black);
      DrawIconEx(dc, 0, 0, icon, 16, 16, 0, NULL, DI_NORMAL);
      int white = 0, other = 0;
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
          COLORREF c = GetPixel(dc, x, y);
          if (c == RGB(255, 255, 255)) white++;
          else if (c != RGB(0, 0, 0)) other++;
        }
      EXPECT_GT(white, 20) << id;
      EXPECT_GT(256 - white, 40) << id << " needs transparent pixels";
      EXPECT_EQ(other, 0) << id;
      DestroyIcon(icon);
    }
    // A bitmap still selected into a DC cannot be deleted, hence the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
  });
}

TEST_F(ServicesTest, LaunchPathStartsAProgramAndKeepsNoHandle) {
  bool started = false;
  kern::ProgramSpec spec;
  spec.entry = [](HINSTANCE, LPWSTR) -> int { return 0; };
  kern::RegisterProgram(u"\\Windows\\launched.exe", spec);
  int handles = -1;
  RunOnPhone([&] {
    ASSERT_TRUE(RegisterMainWindow());
    size_t before = kern::Processes().size();
    LaunchPath(TEXT("\\Windows\\launched.exe"));
    started = kern::Processes().size() > before;
    LaunchPath(TEXT("\\Windows\\nothing-here.exe"));  // fails without a word
    // Counted after both launches, so a handle left by the successful or the failed one would
    // show.
    handles = kern::ObjectCount(kern::CurrentProcess(), kern::Kind::ProcessHandle);
  });
  EXPECT_TRUE(started);
  EXPECT_EQ(handles, 0);
}

}  // namespace
}  // namespace coretest
