// The table of the phone's built-in programs, registered by their device
// paths at every boot.
#include "phone/programs/programs.h"

namespace phone::programs {

const std::vector<BuiltIn>& BuiltIns() {
  static const std::vector<BuiltIn> programs = {
      {u"\\Windows\\telshell.exe", TrayMain},
      {u"\\Windows\\home.exe", HomeMain},
      {u"\\Windows\\cprog.exe", PhoneMain},
  };
  return programs;
}

}  // namespace phone::programs
