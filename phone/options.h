// halyard-phone's command line.
#pragma once
#include <string>
#include <vector>

namespace phone {

struct Options {
  bool headless = false;
  std::string deviceDir;  // empty: the user's default device
  bool fresh = false;
  std::string profile = "qvga";
  int screenWidth = 0, screenHeight = 0;  // 0: the profile's
  int tray = -1;                          // -1: the profile's
  int dpi = 0;
  int smallIcon = 0;
  bool noAlphaBlend = false;
  bool hasOsVersion = false;
  unsigned osMajor = 0, osMinor = 0;
  int zoom = 2;
  std::vector<std::string> scripts;  // --script A.phone B.phone ...: each on a phone of its own
  std::string junit;                 // JUnit XML of the script runs
  bool console = false;              // script commands from standard input, on the real clock
  bool version = false;
  bool keys = false;                 // print the key table

  bool realTime = false;
  std::string record;
  std::string windowShot;  // the window's last frame as a PNG, written when it closes
  bool help = false;
};

enum class OptionsResult { Run, Help, Version, Keys, Error };

// The version halyard-phone reports.
extern const char kVersion[];

// Parses argv[1..]. On Error, *error says what was wrong.
OptionsResult ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);
std::string UsageText();

// $XDG_DATA_HOME/halyard-phone/device, else ~/.local/share/halyard-phone/device.
std::string DefaultDeviceDir();

}  // namespace phone
