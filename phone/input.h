// The one way input reaches the phone from the host: the window, the
// script runner and the test harness hand keys and text over here. Each
// goes through the kernel's inbox and is recorded (with --record) on the
// phone side as it is carried out, so a recording has the order and the
// phone times the phone saw.
#pragma once
#include <cstdint>
#include <string>

#include "phone/keys.h"

namespace phone::input {

using keys::KeyAction;
using keys::KeySource;

// A key event for the key path: physical (the window, scripts) or as a
// program injects it. On a phone that is off only a physical Power press
// is read: it boots the phone (host side, before anything is posted).
void Key(uint8_t vk, KeyAction action, KeySource source);
// Characters to the focus window of the foreground thread, as WM_CHAR.
void Text(const std::u16string& text);
// F12: the phone's screen as screenshot-N.png in the current folder, the
// first N not taken; recorded as a `screenshot` line.
void Screenshot();

}  // namespace phone::input
