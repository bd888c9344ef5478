// The Start menu's costs on the host: one composed pass of the root menu
// (background copy and the fourteen cells), a full redraw of seven list
// rows, at both profiles, and the opening of a folder of 1,024 entries
// (reading, sorting, the frame and the first rows). Each operation runs on
// a phone thread of a process of its own, as the program runs; the time is
// taken there.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench_phone.h"
#include "device/device.h"
#include "files/files.h"
#include "registry/registry.h"
#include "shell/shell.h"
#include "startmenu/startmenu.h"

namespace {

StartMenuState g_menu;
FolderListing* g_list = nullptr;
BrowseState g_walk;
DrawSurface g_bar;
std::string g_deviceDir;

// The tray of the profile: the bar height follows its bottom edge.
void FitTray() {
  const kern::DeviceConfig& c = kern::Config();
  HWND tray = FindWindowW(u"tray", u"tray");
  SetWindowPos(tray, tray, 0, 0, c.screenWidth, c.trayHeight, SWP_NOACTIVATE);
  GetBarBackground();
}

void SetUpMenu() {
  FitTray();
  int h = ScreenMetrics.barHeight, s = h / 5;
  g_menu = StartMenuState{};
  g_menu.selectedRow = 2;
  g_menu.column = 1;
  g_menu.windowTop = ScreenMetrics.screenHeight - h - (7 * h + 17);
  g_menu.windowWidth = s + 7 * h;
  CreateDrawSurface(ScreenDC, ScreenMetrics.screenWidth, h, &g_bar);
  g_menu.barSurface = &g_bar;
  CurrentStartMenu = &g_menu;
  CreateDrawSurface(ScreenDC, s + 7 * h, 7 * h + 17, &g_menu.surface);
  DrawStartMenuFrame(&g_menu);
  for (int i = 0; i < 6; ++i) {
    wsprintfW(g_menu.slots[i].displayName, u"Program %i", i + 1);
    g_menu.slots[i].isFolder = i == 1;
  }
}

// One pass of the root loop, without the caption line: the background
// copied in, the cells drawn over it, the whole menu copied to the screen.
void ComposeMenu() {
  int h = ScreenMetrics.barHeight, s = h / 5;
  BitBlt(g_menu.surface.dc, 0, 0, s + 7 * h, 7 * h + 17, g_menu.background.dc, 0, 0, SRCCOPY);
  DrawStartMenuItems(&g_menu);
  BitBlt(ScreenDC, 0, g_menu.windowTop, s + 7 * h, 7 * h + 17, g_menu.surface.dc, 0, 0, SRCCOPY);
}

void SetUpList(const char16_t* folder, int rows) {
  FitTray();
  g_walk = BrowseState{};
  CopyText(g_walk.currentPath, MAX_PATH, folder);
  CurrentBrowse = &g_walk;
  g_list = (FolderListing*)LocalAlloc(LPTR, sizeof(FolderListing));
  LayOutFolderList(g_list);
  if (rows) {
    g_list->rows = rows;
    SetRect(&g_list->inner, 0, 0, 7 * ScreenMetrics.barHeight, rows * ScreenMetrics.barHeight + 2);
  }
  int h = ScreenMetrics.barHeight, s = h / 5;
  int width = 7 * h + s - 1, height = g_list->rows * h + 2 + s - 1;
  CreateDrawSurface(ScreenDC, width, height, &g_list->surface);
  CreateDrawSurface(ScreenDC, width, height, &g_list->background);
  SetBkMode(g_list->surface.dc, TRANSPARENT);
}

void MakeDevice(int folders, int files) {
  char tmpl[] = "/tmp/smbench-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  g_deviceDir = tmpl;
  kern::Config().deviceDir = g_deviceDir;
  files::Mount();
  files::MakeDir(u"\\Windows");
  files::MakeDir(u"\\Big");
  files::MakeDir(u"\\Seven");
  for (int i = 0; i < 7; ++i) {
    char16_t name[32];
    wsprintfW(name, u"\\Seven\\Entry %i.txt", i);
    files::WriteText(name, "x");
  }
  // Created in descending order, so that every insertion sorts through the
  // names held.
  for (int i = folders - 1; i >= 0; --i) {
    char16_t name[32];
    wsprintfW(name, u"\\Big\\Folder %04i", i);
    files::MakeDir(name);
  }
  for (int i = files - 1; i >= 0; --i) {
    char16_t name[32];
    wsprintfW(name, u"\\Big\\File %04i.txt", i);
    files::WriteText(name, "x");
  }
}

void RunBench(benchmark::State& state, const char* profile, std::function<void()> setUp,
              std::function<void()> op) {
  benchphone::BenchPhone phone;
  phone.program = u"\\Windows\\startmenubench.exe";
  phone.bootServices = [profile] {
    kern::DeviceConfig config;
    kern::ApplyProfile(profile, &config);
    config.deviceDir = kern::Config().deviceDir;
    kern::Config() = config;
    registry::Reset();
    device::Reset();
    device::Boot();
    shell::Init();
  };
  phone.resetServices = [] {
    registry::Reset();
    device::Reset();
  };
  benchphone::RunBench(state, phone, std::move(setUp), std::move(op));
}

const char* Profile(const benchmark::State& state) { return state.range(0) ? "sp176" : "qvga"; }

void BM_RootMenuFrame(benchmark::State& state) {
  state.SetLabel(Profile(state));
  RunBench(state, Profile(state), SetUpMenu, ComposeMenu);
}
BENCHMARK(BM_RootMenuFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawListRowsSeven(benchmark::State& state) {
  state.SetLabel(Profile(state));
  MakeDevice(0, 0);
  RunBench(state, Profile(state),
           [] {
             SetUpList(u"\\Seven", 7);
             ReadFolder(g_list, 0);
             DrawListFrame(g_list);
           },
           [] { DrawListRows(g_list); });
  files::Unmount();
  std::filesystem::remove_all(g_deviceDir);
}
BENCHMARK(BM_DrawListRowsSeven)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What a list does before its 140 ms pause: read and sort the folder, draw
// the frame and the first screenful of rows.
void BM_OpenFolder1024(benchmark::State& state) {
  MakeDevice(512, 512);
  RunBench(state, "qvga", [] { SetUpList(u"\\Big", 0); },
           [] {
             ReadFolder(g_list, 0);
             DrawListFrame(g_list);
             DrawListRows(g_list);
             FreeFolderNames(g_list);
           });
  files::Unmount();
  std::filesystem::remove_all(g_deviceDir);
}
BENCHMARK(BM_OpenFolder1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
