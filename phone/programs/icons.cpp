// The built-in applications' own icons: one 16 × 16 picture each, kept as
// pixel art and turned into the resource table the program carries (icon
// 100), so the shell's file information gives each its own picture.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi/resource_table.h"
#include "phone/programs/builtin.h"

namespace phone::programs {
namespace {

// '.' transparent, 'k' outline, 'w' white, 'g' light grey, 'd' grey,
// 'b' blue, 'B' light blue, 'r' red, 'G' green, 'y' yellow, 'o' orange.
using Picture = std::array<const char*, 16>;

// Gives the colour as 0xRRGGBB; Build splits it into bytes. The dot has no case of its own and
// falls to black, since an icon's transparent pixels are usually combined with the screen by XOR,
// where only zero leaves the screen unchanged. An unknown letter also turns black, but opaque,
// because Build's mask looks for the dot alone.
uint32_t Colour(char c) {
  switch (c) {
    case 'k': return 0x303030;
    case 'w': return 0xFFFFFF;
    case 'g': return 0xD0D0D0;
    case 'd': return 0x808080;
    case 'b': return 0x2458B8;
    case 'B': return 0x8CB8F0;
    case 'r': return 0xD03028;
    case 'G': return 0x30A040;
    case 'y': return 0xF0D040;
    case 'o': return 0xE08020;
    default: return 0x000000;
  }
}

// Ties a program's path to its picture. The path is the lookup key in ProgramIconResources. Build
// reads 16 characters from each of the 16 rows without checking their length, so a shorter row
// would be read past its end.
struct Icon {
  const char16_t* path;
  Picture picture;
};

// To give another program an icon, add an entry here; the lookup walks this array and needs no
// other list. Paths are compared exactly, upper and lower case included, and the first match wins.
const Icon kIcons[] = {
    {u"\\Windows\\notes.exe",
     {"..kkkkkkkkkk....", "..kyyyyyyyyk....", "..kkkkkkkkkk....", "..kwwwwwwwwk....",
      "..kwddddddwk....", "..kwwwwwwwwk.k..", "..kwddddddwkkok.", "..kwwwwwwwkoook.",
      "..kwdddddkoook..", "..kwwwwwkoook...", "..kwdddkoook....", "..kwwwkdook.....",
      "..kwwwkkkk......", "..kwwwwwwwwk....", "..kkkkkkkkkk....", "................"}},
    {u"\\Windows\\calc.exe",
     {"..kkkkkkkkkkk...", "..kdddddddddk...", "..kdGGGGGGGdk...", "..kdGGGGGGGdk...",
      "..kdddddddddk...", "..kdwwdwwdrrk...", "..kdwwdwwdrrk...", "..kdddddddddk...",
      "..kdwwdwwdwwk...", "..kdwwdwwdwwk...", "..kdddddddddk...", "..kdwwdwwdbbk...",
      "..kdwwdwwdbbk...", "..kdddddddddk...", "..kkkkkkkkkkk...", "................"}},
    {u"\\Windows\\calendar.exe",
     {"................", ".kkkkkkkkkkkkk..", ".krrrrrrrrrrrk..", ".krrkrrrrrkrrk..",
      ".kkkkkkkkkkkkk..", ".kwwwwwwwwwwwk..", ".kwdwdwdwdwdwk..", ".kwwwwwwwwwwwk..",
      ".kwdwdwdwdwdwk..", ".kwwwwwwwwwwwk..", ".kwdwdwbbbwdwk..", ".kwwwwwbbbwwwk..",
      ".kwdwdwbbbwdwk..", ".kwwwwwwwwwwwk..", ".kkkkkkkkkkkkk..", "................"}},
    {u"\\Windows\\tmail.exe",
     {"................", "................", "................", "kkkkkkkkkkkkkkk.",
      "kBwwwwwwwwwwwBk.", "kwBwwwwwwwwwBwk.", "kwwBwwwwwwwBwwk.", "kwwwBwwwwwBwwwk.",
      "kwwwwBwwwBwwwwk.", "kwwwBwBbBwBwwwk.", "kwwBwwwbwwwBwwk.", "kwBwwwwwwwwwBwk.",
      "kBwwwwwwwwwwwBk.", "kkkkkkkkkkkkkkk.", "................", "................"}},
    {u"\\Windows\\solitaire.exe",
     {"................", "kkkkkkkkk.......", "kbbbbbbbk.......", "kbBbBbBbkkkkkk..",
      "kbbbbbbbkwwwwwk.", "kbBbBbBbkwrwwwk.", "kbbbbbbbkwwwwwk.", "kbBbBbBbkwwrwwk.",
      "kbbbbbbbkwrrrwk.", "kbBbBbBbkrrrrrk.", "kkkkkkkkkwrrrwk.", ".........wwrwwk.",
      ".........kwwwwk.", ".........kwwwrk.", ".........kkkkkk.", "................"}},
    {u"\\Windows\\iexplore.exe",
     {"................", ".....kkkkk......", "...kkBBBBBkk....", "..kBBGGBBBBBk...",
      ".kBGGGGBBGGBBk..", ".kBGGGGGBBGGBk..", "kBBBGGGBBBGGBBk.", "kBBBBGBBBBGBBBk.",
      "kBBBBBGGBBBBBBk.", "kBBBBGGGGBBBBBk.", ".kBBBGGGGGBBBk..", ".kBBBBGGGBBBBk..",
      "..kBBBBGBBBBk...", "...kkBBBBBkk....", ".....kkkkk......", "................"}},
    {u"\\Windows\\ctlpnl.exe",
     {"................", "......kkkk......", "...kk.kddk.kk...", "..kddkkddkkddk..",
      "..kdddddddddk...", "...kddkkkkddk...", ".kkddkbbbbkddkk.", ".kdddkbBBbkdddk.",
      ".kdddkbBBbkdddk.", ".kkddkbbbbkddkk.", "...kddkkkkddk...", "..kdddddddddk...",
      "..kddkkddkkddk..", "...kk.kddk.kk...", "......kkkk......", "................"}},
    {u"\\Windows\\fexplore.exe",
     {"................", "................", ".kkkkk..........", "kyyyyyk.........",
      "kyyyyyykkkkkkkk.", "kyoooooooooooyk.", "kyyyyyyyyykkkyk.", "kyyyyyyyykBBBkk.",
      "kyyyyyyykBwBBBk.", "kyyyyyyykBBBBBk.", "kyyyyyyykBBBBBk.", "kyyyyyyyykBBBk..",
      "kooooooooookkkdk", "kkkkkkkkkkkk..dd", "..............dd", "................"}},
    {u"\\Windows\\poutlook.exe",
     {"................", ".....kkkkk......", "....koooook.....", "...koooooook....",
      "...koooooook....", "...koooooook....", "...koooooook....", "....koooook.....",
      ".....kkkkk......", "...kkbbbbbkk....", "..kbbbbbbbbbk...", ".kbbbbbbbbbbbk..",
      ".kbbbbbbbbbbbk..", ".kbbbbbbbbbbbk..", ".kkkkkkkkkkkkk..", "................"}},
    {u"\\Windows\\cdial.exe",
     {"................", "..kkk...........", ".kGGGk..........", ".kGGGGk.........",
      ".kGGGGk.........", "..kGGk..........", "..kGGk..........", "...kGGk.........",
      "...kGGGk........", "....kGGGk..kk...", ".....kGGGkkGGk..", "......kGGGGGGGk.",
      ".......kGGGGGGk.", "........kkGGGk..", "..........kkk...", "................"}},
};

// One icon resource made from a picture, kept for the whole run.
struct Built {
  // These two vectors own the data that image points into. Resizing either after Build has
  // finished could move its storage and leave image with a dangling pointer.
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  gdi::ResourceImage image{};
  gdi::ResourceEntry entry{};
  // The head of a chain of pointers within this object: table points at entry, entry at image,
  // image at the vectors' storage. A copied or moved Built would still point into the old one, so
  // it is held by unique_ptr and stays at one address.
  gdi::ResourceTable table{};
};

// Fills the pixels and the mask first and links the structures afterwards, when the addresses no
// longer change.
std::unique_ptr<Built> Build(const Picture& p) {
  auto b = std::make_unique<Built>();
  // 32 bits a pixel: B, G, R, X bytes in memory order.
  b->pixels.resize(256);
  // Goes row by row from the top: i = 19 is row 1, column 3. In the notes picture that is 'y',
  // 0xF0D040, stored as the bytes 40 D0 F0 00.
  for (int i = 0; i < 256; ++i) {
    char c = p[static_cast<size_t>(i / 16)][i % 16];
    uint32_t rgb = Colour(c);
    // Spelling out the bytes keeps the order in memory the same whatever the processor's byte
    // order.
    uint8_t bytes[4] = {static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>(rgb >> 8 & 0xFF),
                        static_cast<uint8_t>(rgb >> 16 & 0xFF), 0};
    std::memcpy(&b->pixels[static_cast<size_t>(i)], bytes, 4);
    // One whole byte a pixel, not one bit: 1 where the picture is transparent, 0 where it is
    // drawn.
    b->mask.push_back(c == '.' ? 1 : 0);
  }
  // The mask grew by push_back in the loop, which may move its storage, so its address is taken
  // only here.
  b->image = {16, 16, 32, 0, nullptr, reinterpret_cast<const uint8_t*>(b->pixels.data()),
              b->mask.data()};
  b->entry = {gdi::kResourceIcon, kProgramIconId, 1, &b->image, nullptr};
  b->table = {gdi::kResourceTableMagic, gdi::kResourceTableVersion, 1, &b->entry};
  return b;
}

}  // namespace

// Returns the table for a program's path, or null when kIcons has no such path. The table stays
// owned by the map here, so the caller must not free it. The path must not be null, as it is
// compared as a string.
const void* ProgramIconResources(const char16_t* path) {
  // Made once, kept for the whole run: the programs' records point at them.
  static std::map<std::u16string, std::unique_ptr<Built>> tables;
  // Looking in kIcons first means that an unknown path never adds an entry to the map.
  for (const Icon& icon : kIcons) {
    if (std::u16string(icon.path) != path) continue;
    auto it = tables.find(path);
    // Built on the first request only; later calls for the same path return the same pointer.
    // Adding further programs moves neither the map's existing entries nor the Built objects, so
    // pointers handed out earlier stay valid.
    if (it == tables.end()) it = tables.emplace(path, Build(icon.picture)).first;
    return &it->second->table;
  }
  return nullptr;
}

}  // namespace phone::programs
