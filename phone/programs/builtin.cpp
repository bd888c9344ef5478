// The table of the phone's applications and fixtures, registered by their
// device paths at every boot.
#include "phone/programs/builtin.h"

#include "kernel/kernel.h"

namespace phone::programs {

// Ties each device path to the function that runs as that program and hands the pairs to the
// kernel one by one. The table is static, so the returned pointer stays valid after the call.
// Walking it stops at the first null path, so a new program's row belongs above the last one.
const ProgramEntryOf* BuiltinProgramTable() {
  static const ProgramEntryOf table[] = {
      {u"\\Windows\\appman.exe", StartMenuMain},
      {u"\\Windows\\notes.exe", NotesMain},
      {u"\\Windows\\iexplore.exe", BrowserMain},
      {u"\\Windows\\ctlpnl.exe", SettingsMain},
      {u"\\Windows\\fexplore.exe", ExplorerMain},
      {u"\\Windows\\poutlook.exe", ContactsMain},
      {u"\\Windows\\cdial.exe", DialerMain},
      {u"\\Windows\\calendar.exe", CalendarMain},
      {u"\\Windows\\tmail.exe", MessagingMain},
      {u"\\Windows\\calc.exe", CalculatorMain},
      {u"\\Windows\\solitaire.exe", SolitaireMain},
      {u"\\Windows\\stubborn.exe", StubbornMain},
      {u"\\Windows\\dialogs.exe", DialogsMain},
      {kKeyLockPath, KeyLockMain},
      {kAlertPath, AlertMain},
      {nullptr, nullptr},
  };
  return table;
}

void RegisterBuiltinPrograms() {
  for (const ProgramEntryOf* p = BuiltinProgramTable(); p->path; ++p) {
    // A fresh spec for each row, so nothing set for one program carries over to the next.
    kern::ProgramSpec spec;
    spec.entry = p->entry;
    spec.resources = ProgramIconResources(p->path);
    kern::RegisterProgram(p->path, spec);
  }
}

}  // namespace phone::programs
