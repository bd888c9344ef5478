// \Windows\poutlook.exe: Contacts. The list (class MSContactsUI) holds a few
// built-in contacts; Up and Down move, Action opens the contact's card (class
// CONTACTS_SUMMARY_CARD, owned by the list), Back closes the card and then
// the list. Talk, on the list or on a card, calls the contact's number
// through the phone application (as the dialer does).
#include <memory>

#include <windows.h>

#include "phone/programs/builtin.h"
#include "phone/programs/handover.h"
#include "phone/programs/look.h"

namespace phone::programs {
namespace {

// Shows a fixed table of contacts in two windows that run on one message loop and share a single
// Contacts object. ContactsMain owns that object and both windows keep a plain pointer to it, so
// it must outlive them. The list moves its selected index on key presses and repaints from it;
// OpenCard copies an index into the shared state and creates the card, which paints and dials from
// that copy. The other commands run on key release, paired with a press noted by the same window,
// so each window has its own record of presses.
struct Contact {
  LPCWSTR name;
  LPCWSTR mobile;
  LPCWSTR email;
};
// The list's row numbers are indexes into this table, so its order is the order on screen. An
// empty string marks a field the contact lacks; NULL would not do, because PaintCard and Call read
// through these pointers without a test.
const Contact kContacts[] = {
    {TEXT("Anna Berg"), TEXT("555-0100"), TEXT("anna@example.com")},
    {TEXT("Ben Carter"), TEXT("555-0101"), TEXT("ben@example.com")},
    {TEXT("Chloe Dumont"), TEXT("555-0102"), TEXT("chloe@example.com")},
    {TEXT("David Evans"), TEXT("555-0103"), TEXT("david@example.com")},
    {TEXT("Emma Fischer"), TEXT("555-0104"), TEXT("emma@example.com")},
    {TEXT("Frank Garcia"), TEXT("555-0105"), TEXT("frank@example.com")},
    {TEXT("Voice Mail"), TEXT("555-0199"), TEXT("")},
};
constexpr int kContactCount = sizeof(kContacts) / sizeof(kContacts[0]);

struct Contacts {
  HWND hwnd = NULL;
  // NULL while no card is open; CardProc clears it when the card is destroyed.
  HWND card = NULL;
  // Kept apart from selected, so the card does not depend on where the list's cursor stands.
  int cardContact = 0;
  int selected = 0;
  // The row at the top of the visible part; PaintList brings it up to date.
  int first = 0;
  look::KeyPresses keys = {};
  look::KeyPresses cardKeys = {};
};

Contacts* ContactsOf(HWND hwnd) { return reinterpret_cast<Contacts*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The phone application takes the number to call through the shell's
// hand-over (see look.h) and comes to the front with the call.
void Call(LPCWSTR number) {
  // Only digits, *, # and + are kept, so "555-0100" is passed on as "5550100". The loop stops at
  // 63 characters to leave room for the terminating zero.
  WCHAR digits[64];
  int n = 0;
  for (LPCWSTR p = number; *p && n < 63; ++p)
    if ((*p >= '0' && *p <= '9') || *p == '*' || *p == '#' || *p == '+') digits[n++] = *p;
  digits[n] = 0;
  // A number with nothing to dial in it makes no call.
  if (n) handover::ToRunning(u"MSCProg", digits);
}

void OpenCard(Contacts* c, int index) {
  // DestroyWindow sends WM_DESTROY before it returns, so CardProc has already set card back to
  // NULL when the new window is created.
  if (c->card && IsWindow(c->card)) DestroyWindow(c->card);
  // Set before the window exists, because its painting reads this index.
  c->cardContact = index;
  // A press left over from an earlier card must not pair with a release in the new one.
  look::ForgetPresses(&c->cardKeys);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(c->hwnd, GWLP_HINSTANCE));
  RECT r = look::AppRect();
  // Owned by the list: it stays above it and goes with it.
  c->card = CreateWindowExW(0, kCardClass, kContacts[index].name, WS_POPUP, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, c->hwnd, NULL, instance, c);
  if (!c->card) return;
  ShowWindow(c->card, SW_SHOW);
  look::CreateSoftKeyBar(c->card, TEXT("Call"), TEXT(""));
  SetForegroundWindow(c->card);
}

void PaintCard(Contacts* c, HWND card, HDC hdc) {
  const Contact& who = kContacts[c->cardContact];
  look::PaintFrame(hdc, card, who.name);
  RECT area = look::ContentRect(card);
  int rowH = look::ListRowHeight();
  // A picture frame with the initials, then the fields.
  int size = rowH * 2;
  RECT pic = {area.left + 8, area.top + 8, area.left + 8 + size, area.top + 8 + size};
  HBRUSH frame = CreateSolidBrush(RGB(220, 228, 240));
  FillRect(hdc, &pic, frame);
  DeleteObject(frame);
  // The first letter and the letter after the first blank: "Anna Berg" gives "AB". The zeros end
  // the string, also for a name of one word, which gives a single letter.
  WCHAR initials[4] = {who.name[0], 0, 0, 0};
  LPCWSTR blank = wcschr(who.name, ' ');
  if (blank && blank[1]) initials[1] = blank[1];
  HFONT big = look::MakeFont(look::BodyFontHeight() + 4, true);
  HFONT bold = look::MakeFont(look::BodyFontHeight(), true);
  HFONT font = look::MakeFont(look::BodyFontHeight(), false);
  HGDIOBJ old = SelectObject(hdc, big);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_ACTIVECAPTION));
  DrawTextW(hdc, initials, -1, &pic, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(hdc, bold);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  RECT name = {pic.right + 8, pic.top, area.right - 8, pic.bottom};
  DrawTextW(hdc, who.name, -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  int y = pic.bottom + 10;
  struct Field {
    LPCWSTR label;
    LPCWSTR value;
  } fields[] = {{TEXT("Mobile tel:"), who.mobile}, {TEXT("E-mail:"), who.email}};
  for (const Field& f : fields) {
    // An empty field takes no space, since y is not advanced: the card for "Voice Mail" shows only
    // the telephone number.
    if (!f.value[0]) continue;
    SelectObject(hdc, font);
    SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    RECT label = {area.left + 8, y, area.right - 8, y + rowH};
    DrawTextW(hdc, f.label, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    RECT value = {area.left + 16, y + rowH, area.right - 8, y + 2 * rowH};
    DrawTextW(hdc, f.value, -1, &value, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // One row for the label, one for the value and 2 pixels between fields; with rows 20 pixels
    // high the next field starts 42 lower.
    y += 2 * rowH + 2;
  }
  // The fonts can be deleted only once none of them is selected in the device context.
  SelectObject(hdc, old);
  DeleteObject(big);
  DeleteObject(bold);
  DeleteObject(font);
}

void PaintList(Contacts* c, HDC hdc) {
  look::PaintFrame(hdc, c->hwnd, TEXT("Contacts"));
  RECT area = look::ContentRect(c->hwnd);
  look::ListRow rows[kContactCount];
  for (int i = 0; i < kContactCount; ++i) rows[i] = {kContacts[i].name, NULL, false};
  // Scrolling is settled here and not in the key handler, because the number of visible rows comes
  // from the area being painted. The key handler only has to change selected and invalidate.
  c->first = look::ListScrollTo(c->selected, c->first, kContactCount, look::ListRowsVisible(area));
  look::PaintList(hdc, area, rows, kContactCount, c->selected, c->first, false, false);
}

LRESULT CALLBACK CardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Contacts* c = reinterpret_cast<Contacts*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE:
      // Stores the Contacts pointer passed to CreateWindowExW. Messages that come before this one
      // find NULL, hence the tests of c below.
      look::KeepCreateParams(hwnd, lParam);
      return 0;
    case WM_KEYDOWN:
      if (c) look::NotePress(&c->cardKeys, wParam);
      return 0;
    case WM_KEYUP:
      if (!c || !look::TakeRelease(&c->cardKeys, wParam)) return 0;
      if (wParam == VK_TBACK)
        DestroyWindow(hwnd);
      else if (wParam == VK_TSOFT1 || wParam == VK_TTALK)
        Call(kContacts[c->cardContact].mobile);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, so the system does not fill it before the card is
      // painted.
      return 1;
    case WM_PAINT:
      look::PaintWindow(hwnd, c, [hwnd](Contacts* c, HDC hdc) { PaintCard(c, hwnd, hdc); });
      return 0;
    case WM_DESTROY:
      // After this OpenCard finds no old card to destroy. No quit message is posted, so closing
      // the card leaves the loop running for the list.
      if (c && c->card == hwnd) c->card = NULL;
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ContactsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Contacts* c = ContactsOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      c = look::KeepCreateParams<Contacts>(hwnd, lParam);
      c->hwnd = hwnd;
      return 0;
    case WM_KEYDOWN:
      if (!c) return 0;
      look::NotePress(&c->keys, wParam);
      if (wParam == VK_TUP || wParam == VK_TDOWN) {
        // Wraps at both ends without going negative: with seven contacts, Up from 0 gives (0 + 6)
        // % 7 = 6 and Down from 6 gives 7 % 7 = 0. This runs on the press, so a held key keeps
        // moving.
        c->selected = (c->selected + (wParam == VK_TUP ? kContactCount - 1 : 1)) % kContactCount;
        InvalidateRect(hwnd, NULL, FALSE);
      }
      return 0;
    case WM_KEYUP:
      if (!c || !look::TakeRelease(&c->keys, wParam)) return 0;
      if (wParam == VK_TBACK)
        DestroyWindow(hwnd);
      else if (wParam == VK_TACTION || wParam == VK_TSOFT1)
        OpenCard(c, c->selected);
      else if (wParam == VK_TTALK)
        Call(kContacts[c->selected].mobile);
      return 0;
    case WM_PAINT:
      look::PaintWindow(hwnd, c, PaintList);
      return 0;
  }
  return look::DefAppWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int ContactsMain(HINSTANCE instance, LPWSTR) {
  // One Contacts: a second start (the home screen's right soft key) brings
  // the running one forward.
  if (handover::ToRunning(kContactsClass, NULL)) return 0;
  // Both classes are registered before the list appears, since OpenCard creates the card by its
  // class name at the first key release that asks for it.
  if (!look::RegisterAppClass(instance, kContactsClass, ContactsProc) ||
      !look::RegisterAppClass(instance, kCardClass, CardProc))
    return 1;
  // Freed also when the process is ended: its thread unwinds.
  std::unique_ptr<Contacts> state(new Contacts);
  Contacts* c = state.get();
  HWND hwnd = look::CreateAppWindow(instance, kContactsClass, TEXT("Contacts"), TEXT("Open"), TEXT(""), c);
  int code = 1;
  // Without a window there is no loop to run, and the exit code stays 1.
  if (hwnd) code = look::RunMessageLoop();
  return code;
}

}  // namespace phone::programs
