// The desktop window: the phone's screen, zoomed, in a drawn body with its
// keys, and a legend of the PC keys. It knows nothing of the platform beyond
// the hooks it is given; the screen is fetched through the kernel's inbox.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "phone/keys.h"

namespace frontend {

enum class Backlight { On, Dim, Off };

struct WindowOptions {
  int zoom = 2;
  int screenWidth = 240;
  int screenHeight = 320;
  // A phone key went down or up (virtual-key code of the phone), from the
  // PC keyboard or a click on the body.
  std::function<void(uint8_t vk, phone::keys::KeyAction action)> key;
  // Text typed on the PC keyboard that is no phone key (whole characters).
  std::function<void(const std::u16string& text)> type;
  // F12.
  std::function<void()> screenshot;
  // Asked every frame.
  std::function<Backlight()> backlight;
  // Hands work to the phone side (the kernel's inbox).
  std::function<void(std::function<void()>)> post;
  // Copies the screen when it changed since `generation`; runs on the phone
  // side (through the kernel's inbox). Returns false when nothing changed.
  std::function<bool(uint64_t* generation, uint32_t* pixels)> fetchScreen;
  // When set, the window's last frame is written to this PNG file as the
  // window closes (savePng gets B,G,R,X pixels, top-down).
  std::string shotFile;
  std::function<bool(const std::string& file, int width, int height, const uint32_t* pixels,
                     std::string* error)>
      savePng;
};

// True when a display is there to open a window on.
bool DisplayAvailable();
// Runs until the window is closed or stop() returns true. Returns 0, or 1
// when the window could not be opened (message in error).
int RunWindow(const WindowOptions& options, const std::function<bool()>& stop,
              std::string* error);

}  // namespace frontend
