// The loader on tables the resource compiler made at build time: the
// fixture (fixture/fixture.rc) and the program's own res/halyard.rc.
#include <gtest/gtest.h>
#include <windows.h>
#include <win/resource.h>  // until windows.h includes it

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture/ids.h"
#include "gdi/objects_factory.h"
#include "gdi/resource_table.h"
#include "kernel/kernel.h"
#include "readback.h"
#include "res/resource.h"

// Checks the Win32 load calls for bitmaps, icons, images, strings and cursors against resource
// tables whose contents are known in advance. Loader starts the kernel afresh for each test, and
// its InProcess gives a table to a small program, starts it and runs the kernel until it exits, so
// the calls are made from inside a process with a real module handle. Expected pixels come from
// Art, Generate and the pattern functions; the actual ones come back through readback::Bitmap or
// gdi::IconPixels. Failures are judged by the return value together with the last error, which the
// tests reset just before the call.
extern "C++" const gdi::ResourceTable* FixtureResources();
extern "C++" const gdi::ResourceTable* HalyardResources();

namespace {

class Loader : public ::testing::Test {
 protected:
  // The order matters: readback::Boot may only run once kern::Init has.
  void SetUp() override {
    kern::Init(kern::ClockMode::Virtual);
    readback::Boot();
  }
  void TearDown() override {
    kern::Shutdown();
    kern::UnregisterPrograms();
  }

  // Runs body on a phone process whose module carries table; objects the
  // process makes die with it, so the body checks them itself.
  static void InProcess(const void* table, std::function<void(HINSTANCE)> body) {
    // The entry lambda captures nothing, so it reaches the body through this static pointer. Each
    // call points it at its own body before the process starts, which means calls must follow one
    // another and never nest.
    static std::function<void(HINSTANCE)>* current;
    current = &body;
    kern::ProgramSpec spec;
    spec.entry = [](HINSTANCE instance, LPWSTR) {
      (*current)(instance);
      // The exit code says nothing about the checks. An ASSERT that fails in the body only leaves
      // the body, and the process still ends with 0; gtest itself records the failure.
      return 0;
    };
    spec.resources = table;
    kern::RegisterProgram(u"\\Windows\\fixture.exe", spec);
    DWORD pid = kern::StartProcess(u"\\Windows\\fixture.exe", u"");
    ASSERT_NE(pid, 0u);
    DWORD code;
    // Waiting for the exit keeps body, and the locals it captured by reference, alive while the
    // process uses them. The limit of 10000 turns a process that never ends into a failed test
    // instead of a hang. The code is fetched only to learn that the process is over.
    ASSERT_TRUE(kern::RunUntil([&] { return kern::ProcessExitCode(pid, &code); }, 10000));
  }
};

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;
};

// Uses EXPECT because an ASSERT cannot return from a function with a result. The picture starts
// zeroed, so a failed read yields size 0 by 0 and no pixels, which then also fails the caller's
// comparisons.
Picture Read(HBITMAP bitmap) {
  Picture p{};
  EXPECT_TRUE(readback::Bitmap(bitmap, &p.width, &p.height, &p.pixels));
  return p;
}

// Pixels from rows of keys.
std::vector<uint32_t> Art(const std::vector<std::string>& rows,
                          const std::function<uint32_t(char)>& colour) {
  // The rows are joined from the top with no separator, so they line up with a top-down pixel
  // buffer only if all have the picture's width. "rg.r" followed by ".gg." puts the second row's
  // first pixel at index 4.
  std::vector<uint32_t> out;
  for (const std::string& row : rows)
    for (char c : row) out.push_back(colour(c));
  return out;
}

// Calls f with y in the outer loop, so pixel (x, y) lands at index y * w + x, the top-down order
// that readback::Bitmap returns.
std::vector<uint32_t> Generate(int w, int h, const std::function<uint32_t(int, int)>& f) {
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(f(x, y));
  return out;
}

// The patterns of fixture/make_fixtures.py.
const uint32_t kPalette[] = {0xFF00FF, 0x102030, 0xFFFFFF, 0xC08040};
// Indexed as [y][x], top row first. Pixel (3, 0) has index 3 and so the colour 0xC08040; (2, 1)
// has index 0, which is 0xFF00FF.
const int kIndices[3][5] = {{0, 1, 2, 3, 0}, {1, 1, 0, 2, 2}, {3, 2, 1, 0, 3}};
// A checkerboard: (0, 0) is black and (1, 0) green. It shares no colour with Ico32, whose low byte
// is always 0x55, so a pixel shows which of the two images was picked.
uint32_t Ico16(int x, int y) { return (x + y) % 2 ? 0x00FF00 : 0x000000; }
// Red grows with x and green with y, so each pixel of the 32 by 32 image has its own colour and a
// shift or a swap of the axes shows. The largest value, 31 * 8 = 248, still fits its byte. Pixel
// (1, 2) is 0x081055.
uint32_t Ico32(int x, int y) { return uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x55; }

// The wanted pixels are listed top row first however the source stores them. In the 24-bit case a
// row is 3 * 3 = 9 bytes, which BMP pads to 12, so a loader that forgot the padding would get the
// second stored row wrong.
TEST_F(Loader, BitmapsLoadAsTheirExactPixels) {
  struct Case {
    const char* what;
    int id;
    Picture want;
  } cases[] = {
      {"8-bit BMP through its palette", IDB_PALETTE,
       {5, 3, Generate(5, 3, [](int x, int y) { return kPalette[kIndices[y][x]]; })}},
      {"24-bit BMP, bottom-up, padded rows", IDB_TRUECOLOR,
       {3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0xFA8007, 0xFF00FF}}},
      {"32-bit top-down BMP, fourth byte dropped", IDB_TOPDOWN,
       {2, 2, {0x0A141E, 0x28323C, 0x46505A, 0x646E78}}},
      {"pixel art, transparent key as magenta", IDB_ART,
       {4, 3, Art({"rg.r", ".gg.", "rrrr"}, [](char c) {
          // The transparent key has no mask in a bitmap, so '.' has to come out as a real colour.
          // "rg.r" becomes red, green, magenta, red.
          return c == 'r' ? 0xFF0000u : c == 'g' ? 0x00FF00u : 0xFF00FFu;
        })}},
      {"picture named by an included script", IDB_SUB, {2, 1, {0x123456, 0x654321}}},
  };
  InProcess(FixtureResources(), [&](HINSTANCE instance) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      HBITMAP bitmap = LoadBitmapW(instance, MAKEINTRESOURCEW(c.id));
      ASSERT_NE(bitmap, nullptr);
      // The bitmap must belong to the process that loaded it, since that ownership is what makes
      // it die with the process.
      EXPECT_EQ(kern::OwnerOf(bitmap), GetCurrentProcessId());
      Picture got = Read(bitmap);
      EXPECT_EQ(got.width, c.want.width);
      EXPECT_EQ(got.height, c.want.height);
      EXPECT_EQ(got.pixels, c.want.pixels);
      // Each load is a bitmap of its own.
      HBITMAP again = LoadBitmapW(instance, MAKEINTRESOURCEW(c.id));
      // Both handles are still alive here, so a difference means two objects and not a reused
      // handle value.
      EXPECT_NE(again, bitmap);
      readback::Destroy(again);
      readback::Destroy(bitmap);
    }
    // "#id" names the same resource.
    HBITMAP byName = LoadBitmapW(instance, u"#303");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Read(byName).pixels[0], 0xFF0000u);
    readback::Destroy(byName);
  });
}

// The icon is 5 by 4 and has to stay so: LoadIconW does not stretch a lone small image to the 32
// by 32 it picks for IDI_SIZES.
TEST_F(Loader, IconsKeepTheirMaskModuleAndId) {
  InProcess(FixtureResources(), [](HINSTANCE instance) {
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_FLAG));
    ASSERT_NE(icon, nullptr);
    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    ASSERT_TRUE(gdi::IconPixels(icon, &w, &h, &pixels, &mask));
    std::vector<std::string> rows = {"kbbw.", "kbw..", "kw...", "k...."};
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    // Black 'k' and see-through '.' both have the colour 0, so the pixels alone cannot tell them
    // apart; the mask check below does that.
    EXPECT_EQ(pixels, Art(rows, [](char c) {
                return c == 'b' ? 0x1020F0u : c == 'w' ? 0xFFFFFFu : 0u;
              }));
    // The mask has one byte per pixel and any value but 0 means see-through, so both sides are
    // reduced to 0 and 1 before comparing. "kbw.." gives 0, 0, 0, 1, 1.
    std::vector<uint8_t> wantMask;
    for (const std::string& r : rows)
      for (char c : r) wantMask.push_back(c == '.');
    std::vector<uint8_t> gotMask;
    for (uint8_t m : mask) gotMask.push_back(m != 0);
    EXPECT_EQ(gotMask, wantMask);
    EXPECT_EQ(gdi::IconResourceId(icon), IDI_FLAG);
    EXPECT_EQ(gdi::IconModule(icon), instance);
    EXPECT_EQ(kern::OwnerOf(icon), GetCurrentProcessId());
    // Loading it again shares the icon while it lives.
    EXPECT_EQ(LoadIconW(instance, MAKEINTRESOURCEW(IDI_FLAG)), icon);
    readback::Destroy(icon);
    // Once the shared icon is destroyed, the loader must not hand out its dead handle again but
    // has to build a new icon.
    HICON fresh = LoadIconW(instance, MAKEINTRESOURCEW(IDI_FLAG));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, icon);
    EXPECT_EQ(gdi::IconResourceId(fresh), IDI_FLAG);
  });
}

TEST_F(Loader, IconSizesArePickedAndScaled) {
  InProcess(FixtureResources(), [](HINSTANCE instance) {
    struct Case {
      const char* what;
      HANDLE icon;
      int size;
      std::function<uint32_t(int, int)> pixel;
      std::function<bool(int, int)> clear;
    };
    auto id = MAKEINTRESOURCEW(IDI_SIZES);
    // Nearest-pixel scaling with integer division: target x = 3 reads source 3 * 32 / 24 = 4, and
    // x = 23 reads 30. The see-through rows scale alike, so they begin at y = 21, where 21 * 32 /
    // 24 = 28.
    auto scaled = [](int x, int y) { return Ico32(x * 32 / 24, y * 32 / 24); };
    // The loads run while this array is being filled, so a failed one shows up only in the loop,
    // under its SCOPED_TRACE name.
    Case cases[] = {
        {"LoadIconW: the large size", LoadIconW(instance, id), 32, Ico32,
         [](int, int y) { return y >= 28; }},
        {"exact 16", LoadImageW(instance, id, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR), 16, Ico16,
         [](int x, int) { return x < 4; }},
        {"one side given", LoadImageW(instance, id, IMAGE_ICON, 16, 0, 0), 16, Ico16,
         [](int x, int) { return x < 4; }},
        {"default size", LoadImageW(instance, id, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), 32, Ico32,
         [](int, int y) { return y >= 28; }},
        {"24 is as near 16 as 32: the deeper one, scaled",
         LoadImageW(instance, id, IMAGE_ICON, 24, 24, 0), 24, scaled,
         [](int, int y) { return y * 32 / 24 >= 28; }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      int w, h;
      std::vector<uint32_t> pixels;
      std::vector<uint8_t> mask;
      ASSERT_TRUE(gdi::IconPixels(static_cast<HICON>(c.icon), &w, &h, &pixels, &mask));
      // The sizes are asserted first because the loops below index and judge the pixels by them.
      ASSERT_EQ(w, c.size);
      ASSERT_EQ(h, c.size);
      // Counting the mismatches gives one failure per icon instead of up to 32 * 32 = 1024. The
      // colour of a see-through pixel is not compared, only that it is see-through.
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool clear = mask[y * w + x] != 0;
          if (clear != c.clear(x, y) || (!clear && pixels[y * w + x] != c.pixel(x, y))) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(gdi::IconResourceId(static_cast<HICON>(c.icon)), IDI_SIZES);
    }
    // LR_SHARED shares; without it every load is new.
    HANDLE a = LoadImageW(instance, id, IMAGE_ICON, 16, 16, LR_SHARED);
    EXPECT_EQ(LoadImageW(instance, id, IMAGE_ICON, 16, 16, LR_SHARED), a);
    EXPECT_NE(LoadImageW(instance, id, IMAGE_ICON, 16, 16, 0), a);
    EXPECT_NE(LoadImageW(instance, id, IMAGE_ICON, 32, 32, LR_SHARED), a);
  });
}

TEST_F(Loader, LoadImageScalesBitmaps) {
  InProcess(FixtureResources(), [](HINSTANCE instance) {
    HANDLE h = LoadImageW(instance, MAKEINTRESOURCEW(IDB_PALETTE), IMAGE_BITMAP, 10, 6,
                          LR_DEFAULTCOLOR);
    ASSERT_NE(h, nullptr);
    Picture got = Read(static_cast<HBITMAP>(h));
    EXPECT_EQ(got.width, 10);
    EXPECT_EQ(got.height, 6);
    // Doubling both sides turns each source pixel into a 2 by 2 block. Target (7, 3) reads index
    // [1][3], which is 2, and so is 0xFFFFFF.
    EXPECT_EQ(got.pixels, Generate(10, 6, [](int x, int y) { return kPalette[kIndices[y / 2][x / 2]]; }));
    // A size of 0 without LR_DEFAULTSIZE keeps the bitmap's own size, here 5 wide.
    HANDLE own = LoadImageW(instance, MAKEINTRESOURCEW(IDB_PALETTE), IMAGE_BITMAP, 0, 0, 0);
    EXPECT_EQ(Read(static_cast<HBITMAP>(own)).width, 5);
  });
}

// Lengths count UTF-16 units, not bytes: the IDS_UTF8 text has 6 units but would take 9 bytes in
// UTF-8. Id 0 is an ordinary string id, and an empty string that exists returns 0 just as a
// missing one does, so the return value alone cannot separate them.
TEST_F(Loader, StringsAreExactWithTheEscapes) {
  struct Case {
    int id;
    std::u16string text;
  } cases[] = {
      {IDS_PLAIN, u"Start"},
      {IDS_ESCAPES, u"a\tb\nc\\dA\u20ACA"},
      {IDS_QUOTES, u"say \"hi\" and \"bye\""},
      {IDS_JOINED, u"Halyard Phone"},
      {IDS_UTF8, u"K\u00F6ln \u20AC"},
      {IDS_WIDE, u"\u263A!"},
      {IDS_EMPTY, u""},
      {0, u"zero"},
      {IDS_LAST, u"last"},
  };
  InProcess(FixtureResources(), [&](HINSTANCE instance) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      WCHAR buffer[75];
      int n = LoadStringW(instance, c.id, buffer, 75);
      EXPECT_EQ(n, int(c.text.size()));
      EXPECT_EQ(std::u16string(buffer), c.text);
    }
    // A NULL instance is the process's own module.
    WCHAR own[75];
    EXPECT_EQ(LoadStringW(nullptr, IDS_PLAIN, own, 75), 5);
    EXPECT_EQ(std::u16string(own), u"Start");
  });
}

TEST_F(Loader, LoadStringWFollowsTheBufferSizeRules) {
  InProcess(FixtureResources(), [](HINSTANCE instance) {
    struct Case {
      int size;
      int returned;
      std::u16string text;
    } cases[] = {
        {14, 13, u"Halyard Phone"},  // just room for the terminator
        {13, 12, u"Halyard Phon"},   // size - 1 characters, terminated
        {2, 1, u"H"},
        {1, 0, u""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.size);
      WCHAR buffer[20];
      // The filler makes stray writes visible. The largest size tried is 14, so buffer[c.size]
      // stays inside the 20 elements.
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      EXPECT_EQ(LoadStringW(instance, IDS_JOINED, buffer, c.size), c.returned);
      EXPECT_EQ(std::u16string(buffer), c.text);
      EXPECT_EQ(buffer[c.size], u'#');  // nothing written past the buffer
    }
    // Size 0: a read-only pointer to the string itself, and its length.
    LPCWSTR text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, which the call fills in.
    // The text is then compared by its length of 13, because resource strings need not end in a
    // terminator.
    EXPECT_EQ(LoadStringW(instance, IDS_JOINED, reinterpret_cast<LPWSTR>(&text), 0), 13);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 13), u"Halyard Phone");
    LPCWSTR again = nullptr;
    LoadStringW(instance, IDS_JOINED, reinterpret_cast<LPWSTR>(&again), 0);
    // Equal pointers show that the call gives out the stored string and not a new copy each time.
    EXPECT_EQ(again, text);
    SetLastError(0);
    EXPECT_EQ(LoadStringW(instance, IDS_PLAIN, nullptr, 10), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  });
}

TEST_F(Loader, MissingResourcesFailCleanly) {
  static HINSTANCE bogus = reinterpret_cast<HINSTANCE>(uintptr_t(0x7FFFFFF0));
  InProcess(FixtureResources(), [](HINSTANCE instance) {
    // Filled beforehand so that the string case can tell that a failed load empties the buffer.
    WCHAR buffer[8] = u"keep";
    struct Case {
      const char* what;
      // The calls are kept as functions so that each runs right after its own SetLastError(0);
      // otherwise a code left by an earlier case could pass for the right one.
      std::function<bool()> call;  // true when it failed as it should
      DWORD error;
    } cases[] = {
        {"bitmap id", [&] { return !LoadBitmapW(instance, MAKEINTRESOURCEW(999)); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"an icon's id is no bitmap",
         [&] { return !LoadBitmapW(instance, MAKEINTRESOURCEW(IDI_FLAG)); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"icon id", [&] { return !LoadIconW(instance, MAKEINTRESOURCEW(999)); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"image id",
         [&] { return !LoadImageW(instance, MAKEINTRESOURCEW(999), IMAGE_ICON, 16, 16, 0); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"string id", [&] { return LoadStringW(instance, 999, buffer, 8) == 0 && !buffer[0]; },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"named resource", [&] { return !LoadBitmapW(instance, u"PENNANT"); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"not a process", [&] { return !LoadBitmapW(bogus, MAKEINTRESOURCEW(IDB_ART)); },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"system bitmaps", [&] { return !LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_ART)); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"from a file",
         [&] { return !LoadImageW(nullptr, u"a.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE); },
         ERROR_NOT_SUPPORTED},
        {"module cursors", [&] { return !LoadCursorW(instance, IDC_WAIT); },
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"other system cursors", [&] { return !LoadCursorW(nullptr, IDC_IBEAM); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetLastError(0);
      EXPECT_TRUE(c.call());
      EXPECT_EQ(GetLastError(), c.error);
    }
  });
  // A module without a table, and one with a table but no bitmaps.
  InProcess(nullptr, [](HINSTANCE instance) {
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_ART)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  });
  // The lookup can fail at three levels, each with its own code: no usable table, no entry of the
  // type, no entry with the id. These tables reach the first two.
  static const char16_t kText[] = u"only";
  static const gdi::ResourceEntry kStrings[] = {{gdi::kResourceString, 1, 4, nullptr, kText}};
  static const gdi::ResourceTable kStringsOnly = {gdi::kResourceTableMagic,
                                                  gdi::kResourceTableVersion, 1, kStrings};
  // Only the version differs from the table above, so the string that loads there must not load
  // here: the whole table is refused, as if the module had none.
  static const gdi::ResourceTable kOtherVersion = {gdi::kResourceTableMagic, 99, 1, kStrings};
  InProcess(&kStringsOnly, [](HINSTANCE instance) {
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(instance, MAKEINTRESOURCEW(IDB_ART)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    WCHAR text[8];
    // The string does load, so the bitmap failed for its type and not because the table was
    // refused.
    EXPECT_EQ(LoadStringW(instance, 1, text, 8), 4);
  });
  InProcess(&kOtherVersion, [](HINSTANCE instance) {
    WCHAR text[8];
    SetLastError(0);
    EXPECT_EQ(LoadStringW(instance, 1, text, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  });
}

TEST_F(Loader, SystemCursorsAreSharedAndOwnedByNoProcess) {
  // Static so that the second process can compare its cursor with the one the first process got.
  static HCURSOR wait, arrow;
  InProcess(nullptr, [](HINSTANCE) {
    wait = LoadCursorW(nullptr, IDC_WAIT);
    arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
    EXPECT_EQ(kern::OwnerOf(wait), 0u);
    // These are the integer values of IDC_WAIT and IDC_ARROW, so a system cursor keeps the id it
    // was asked for by.
    EXPECT_EQ(gdi::IconResourceId(wait), 32514);
    EXPECT_EQ(gdi::IconResourceId(arrow), 32512);
  });
  // Another process gets the same cursor: it outlived the first.
  InProcess(nullptr, [](HINSTANCE) { EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait); });
}

TEST_F(Loader, TheProgramsOwnTableHasItsClassIconAndStartLabel) {
  InProcess(HalyardResources(), [](HINSTANCE instance) {
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_HALYARD));
    ASSERT_NE(icon, nullptr);
    int w, h;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    ASSERT_TRUE(gdi::IconPixels(icon, &w, &h, &pixels, &mask));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // It has a shape: some pixels are see-through, some are not.
    EXPECT_NE(std::count(mask.begin(), mask.end(), 0), 0);
    // The icon has 16 * 16 = 256 pixels, and 0 in the mask means opaque. A count of 256 would be a
    // full square, a count of 0 an invisible icon.
    EXPECT_NE(std::count(mask.begin(), mask.end(), 0), 256);
    WCHAR text[75];
    EXPECT_EQ(LoadStringW(instance, IDS_START, text, 75), 5);
    EXPECT_EQ(std::u16string(text), u"Start");
  });
}

}  // namespace
