// The task manager on the whole phone with Halyard resident: opening the
// task menu from the bar, reading the list the program built, and the
// windows and boxes it shows.
#pragma once
#include <string>
#include <vector>

#include "tests/program/common/phone_scenario.h"
#include "tests/program/common/program_test.h"

#include "phone/harness.h"
#include "phone/phone.h"
#include "tasks/tasks.h"

namespace tasktest {

namespace hs = phone::harness;

class TaskScenario : public programtest::PhoneScenario {
 protected:
  // Home, then the right soft key: the task menu over the bar.
  void OpenTaskMenu();
  // The state of the running task menu (null while none runs).
  TaskListState* State() { return Global<TaskListState*>("CurrentTaskList"); }
  // The names of the listed entries, in order.
  std::vector<std::u16string> Names();
  // The entry of that name (null when not listed).
  TaskEntry* Entry(const std::u16string& name);
  // Moves the cursor down until the entry of that name is highlighted.
  void Select(const std::u16string& name);
  HWND Popup();
  bool PopupShown();
  // A top-level window of that title (FindWindowW without a class).
  HWND WindowTitled(const std::u16string& title);
  bool IsAlive(HWND w);
  DWORD ProcessOf(HWND w);
  // Starts a program and waits until its window is in front.
  void Start(const std::u16string& path, const std::u16string& args = u"");
  bool Running(const std::u16string& exe) { return phone::FindProcess(exe) != 0; }
};

// A screen area as 0x00RRGGBB values, top-down.
using programtest::ScreenArea;

}  // namespace tasktest
