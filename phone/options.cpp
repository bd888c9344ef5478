/*
 * Turns the command line into an Options struct for main and supplies the usage text, the version
 * string and the default device folder. ParseOptions walks the arguments once from left to right,
 * writes values straight into Options and returns at the first error. Rules between options are
 * checked after that walk, so the order in which options are typed does not affect them. Options
 * may be partly filled when the result is Error.
 */
#include "phone/options.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace phone {

#ifndef HALYARD_VERSION
// Used only when the build does not define the macro; a definition must be a string literal,
// because it initialises a char array.
#define HALYARD_VERSION "0.1"
#endif
// A const at namespace scope is local to its file by default; the extern declaration in the header
// is what lets main.cpp link to it.
const char kVersion[] = HALYARD_VERSION;

namespace {

// Reads plain decimal digits only, so a sign, a blank or trailing text fails. The range is
// inclusive, and *out keeps its old value on failure.
bool ParseInt(const std::string& s, int min, int max, int* out) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  // Leading zeros count towards the nine.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

// Written by hand, apart from the parser: a new option, default or exit code needs its line
// changed here too.
std::string UsageText() {
  return "usage: halyard-phone [options]\n"
         "\n"
         "Runs the emulated Smartphone with Halyard resident.\n"
         "\n"
         "  --headless            run without a window (also when there is no display)\n"
         "  --device DIR          the device folder (default: "
         "$XDG_DATA_HOME/halyard-phone/device)\n"
         "  --fresh               a pristine temporary device, removed at exit\n"
         "  --profile qvga|sp176  240x320 with a 26-pixel tray, or 176x220 with 20\n"
         "  --screen WxH          screen size (overrides the profile)\n"
         "  --tray N              tray height in pixels\n"
         "  --dpi N               logical pixels per inch\n"
         "  --small-icon N        small icon size\n"
         "  --no-alphablend       coredll.dll without AlphaBlend\n"
         "  --os-version X.Y      the version GetVersionExW reports (default 4.21)\n"
         "  --zoom N              window zoom factor\n"
         "  --script FILE...      run *.phone scripts, each on a phone of its own, and exit\n"
         "                        with the result (on the virtual clock unless --real-time)\n"
         "  --junit FILE          write the scripts' checks as JUnit XML\n"
         "  --real-time           run a script on the real clock\n"
         "  --console             read script commands from standard input while the phone\n"
         "                        runs (type help)\n"
         "  --record FILE         write the session's input as a script\n"
         "  --window-shot FILE    write the window's last frame to FILE (PNG) when it closes\n"
         "  --version             the version\n"
         "  --keys                the PC keys and the phone keys they stand for\n"
         "  --help                this text\n"
         "\n"
         "Relative paths in a script (screenshot, expect screen) are relative to the\n"
         "script's folder.\n"
         "Exit codes with --script: 0 every check passed, 1 a check failed,\n"
         "2 a script (or the device) could not be read.\n";
}

OptionsResult ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  // Takes the next argument as it stands, even one that starts with dashes, and moves i onto it so
  // that the loop's own step goes past it.
  auto value = [&](size_t* i, std::string* out) {
    if (*i + 1 >= args.size()) {
      *error = "option " + args[*i] + " needs a value";
      return false;
    }
    *out = args[++*i];
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    // Refers to the element of args, not to i, so messages built after value() has moved i still
    // name the option.
    const std::string& a = args[i];
    std::string v;
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--fresh") {
      o->fresh = true;
    } else if (a == "--no-alphablend") {
      o->noAlphaBlend = true;
    } else if (a == "--real-time") {
      o->realTime = true;
    } else if (a == "--device") {
      if (!value(&i, &o->deviceDir)) return OptionsResult::Error;
      // An empty deviceDir means the user's default device, so an explicit empty value has to be
      // refused here.
      if (o->deviceDir.empty()) {
        *error = "--device needs a folder";
        return OptionsResult::Error;
      }
    } else if (a == "--version") {
      o->version = true;
    } else if (a == "--keys") {
      o->keys = true;
    } else if (a == "--console") {
      o->console = true;
    } else if (a == "--junit") {
      if (!value(&i, &o->junit)) return OptionsResult::Error;
    } else if (a == "--script") {
      // One or more files, up to the next option.
      if (!value(&i, &v)) return OptionsResult::Error;
      // The first file is taken whatever it looks like; later ones end at an argument starting
      // with two dashes. A repeated --script adds to the list.
      o->scripts.push_back(v);
      while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) o->scripts.push_back(args[++i]);
    } else if (a == "--record") {
      if (!value(&i, &o->record)) return OptionsResult::Error;
    } else if (a == "--window-shot") {
      if (!value(&i, &o->windowShot)) return OptionsResult::Error;
    } else if (a == "--profile") {
      if (!value(&i, &v)) return OptionsResult::Error;
      if (v != "qvga" && v != "sp176") {
        *error = "unknown profile '" + v + "' (qvga or sp176)";
        return OptionsResult::Error;
      }
      o->profile = v;
    } else if (a == "--screen") {
      if (!value(&i, &v)) return OptionsResult::Error;
      // Splits at the first x: 240x320 gives 240 and 320, while 240x320x2 fails because "320x2" is
      // not all digits.
      size_t x = v.find('x');
      if (x == std::string::npos || !ParseInt(v.substr(0, x), 16, 4096, &o->screenWidth) ||
          !ParseInt(v.substr(x + 1), 16, 4096, &o->screenHeight)) {
        *error = "--screen expects WxH (16-4096 each), got '" + v + "'";
        return OptionsResult::Error;
      }
    } else if (a == "--tray" || a == "--dpi" || a == "--small-icon" || a == "--zoom") {
      if (!value(&i, &v)) return OptionsResult::Error;
      int* target = a == "--tray" ? &o->tray : a == "--dpi" ? &o->dpi : a == "--small-icon" ? &o->smallIcon : &o->zoom;
      // A tray of 0 is a real choice, since -1 is what marks it as not given.
      int min = a == "--tray" ? 0 : 1;
      int max = a == "--tray" ? 1024 : a == "--dpi" ? 1200 : a == "--zoom" ? 16 : 256;
      if (!ParseInt(v, min, max, target)) {
        *error = a + " expects a number from " + std::to_string(min) + " to " + std::to_string(max) +
                 ", got '" + v + "'";
        return OptionsResult::Error;
      }
    } else if (a == "--os-version") {
      if (!value(&i, &v)) return OptionsResult::Error;
      // The parts are separate whole numbers: 4.21 is major 4, minor 21. A second dot fails in
      // ParseInt.
      size_t dot = v.find('.');
      int major, minor;
      if (dot == std::string::npos || !ParseInt(v.substr(0, dot), 0, 255, &major) ||
          !ParseInt(v.substr(dot + 1), 0, 255, &minor)) {
        *error = "--os-version expects X.Y, got '" + v + "'";
        return OptionsResult::Error;
      }
      // Needed because 0.0 is accepted, so zero numbers cannot mean that no version was given.
      o->hasOsVersion = true;
      o->osMajor = static_cast<unsigned>(major);
      o->osMinor = static_cast<unsigned>(minor);
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return OptionsResult::Error;
    }
  }
  // Compared only when --screen gave a height; 0 stands for the profile's, which is not known
  // here. With a height of 220, a tray of 219 passes and 220 is refused.
  if (o->screenHeight && o->tray >= o->screenHeight) {
    *error = "the tray must be lower than the screen";
    return OptionsResult::Error;
  }
  if (o->fresh && !o->deviceDir.empty()) {
    *error = "--fresh and --device exclude each other";
    return OptionsResult::Error;
  }
  if (o->console && !o->scripts.empty()) {
    *error = "--console and --script exclude each other";
    return OptionsResult::Error;
  }
  if (!o->junit.empty() && o->scripts.empty()) {
    *error = "--junit needs --script";
    return OptionsResult::Error;
  }
  // main writes the recording after each script and truncates the file, so a second script would
  // replace the first one's input.
  if (!o->record.empty() && o->scripts.size() > 1) {
    *error = "--record records one script";
    return OptionsResult::Error;
  }
  // With a window, main runs only the first script of the list.
  if (o->realTime && o->scripts.size() > 1) {
    *error = "--real-time runs one script";
    return OptionsResult::Error;
  }
  // Answered after every check, so --help beside a bad option still yields Error. Help wins over
  // keys, and keys over version.
  if (o->help) return OptionsResult::Help;
  if (o->keys) return OptionsResult::Keys;
  return o->version ? OptionsResult::Version : OptionsResult::Run;
}

// Only builds the path; nothing is created here.
std::string DefaultDeviceDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative value is ignored, as the XDG convention asks; it would make the device depend on
  // the working directory.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      // The entry lies in storage that a later getpwuid call may overwrite; its folder is copied
      // into base just below.
      struct passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.local/share";
  }
  return base + "/halyard-phone/device";
}

}  // namespace phone
