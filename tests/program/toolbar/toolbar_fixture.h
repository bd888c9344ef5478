// The whole phone with Halyard resident and Notes in front, driven on the
// virtual clock through the test harness. Halyard's process-wide values are
// read from its private module between runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "kernel/config.h"
#include "kernel/kernel.h"
#include "phone/harness.h"
#include "tests/program/common/phone_scenario.h"

namespace tbtest {

namespace hs = phone::harness;

class ToolbarTest : public programtest::PhoneScenario {
 protected:
  // Boots and starts Notes in front with text typed into it (the caret at
  // its end).
  void BootWithNotes(const std::u16string& text, const char* profile = "qvga",
                     std::function<void(kern::DeviceConfig*)> configure = nullptr);

  // A short press (60 ms) and a little time for the program to act on it.
  static void Tap(uint8_t vk, uint32_t afterMs = 150) { Key(vk, afterMs); }
  // End tapped: the toolbar is shown once its fade or slide has run.
  static void OpenToolbar() { Tap(VK_F4, 400); }

  // Notes' text and its selection (start, end).
  std::u16string NotesText();
  std::pair<DWORD, DWORD> Selection();
  // The same at this moment, without letting the phone finish first.
  static std::pair<DWORD, DWORD> SelectionNow();
  static std::u16string Clipboard();
  // The resource ids of the notification icons shown.
  static std::vector<WORD> TrayIcons();
  static bool ShiftIsDown();
  // The shell's status bar and the desktop window are shown.
  static bool StatusBarShown();
  // The top rows of the screen, width x height, as B,G,R,X values.
  static std::vector<uint32_t> ScreenTop(int width, int height);
  static std::string ForegroundClass() { return hs::Utf8(PhoneScenario::ForegroundClass()); }

  // Halyard's objects: DC, bitmap, brush, pen, font, icon, thread handle,
  // window, thread, menu.
  std::vector<int> Counts() { return PhoneScenario::Counts(kToolbarKinds); }
  static const programtest::Kinds kToolbarKinds;
};

}  // namespace tbtest
