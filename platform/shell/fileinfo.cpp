// SHGetFileInfo and the system image list: the shell's own small pictures
// of documents, folders and programs.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "gdi/objects_factory.h"
#include "gdi/resource.h"
#include "kernel/config.h"
#include "kernel/kernel.h"
#include "shell/internal.h"
#include "shell/shell.h"

namespace shell {
namespace {

// 16 × 16 pixel art: '.' transparent, 'k' outline, 'w' white, 'g' light
// grey, 'd' grey, 'y' folder yellow, 'Y' its shade, 'b' blue, 'B' light
// blue, 'G' green, 'o' gold.
using Picture = std::array<const char*, 16>;

// Each picture needs sixteen rows of sixteen characters, because MakeIcon indexes rows and columns
// 0 to 15 without checking.
const Picture kDocument = {
    "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................",
};
const Picture kFolder = {
    "................", "................", ".kkkkk..........", "kyyyyyk.........",
    "kyyyyyykkkkkkkk.", "kyYYYYYYYYYYYYk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kYYYYYYYYYYYYYk.", "kkkkkkkkkkkkkkk.", "................", "................",
};
const Picture kProgram = {
    "................", "kkkkkkkkkkkkkkk.", "kbbbbbbbbbbbwwk.", "kbbbbbbbbbbbwwk.",
    "kkkkkkkkkkkkkkk.", "kwwwwwwwwwwwwwk.", "kwgggggwwwwwwwk.", "kwwwwwwwwwwwwwk.",
    "kwgggggggggwwwk.", "kwwwwwwwwwwwwwk.", "kwggggggwwwwwwk.", "kwwwwwwwwwwwwwk.",
    "kwwwwwwwwwwwwwk.", "kkkkkkkkkkkkkkk.", "................", "................",
};
const Picture kText = {
    "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwddddwkwk....", "..kwwwwwwkkkk...",
    "..kwddddddwwk...", "..kwwwwwwwwwk...", "..kwdddddddwk...", "..kwwwwwwwwwk...",
    "..kwddddddwwk...", "..kwwwwwwwwwk...", "..kwdddddddwk...", "..kwwwwwwwwwk...",
    "..kwddddwwwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................",
};
const Picture kWeb = {
    "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwwwwwwkkkk...",
    "..kwwbbbbwwwk...", "..kwbBGBBbwwk...", "..kbBGGBBBbwk...", "..kbGGGBGBbwk...",
    "..kbBGBBGGbwk...", "..kbBBBGGBbwk...", "..kwbBBGBbwwk...", "..kwwbbbbwwwk...",
    "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................",
};
const Picture kStorageCard = {
    "................", "................", "...kkkkkkkkk....", "...kdddddddk....",
    "...kdwwwwwdkk...", "...kdwwwwwddk...", "...kdwwwwwddk...", "...kdddddddk....",
    "...kdddddddk....", "...kdddddddk....", "...kdddddddk....", "...kdddddddk....",
    "...kokokokok....", "...kkkkkkkkk....", "................", "................",
};
const Picture kSettings = {
    "................", "......kkkk......", "...kk.kddk.kk...", "..kddkkddkkddk..",
    "..kdddddddddk...", "...kddkkkkddk...", ".kkddk....kddkk.", ".kdddk....kdddk.",
    ".kdddk....kdddk.", ".kkddk....kddkk.", "...kddkkkkddk...", "..kdddddddddk...",
    "..kddkkddkkddk..", "...kk.kddk.kk...", "......kkkk......", "................",
};

// Needs a case for each index below kIconCount: ResetIcons dereferences the result without a null
// test.
const Picture* PictureOf(int index) {
  switch (index) {
    case kIconDocument: return &kDocument;
    case kIconFolder: return &kFolder;
    case kIconProgram: return &kProgram;
    case kIconText: return &kText;
    case kIconWeb: return &kWeb;
    case kIconStorageCard: return &kStorageCard;
    case kIconSettings: return &kSettings;
    default: return nullptr;
  }
}

// Colours are 0xRRGGBB. The transparent '.' falls to the default, and its black is covered by the
// mask that MakeIcon sets.
uint32_t ColourOf(char c) {
  switch (c) {
    case 'k': return 0x404040;
    case 'w': return 0xFFFFFF;
    case 'g': return 0xC0C0C0;
    case 'd': return 0x808080;
    case 'y': return 0xF8D860;
    case 'Y': return 0xC8A030;
    case 'b': return 0x2060C0;
    case 'B': return 0x80B0F0;
    case 'G': return 0x30A040;
    case 'o': return 0xD0A020;
    default: return 0x000000;
  }
}

// An icon of the picture at size × size (nearest pixel), owned by no process.
HICON MakeIcon(const Picture& p, int size) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  std::vector<uint8_t> mask(pixels.size());
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Integer division maps each target pixel back to a source pixel. At size 32, x = 31 reads
      // column 15 and each source pixel fills a 2 × 2 block; at size 8, x = 7 reads column 14, so
      // odd columns and rows are dropped.
      char c = p[static_cast<size_t>(y * 16 / size)][x * 16 / size];
      pixels[static_cast<size_t>(y) * size + x] = ColourOf(c);
      // In the mask, 1 marks a transparent pixel and 0 a painted one.
      mask[static_cast<size_t>(y) * size + x] = c == '.' ? 1 : 0;
    }
  }
  return gdi::NewIcon(size, size, pixels.data(), mask.data(), 0);
}

// One index space covers two stores: values below kIconCount select a built-in picture, and
// kIconCount + i selects entry i of the program lists. Those three vectors run in parallel and
// must grow and be cleared together. Entries are appended, not moved, so an index handed out stays
// good until ResetIcons.
struct ImageList {
  std::array<HICON, kIconCount> small{};
  std::array<HICON, kIconCount> large{};
  // The programs with an icon of their own, at kIconCount + their place
  // here, in the order they were first asked about.
  std::vector<std::u16string> programs;
  std::vector<HICON> programSmall;
  std::vector<HICON> programLarge;
};
ImageList& SystemImageList() {
  static ImageList l;
  return l;
}

// The configured size is held to 8 to 64 pixels, so a setting of 0 gives 8 and one of 100 gives
// 64.
int SmallSize() { return std::clamp(kern::Config().smallIcon, 8, 64); }

// An icon of a stored picture at size × size, owned by no process.
HICON IconOfImage(const gdi::ResourceEntry& entry, int size) {
  const gdi::ResourceImage* image = gdi::BestImage(entry, size, size);
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
  if (!image || !gdi::ImagePixels(*image, &pixels, &mask)) return nullptr;
  // The stored image nearest to the wanted size may still differ from it, so pixels and mask are
  // scaled in place before the icon is made at size × size.
  gdi::ScaleImage(image->width, image->height, size, size, &pixels, &mask);
  return gdi::NewIcon(size, size, pixels.data(), mask.empty() ? nullptr : mask.data(), 0);
}

// The program's first icon resource (the lowest id), as Explorer shows it.
const gdi::ResourceEntry* ProgramIconEntry(const std::u16string& path) {
  // The kernel hands over the resources as an untyped pointer, so the magic number is checked
  // before the count and entries are relied on.
  const auto* table = static_cast<const gdi::ResourceTable*>(kern::ProgramResourcesOf(path));
  if (!table || table->magic != gdi::kResourceTableMagic || !table->entries) return nullptr;
  for (uint32_t i = 0; i < table->count; ++i)
    if (table->entries[i].type == gdi::kResourceIcon && table->entries[i].count > 0)
      return &table->entries[i];
  return nullptr;
}

}  // namespace

// Returns the program's place in the system image list, adding it on first request. A program
// without an icon resource gets the generic kIconProgram and is not recorded. With two programs
// already listed, a third gets kIconCount + 2.
int ProgramIconIndex(const std::u16string& path) {
  const gdi::ResourceEntry* entry = ProgramIconEntry(path);
  if (!entry) return kIconProgram;
  ImageList& l = SystemImageList();
  // Paths are compared with SameText, as an index must stay the same for a program however often
  // it is asked about.
  for (size_t i = 0; i < l.programs.size(); ++i)
    if (SameText(l.programs[i], path)) return kIconCount + static_cast<int>(i);
  HICON small = IconOfImage(*entry, SmallSize());
  HICON large = IconOfImage(*entry, 32);
  // Both sizes must exist before anything is appended; otherwise the three lists would fall out of
  // step. A failed program is not remembered, so the next request tries again.
  if (!small || !large) return kIconProgram;
  l.programs.push_back(path);
  l.programSmall.push_back(small);
  l.programLarge.push_back(large);
  return kIconCount + static_cast<int>(l.programs.size() - 1);
}

// Rebuilds the list for a new boot. Program indexes from before are void afterwards, and programs
// are numbered again from kIconCount as they are asked about.
void ResetIcons() {
  // The icons of an earlier boot went with the kernel's handles.
  ImageList& l = SystemImageList();
  // The old handles are dropped without being destroyed, because they no longer belong to anything
  // here.
  l.programs.clear();
  l.programSmall.clear();
  l.programLarge.clear();
  for (int i = 0; i < kIconCount; ++i) {
    l.small[i] = MakeIcon(*PictureOf(i), SmallSize());
    l.large[i] = MakeIcon(*PictureOf(i), 32);
  }
}

// Returns the list's own shared icon, or null for an index outside both ranges. Callers that give
// an icon away must copy it first, as SHGetFileInfoW does.
HICON SystemIcon(int index, bool small) {
  ImageList& l = SystemImageList();
  if (index >= kIconCount && index < kIconCount + static_cast<int>(l.programs.size())) {
    size_t i = static_cast<size_t>(index - kIconCount);
    return small ? l.programSmall[i] : l.programLarge[i];
  }
  if (index < 0 || index >= kIconCount) return nullptr;
  return small ? SystemImageList().small[index] : SystemImageList().large[index];
}

// Picks an icon index for a path, a shell name such as ":MSPIE", or a shortcut's target. The depth
// counts shortcuts already followed, which ends a chain that loops back on itself.
int IconIndexForTarget(const std::u16string& target, int depth) {
  if (target.empty()) return kIconDocument;
  if (target[0] == u':') {
    if (SameText(target, u":MSPIE")) return kIconWeb;
    if (SameText(target, u":MSSettings")) return kIconSettings;
    return kIconProgram;
  }
  std::u16string path = InWindows(target);
  std::u16string ext = Extension(BaseName(path));
  // Asked before the extension is looked at, so a program the kernel knows can show its own icon;
  // an "exe" it does not know gets the generic one.
  if (kern::IsProgram(path)) return ProgramIconIndex(path);
  if (ext == u"exe") return kIconProgram;
  if (files::IsFolder(path)) return kIconFolder;
  if (ext == u"lnk") {
    std::u16string t, a, i;
    // Starting from depth 0, shortcuts are read at depths 0 to 3; a fifth in the chain is not
    // opened and gets the document icon, as does one that cannot be read.
    if (depth < 4 && ReadShortcut(path, &t, &a, &i)) return IconIndexForTarget(t, depth + 1);
    return kIconDocument;
  }
  if (ext == u"txt") return kIconText;
  if (ext == u"htm" || ext == u"html" || ext == u"url") return kIconWeb;
  return kIconDocument;
}

}  // namespace shell

using namespace shell;

// Works in three steps: settle the attributes, choose icon index and type name from them and the
// extension, then fill the fields that the flags ask for. Returns 1 on success and 0 on failure.
DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info,
                                UINT infoSize, UINT flags) {
  kern::Tick();
  EnsureBoot();
  if (info) {
    // A size below the device's own structure is refused before anything is written to the
    // caller's memory.
    if (infoSize < static_cast<UINT>(kDeviceFileInfoSize)) {
      kern::SetError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Clears no more than the caller declared and no more than the structure holds. It comes
    // before the path checks, so a call that fails on its path leaves zeroed fields, and so do
    // fields not asked for.
    std::memset(info, 0, std::min<size_t>(infoSize, sizeof(SHFILEINFOW)));
  }
  if (!path || !path[0]) {
    kern::SetError(ERROR_PATH_NOT_FOUND);  // the empty path names nothing
    return 0;
  }
  std::u16string p(path);
  DWORD attrs;
  if (flags & SHGFI_USEFILEATTRIBUTES) {
    // Here the caller's attributes stand in for the disk's, so the path need not exist; 0 is taken
    // as a normal file.
    attrs = fileAttributes ? fileAttributes : FILE_ATTRIBUTE_NORMAL;
  } else {
    attrs = GetFileAttributesW(path);
    if (attrs == INVALID_FILE_ATTRIBUTES) {
      // The phone's own programs are in ROM: they exist without a file.
      if (!kern::IsProgram(p)) return 0;  // GetFileAttributesW said why
      attrs = FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY;
    }
  }
  const bool folder = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::u16string name = BaseName(p);
  // A folder is given no extension, so one called "old.lnk" is not read as a shortcut and keeps
  // its full display name.
  std::u16string ext = folder ? std::u16string() : Extension(name);

  int index;
  const char16_t* type;
  if (folder) {
    // A directory that also carries the temporary attribute is shown as a storage card.
    index = (attrs & FILE_ATTRIBUTE_TEMPORARY) ? kIconStorageCard : kIconFolder;
    type = u"Folder";
  } else if (ext == u"lnk") {
    std::u16string target, args, icon;
    // Depth 1 counts the shortcut just read, so the limit on a chain is the same as when
    // IconIndexForTarget starts from the first one. The icon is the target's, while the type stays
    // "Shortcut".
    index = ReadShortcut(p, &target, &args, &icon) ? IconIndexForTarget(target, 1) : kIconDocument;
    type = u"Shortcut";
  } else {
    index = IconIndexForTarget(p, 0);
    type = index == kIconProgram ? u"Application"
           : index == kIconText  ? u"Text Document"
           : index == kIconWeb   ? u"HTML Document"
                                 : u"File";
  }
  // Without a structure the call serves as an existence test: reaching this point means the path
  // was accepted.
  if (!info) return 1;

  if (flags & SHGFI_DISPLAYNAME) {
    // The phone's shell hides the extension of shortcuts and programs.
    std::u16string shown = name;
    // The extra 1 is the dot: "notes.exe" has 9 characters, less 3 and 1 leaves "notes". Other
    // names, such as "a.txt", are shown whole.
    if (ext == u"lnk" || ext == u"exe") shown.resize(shown.size() - ext.size() - 1);
    // A longer name is cut to leave room for the terminating zero, which copy does not write.
    size_t n = std::min<size_t>(shown.size(), MAX_PATH - 1);
    shown.copy(info->szDisplayName, n);
    info->szDisplayName[n] = 0;
  }
  // A caller with the smaller accepted structure gets no type name, as the field may lie beyond
  // its memory.
  if (flags & SHGFI_TYPENAME && infoSize >= sizeof(SHFILEINFOW)) {
    std::u16string t(type);
    t.copy(info->szTypeName, t.size());
    info->szTypeName[t.size()] = 0;
  }
  if (flags & SHGFI_ATTRIBUTES) {
    DWORD a = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    // A shortcut to a folder is launched, not walked: never SFGAO_FOLDER.
    if (folder) a |= SFGAO_FOLDER;
    if (ext == u"lnk") a |= SFGAO_LINK;
    if (attrs & FILE_ATTRIBUTE_HIDDEN) a |= SFGAO_HIDDEN;
    // A ROM program without a file is reported read-only through the attributes substituted above.
    if (attrs & FILE_ATTRIBUTE_READONLY) a |= SFGAO_READONLY;
    info->dwAttributes = a;
  }
  // The same numbering that SystemIcon takes, so values from kIconCount up mean programs with
  // their own icon.
  if (flags & SHGFI_SYSICONINDEX) info->iIcon = index;
  if (flags & SHGFI_ICON) {
    // The caller's own copy, which it destroys.
    HICON icon = SystemIcon(index, (flags & SHGFI_SMALLICON) != 0);
    // Handing out the list's own icon would let one caller destroy it for later ones. If there is
    // no icon or the copy fails, the call still returns 1, so callers need to check hIcon.
    info->hIcon = icon ? gdi::CopyIconFor(icon, kern::CurrentProcess()) : nullptr;
  }
  return 1;
}
