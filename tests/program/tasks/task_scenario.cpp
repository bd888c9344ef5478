/*
 * Plays the user with timed key presses and checks the outcome in the program's own globals and
 * windows. Helpers that read the list fetch State() afresh, since it is null while no menu runs,
 * and then report an empty or null result. Window queries run inside phone::OnPhone and bring
 * their answer out through a captured local.
 */
#include "task_scenario.h"


namespace tasktest {

void TaskScenario::OpenTaskMenu() {
  hs::Press(VK_LWIN);
  hs::Wait(1000);
  hs::Press(VK_F2);
  hs::Wait(600);
}

std::vector<std::u16string> TaskScenario::Names() {
  std::vector<std::u16string> names;
  TaskListState* s = State();
  if (!s) return names;
  for (int i = 0; i < s->entryCount; ++i) names.push_back(s->entries[i]->name);
  return names;
}

TaskEntry* TaskScenario::Entry(const std::u16string& name) {
  TaskListState* s = State();
  if (!s) return nullptr;
  for (int i = 0; i < s->entryCount; ++i)
    if (name == s->entries[i]->name) return s->entries[i];
  return nullptr;
}

// With no menu or no rows the highlighted name reads as empty. Down wraps past the last row, so
// entries above the cursor are reached too, within 40 presses.
void TaskScenario::Select(const std::u16string& name) {
  auto highlighted = [&] {
    TaskListState* s = State();
    return s && s->rowCount > 0 ? std::u16string(s->entries[s->selectedEntry]->name) : u"";
  };
  for (int i = 0; i < 40 && highlighted() != name; ++i) Key(VK_DOWN, 100);
  ASSERT_EQ(highlighted(), name);
}

HWND TaskScenario::Popup() { return Global<HWND>("TaskPopup"); }

bool TaskScenario::PopupShown() {
  HWND p = Popup();
  return p != nullptr && Visible(p);
}

HWND TaskScenario::WindowTitled(const std::u16string& title) {
  HWND w = nullptr;
  phone::OnPhone([&] { w = FindWindowW(nullptr, title.c_str()); });
  return w;
}

bool TaskScenario::IsAlive(HWND w) {
  bool v = false;
  phone::OnPhone([&] { v = IsWindow(w) != FALSE; });
  return v;
}

DWORD TaskScenario::ProcessOf(HWND w) {
  DWORD pid = 0;
  phone::OnPhone([&] { GetWindowThreadProcessId(w, &pid); });
  return pid;
}

void TaskScenario::Start(const std::u16string& path, const std::u16string& args) {
  ASSERT_TRUE(hs::Launch(path, args));
  hs::Wait(500);
}

}  // namespace tasktest
