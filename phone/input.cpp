/*
 * Turns keys, text and screenshot requests from the host into closures for kern::Post, which do
 * the work on the phone side and write the script line there when recording is on. Key and Text
 * drop their input when no phone is booted, a check made at the time of the call. A Power press on
 * a phone that is off is handled at once in the caller instead.
 */
#include "phone/input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "device/device.h"
#include "gdi/gdi.h"
#include "phone/harness.h"
#include "phone/phone.h"
#include "phone/script/script.h"
#include "user/user.h"

namespace phone::input {
namespace {

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

// Runs on the phone side, as the event is carried out.
void RecordKey(uint8_t vk, KeyAction action, KeySource source) {
  if (!harness::Recording()) return;
  const char* name = script::KeyName(vk);
  bool down = action == KeyAction::Down;
  // Only a physical key with a script name can be replayed as down or up. Others are written by
  // number, so an injected 0x5B pressed down becomes "inject 0x5b down".
  if (source == KeySource::Physical && name)
    harness::RecordInput(std::string(down ? "down " : "up ") + name);
  else
    harness::RecordInput("inject " + Hex(vk) + (down ? " down" : " up"));
}

std::string AbsolutePath(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return file;
  return std::string(cwd) + "/" + file;
}

}  // namespace

void Key(uint8_t vk, KeyAction action, KeySource source) {
  if (!Booted()) return;
  if (PoweredOff()) {
    if (vk == VK_OFF && action == KeyAction::Down && source == KeySource::Physical) {
      // Recorded directly and before the reboot, because this press never reaches the closure that
      // calls RecordKey.
      if (harness::Recording()) harness::RecordInput("down POWER");
      Reboot("Power");
    }
    return;
  }
  kern::Post([vk, action, source] {
    RecordKey(vk, action, source);
    // A key pressed on the phone lights the screen again.
    if (source == KeySource::Physical) device::NoteInput();
    user::KeyEvent(vk, action == KeyAction::Down, source == KeySource::Physical);
  });
}

void Text(const std::u16string& text) {
  if (text.empty() || !Booted() || PoweredOff()) return;
  // The text is captured by value, as the closure may run after the caller's string is gone.
  kern::Post([text] {
    if (harness::Recording()) harness::RecordInput("type " + script::Quote(script::Utf16ToUtf8(text)));
    // One entry per UTF-16 unit, so a surrogate pair counts as two characters, each with its own
    // state.
    std::vector<UINT> chars(text.begin(), text.end());
    std::vector<UINT> states(text.size(), KeyStateDownFlag);
    PostKeybdMessage(reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, KeyStateDownFlag,
                     static_cast<UINT>(chars.size()), states.data(), chars.data());
  });
}

void Screenshot() {
  kern::Post([] {
    for (int n = 1; n < 100000; ++n) {
      std::string file = "screenshot-" + std::to_string(n) + ".png";
      struct stat st;
      // A stat that succeeds means the name is taken. The first free number gets one attempt, and
      // the loop ends whether or not the save works.
      if (::stat(file.c_str(), &st) == 0) continue;
      std::string error;
      std::string full = AbsolutePath(file);
      if (gdi::SavePng(file, &error)) {
        // Replayed, the picture lands beside the recorded script.
        if (harness::Recording()) harness::RecordInput("screenshot " + script::Quote(file));
        std::fprintf(stderr, "halyard-phone: the screen is in %s\n", full.c_str());
      } else {
        std::fprintf(stderr, "halyard-phone: cannot write %s: %s\n", full.c_str(), error.c_str());
      }
      return;
    }
  });
}

}  // namespace phone::input
