// The default device image, described in tables: the registry values the
// phone's shell keeps and the files of a new phone.
#include "phone/image/image.h"

#include <sys/stat.h>

#include <cstdio>

#include "files/files.h"
#include "kernel/config.h"
#include "phone/script/script.h"
#include "shell/shell.h"

namespace phone::image {

const char16_t kHalyardPath[] = u"\\Program Files\\Halyard\\halyard.exe";

namespace {

// Attribute sets for the table below; a row that carries 0 gets no SetAttributes call in Create at
// all.
constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD kHiddenReadOnly = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
constexpr DWORD kHiddenFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
// Windows CE marks the root folder of a mounted storage card with the directory and temporary
// attributes together, which is how programs tell a card from an ordinary folder.
constexpr DWORD kCardFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;

// The Start menu, in the order the shell shows it ("Order" below lists the
// same names).
struct StartItem {
  const char16_t* name;    // file name in \Windows\Start Menu
  const char* target;      // null: a folder
};
// Feeds both MakeFiles and StartOrder, so a row added, renamed or moved here changes the files and
// the registry's "Order" value together. A null target makes a folder, whose contents need their
// own rows in MakeFiles, as Games has for Solitaire.lnk.
const StartItem kStartMenu[] = {
    {u"Internet Explorer.lnk", "\\Windows\\iexplore.exe"},
    {u"Contacts.lnk", "\\Windows\\poutlook.exe"},
    {u"Messaging.lnk", "\\Windows\\tmail.exe"},
    {u"Calendar.lnk", "\\Windows\\calendar.exe"},
    {u"Notes.lnk", "\\Windows\\notes.exe"},
    {u"Calculator.lnk", "\\Windows\\calc.exe"},
    {u"Settings.lnk", "\\Windows\\ctlpnl.exe"},
    {u"File Explorer.lnk", "\\Windows\\fexplore.exe"},
    {u"Games", nullptr},
};

// Builds the list that Create walks from front to back, one call per entry, so each folder has to
// stand before whatever lies in it.
std::vector<FileEntry> MakeFiles() {
  std::vector<FileEntry> f = {
      {EntryKind::Folder, u"\\Windows", "", u"", 0},
      {EntryKind::Folder, u"\\Windows\\Start Menu", "", u"", 0},
  };
  // These rows go in ahead of the rest because the Solitaire shortcut below lies in Games, which
  // this loop adds.
  for (const auto& item : kStartMenu)
    f.push_back({item.target ? EntryKind::Shortcut : EntryKind::Folder,
                 std::u16string(u"\\Windows\\Start Menu\\") + item.name,
                 item.target ? item.target : "", u"", 0});
  std::vector<FileEntry> rest = {
      {EntryKind::Shortcut, u"\\Windows\\Start Menu\\Games\\Solitaire.lnk", "\\Windows\\solitaire.exe",
       u"", 0},
      {EntryKind::Folder, u"\\Windows\\StartUp", "", u"", 0},
      {EntryKind::Shortcut, u"\\Windows\\StartUp\\Halyard.lnk", "\\Program Files\\Halyard\\halyard.exe",
       u"", 0},
      {EntryKind::Folder, u"\\My Documents", "", u"", 0},
      {EntryKind::File, u"\\My Documents\\Notes.txt",
       "Call the garage about the brakes.\r\nBuy batteries.\r\n", u"", 0},
      {EntryKind::File, u"\\My Documents\\Welcome.txt", "Welcome to your Smartphone.\r\n", u"", 0},
      {EntryKind::Folder, u"\\My Documents\\Personal", "", u"", 0},
      {EntryKind::File, u"\\My Documents\\Personal\\Shopping list.txt", "Milk\r\nBread\r\nCoffee\r\n",
       u"", 0},
      {EntryKind::Folder, u"\\My Documents\\Templates", "", u"", 0},
      {EntryKind::File, u"\\My Documents\\Templates\\Meeting.txt", "Meeting notes\r\n\r\nAttendees:\r\n",
       u"", 0},
      {EntryKind::Folder, u"\\My Documents\\My Pictures", "", u"", 0},
      // Entries the shell does not show, and a file whose name looks like a
      // shortcut's.
      {EntryKind::File, u"\\My Documents\\desktop.ini", "[.ShellClassInfo]\r\n", u"", kHidden},
      {EntryKind::File, u"\\My Documents\\pim.vol", "", u"", kHiddenReadOnly},
      {EntryKind::Folder, u"\\My Documents\\Private", "", u"", kHiddenFolder},
      {EntryKind::File, u"\\My Documents\\Private\\Diary.txt", "Dear diary,\r\n", u"", 0},
      {EntryKind::Shortcut, u"\\My Documents\\icon.lnk", "\\Windows\\notes.exe", u"", 0},
      {EntryKind::Folder, u"\\Storage Card", "", u"", kCardFolder},
      {EntryKind::File, u"\\Storage Card\\Readme.txt", "This card holds backups.\r\n", u"", 0},
      {EntryKind::Folder, u"\\Storage Card\\Backup", "", u"", 0},
      {EntryKind::File, u"\\Storage Card\\Backup\\contacts.csv", "Name,Phone\r\nAnna,5550100\r\n",
       u"", 0},
      {EntryKind::Folder, u"\\Program Files", "", u"", 0},
      {EntryKind::Folder, u"\\Program Files\\Halyard", "", u"", 0},
      // The program is the module registered under this path; the file is
      // there so that the file system shows it.
      {EntryKind::File, kHalyardPath, "", u"", 0},
      {EntryKind::Folder, u"\\Temp", "", u"", 0},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  // Appended last, as empty files; their folder, \Windows, is the first entry of the list.
  for (const auto& exe : WindowsPrograms()) f.push_back({EntryKind::File, exe, "", u"", 0});
  return f;
}

std::vector<std::u16string> StartOrder() {
  std::vector<std::u16string> names;
  for (const auto& item : kStartMenu) names.push_back(item.name);
  return names;
}

// .reg text of a value name or string: \ and " escaped.
std::string RegString(const std::u16string& s) {
  std::string out = "\"";
  // Works on UTF-8 bytes: a backslash or quote byte is never part of a longer UTF-8 sequence, so
  // non-ASCII text passes through unchanged. For example a\b comes out as "a\\b", quotes included.
  for (char c : script::Utf16ToUtf8(s)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Two lower-case digits per byte with commas only between them: the bytes 0x47 and 0x00 give
// 47,00, and an empty vector gives an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    if (i) out += ",";
    out += buf;
  }
  return out;
}

}  // namespace

const std::vector<std::u16string>& WindowsPrograms() {
  static const std::vector<std::u16string> programs = {
      u"\\Windows\\telshell.exe", u"\\Windows\\home.exe",     u"\\Windows\\cprog.exe",
      u"\\Windows\\cdial.exe",    u"\\Windows\\poutlook.exe", u"\\Windows\\appman.exe",
      u"\\Windows\\notes.exe",    u"\\Windows\\iexplore.exe", u"\\Windows\\ctlpnl.exe",
      u"\\Windows\\fexplore.exe", u"\\Windows\\calendar.exe", u"\\Windows\\tmail.exe",
      u"\\Windows\\calc.exe",     u"\\Windows\\solitaire.exe", u"\\Windows\\stubborn.exe",
      u"\\Windows\\dialogs.exe",  u"\\Windows\\tpcutil.dll",
  };
  return programs;
}

const std::vector<FileEntry>& Files() {
  // Built on the first call and kept until the process ends, so callers may hold the reference.
  static const std::vector<FileEntry> files = MakeFiles();
  return files;
}

const std::vector<RegEntry>& Registry() {
  static const std::vector<RegEntry> reg = {
      // Both channels of the wave volume at 0x9999 (60 %): low word left,
      // high word right, as waveOutSetVolume takes it.
      {RegRoot::CurrentUser, u"ControlPanel\\Volume", u"Volume", REG_DWORD, 0x99999999, nullptr, {}},
      // Seconds of idle before the backlight dims, on battery and on AC.
      {RegRoot::CurrentUser, u"ControlPanel\\Backlight", u"BatteryTimeout", REG_DWORD, 10, nullptr, {}},
      {RegRoot::CurrentUser, u"ControlPanel\\Backlight", u"ACTimeout", REG_DWORD, 60, nullptr, {}},
      // What the home screen's left soft key runs.
      {RegRoot::LocalMachine, u"SOFTWARE\\Microsoft\\Shell\\Rai\\:MSStart", u"1", REG_SZ, 0,
       u"appman.exe -s BootApps :MSStart tpcutil.dll AMStart", {}},
      // The order of the Start menu: the entries' names in \Windows\Start Menu.
      {RegRoot::CurrentUser, u"SOFTWARE\\Microsoft\\Shell\\StartMenu", u"Order", REG_MULTI_SZ, 0,
       nullptr, StartOrder()},
  };
  return reg;
}

std::string RegistryText() {
  std::string out = "Windows Registry Editor Version 5.00\r\n";
  std::string lastKey;
  for (const auto& e : Registry()) {
    std::string key = std::string(e.root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE\\"
                                                                  : "HKEY_CURRENT_USER\\") +
                      script::Utf16ToUtf8(e.key);
    // A section header is written only when the key differs from the previous row's, so rows of
    // one key must stay next to each other in Registry(). The two Backlight rows share one header
    // this way.
    if (key != lastKey) {
      out += "\r\n[" + key + "]\r\n";
      lastKey = key;
    }
    out += RegString(e.name) + "=";
    if (e.type == REG_DWORD) {
      char buf[16];
      // Eight hexadecimal digits, padded with zeros: the battery timeout of 10 becomes
      // dword:0000000a.
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(e.dword));
      out += buf;
    } else if (e.type == REG_SZ) {
      out += RegString(e.text);
    } else {
      // Each type other than REG_DWORD and REG_SZ ends up here and is written as hex(7), the .reg
      // form of REG_MULTI_SZ. The data is UTF-16 with the low byte first, a null after each string
      // and one more null to end the list. "Games" as the last name gives
      // 47,00,61,00,6d,00,65,00,73,00, then 00,00 for its own end and 00,00 for the list's.
      std::vector<uint8_t> bytes;
      auto put = [&](char16_t c) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      };
      for (const auto& s : e.multi) {
        for (char16_t c : s) put(c);
        put(0);
      }
      put(0);
      out += "hex(7):" + Hex(bytes);
    }
    out += "\r\n";
  }
  return out;
}

// Works in two stages: the files through the files component, then the registry as a host file.
// The error pointer is written without a check on each failure, so it must not be null.
bool Create(const std::string& deviceDir, std::string* error) {
  ::mkdir(deviceDir.c_str(), 0755);
  struct stat st;
  // The result of mkdir is not looked at, since the folder may exist already; what counts is that
  // a directory is there now.
  if (::stat(deviceDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "cannot make the device folder " + deviceDir;
    return false;
  }
  // The files helpers find the device through the global configuration, so it points at the new
  // folder only between here and the restore below.
  std::string saved = kern::Config().deviceDir;
  kern::Config().deviceDir = deviceDir;
  files::Mount();
  // A failed entry ends the loop with break instead of returning, so that the unmount and the
  // restore of the configuration run in that case too. Entries made before the failure stay in the
  // folder.
  bool ok = true;
  for (const auto& e : Files()) {
    const std::u16string& path = e.path;
    bool done = false;
    switch (e.kind) {
      case EntryKind::Folder:
        done = files::MakeDir(path);
        break;
      case EntryKind::File:
        done = files::WriteText(path, e.text);
        break;
      case EntryKind::Shortcut: {
        std::u16string target;
        script::Utf8ToUtf16(e.text, &target);
        // A shortcut is an ordinary text file: the target and arguments are joined by the shell's
        // own MakeShortcut and stored as UTF-8.
        done = files::WriteText(path, script::Utf16ToUtf8(shell::MakeShortcut(target, e.args)));
        break;
      }
    }
    // Attributes come after the contents, so an entry such as pim.vol is written first and becomes
    // read-only afterwards.
    if (done && e.attributes) done = files::SetAttributes(path, e.attributes);
    if (!done) {
      *error = "cannot make " + script::Utf16ToUtf8(path) + " in " + deviceDir;
      ok = false;
      break;
    }
  }
  files::Unmount();
  kern::Config().deviceDir = saved;
  if (!ok) return false;
  std::string regFile = deviceDir + "/registry.reg";
  // The text goes to a second name in the same folder and is renamed once complete, so
  // registry.reg never appears half written.
  std::string tmp = regFile + ".new";
  std::string text = RegistryText();
  FILE* out = std::fopen(tmp.c_str(), "wb");
  bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closing flushes what stdio still buffers, so a full disk may show up only here; a failed close
  // therefore counts as a failed write.
  if (out && std::fclose(out) != 0) written = false;
  if (!written || std::rename(tmp.c_str(), regFile.c_str()) != 0) {
    *error = "cannot write " + regFile;
    return false;
  }
  return true;
}

}  // namespace phone::image
