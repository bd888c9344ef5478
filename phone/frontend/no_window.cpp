// The front-end of a build without SDL2: there is no window to open.
#include "frontend/window.h"

namespace frontend {

bool DisplayAvailable() { return false; }

int RunWindow(const WindowOptions&, const std::function<bool()>&, std::string* error) {
  if (error) *error = "this build has no window (SDL2 was missing)";
  return 1;
}

}  // namespace frontend
