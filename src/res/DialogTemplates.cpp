/*
 * Holds the dialog layouts as constant tables and looks them up by number. Each array of controls
 * is viewed by an entry of kTemplates, which adds the caption, font and size. A caller finds the
 * template first and then a control within it, because control numbers repeat between dialogs. The
 * tables are static and constant, so the returned pointers stay valid for the whole run and need
 * no lock.
 */
#include "res/DialogTemplates.h"

#include "platform/Feedback.h"

#include <algorithm>
#include <array>

namespace {

using K = ControlKind;

// Dialog units follow the font, so a change of face or size rescales every rectangle of the
// templates that name it.
constexpr const char* kTahoma = "Tahoma";
constexpr int kFontPoints = 8;

constexpr std::uint32_t kButton = WS_TABSTOP;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// One row at a time can be selected, and it stays marked while the focus is elsewhere, for
// instance on a button that acts on it. The column headers do not react to clicks.
constexpr std::uint32_t kList =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP;

// IDC_CONNECT and IDC_ADDRESS_BOOK share their numbers, 1007 and 1008, with IDC_NEW and IDC_DELETE
// of the address book. That works as long as no single dialog holds both of a pair.
constexpr DialogItemTemplate kConnect[] = {
    {IDC_ADDRESS_BOOK, K::kButton, {7, 12, 14, 11}, kButton, "<<"},
    {IDC_SERVER_LIST, K::kComboBox, {23, 11, 130, 78}, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {IDC_ADDRESS, K::kEdit, {47, 30, 106, 14}, kEdit},
    {IDC_PORT, K::kEdit, {47, 45, 106, 14}, kEdit | ES_NUMBER},
    {IDC_LOGIN, K::kEdit, {47, 60, 106, 14}, kEdit},
    {IDC_PASSWORD, K::kEdit, {47, 75, 106, 14}, kEdit | ES_PASSWORD},
    {IDC_CONNECT, K::kButton, {7, 100, 74, 14}, kButton, "Connect"},
    {IDCANCEL, K::kButton, {84, 100, 69, 14}, kButton, "Cancel"},
    {IDC_ADDRESS_LABEL, K::kStatic, {6, 32, 41, 10}, 0, "Address :"},
    {IDC_PORT_LABEL, K::kStatic, {6, 47, 41, 10}, 0, "Port :"},
    {IDC_LOGIN_LABEL, K::kStatic, {6, 61, 41, 10}, 0, "Login :"},
    {IDC_PASSWORD_LABEL, K::kStatic, {6, 76, 41, 10}, 0, "Password :"},
};

// The three address book layouts name the same controls.
constexpr DialogItemTemplate kAddressBookPortrait[] = {
    {IDC_ADDRESS_LIST, K::kListView, {7, 7, 146, 123}, kList},
    {IDC_NEW, K::kButton, {7, 133, 47, 14}, kButton, "New"},
    {IDC_EDIT, K::kButton, {56, 133, 48, 14}, kButton, "Edit"},
    {IDC_DELETE, K::kButton, {106, 133, 47, 14}, kButton, "Delete"},
    {IDC_SET_DEFAULT, K::kButton, {7, 149, 146, 14}, kButton, "Set as default item"},
};
// The buttons fill the list's width with gaps of one unit: 7 + 64 = 71, 72 + 65 = 137, 138 + 65 =
// 203, and the list ends at 7 + 196 = 203. Changing one width means moving its neighbours.
constexpr DialogItemTemplate kAddressBookLandscape[] = {
    {IDC_ADDRESS_LIST, K::kListView, {7, 7, 196, 74}, kList},
    {IDC_NEW, K::kButton, {7, 84, 64, 14}, kButton, "New"},
    {IDC_EDIT, K::kButton, {72, 84, 65, 14}, kButton, "Edit"},
    {IDC_DELETE, K::kButton, {138, 84, 65, 14}, kButton, "Delete"},
    {IDC_SET_DEFAULT, K::kButton, {7, 99, 196, 14}, kButton, "Set as default item"},
};
// Too narrow for three buttons side by side, so New has a row of its own, and Edit and Delete
// share the next: 7 + 70 = 77, then 79 + 70 = 149, the right edge of the list.
constexpr DialogItemTemplate kAddressBookSquare[] = {
    {IDC_ADDRESS_LIST, K::kListView, {7, 7, 142, 59}, kList},
    {IDC_NEW, K::kButton, {7, 67, 142, 14}, kButton, "New"},
    {IDC_EDIT, K::kButton, {7, 82, 70, 14}, kButton, "Edit"},
    {IDC_DELETE, K::kButton, {79, 82, 70, 14}, kButton, "Delete"},
    {IDC_SET_DEFAULT, K::kButton, {7, 97, 142, 14}, kButton, "Set as default item"},
};

// The fields start at 68 because the longest label, the one for the repeated password, runs from 7
// to 7 + 61 = 68. The address, port, login and password controls have the same numbers as in
// kConnect.
constexpr DialogItemTemplate kEditAddress[] = {
    {IDC_TITLE, K::kEdit, {7, 7, 145, 14}, kEdit},
    {IDC_ADDRESS_LABEL, K::kStatic, {7, 25, 41, 10}, 0, "Address :"},
    {IDC_ADDRESS, K::kEdit, {68, 23, 84, 14}, kEdit},
    {IDC_PORT_LABEL, K::kStatic, {7, 39, 41, 10}, 0, "Port :"},
    {IDC_PORT, K::kEdit, {68, 38, 84, 14}, kEdit | ES_NUMBER},
    {IDC_LOGIN_LABEL, K::kStatic, {7, 54, 41, 10}, 0, "Login :"},
    {IDC_LOGIN, K::kEdit, {68, 53, 84, 14}, kEdit},
    {IDC_PASSWORD_LABEL, K::kStatic, {7, 70, 41, 10}, 0, "Password :"},
    {IDC_PASSWORD, K::kEdit, {68, 68, 84, 14}, kEdit | ES_PASSWORD},
    {IDC_PASSWORD_REPEAT_LABEL, K::kStatic, {7, 85, 61, 10}, 0, "Pass. repeat :"},
    {IDC_PASSWORD_REPEAT, K::kEdit, {68, 83, 84, 14}, kEdit | ES_PASSWORD},
    {IDC_ACCEPT, K::kButton, {6, 100, 72, 14}, kButton, "Change"},
    {IDCANCEL, K::kButton, {80, 100, 72, 14}, kButton, "Cancel"},
};

// Shares its list number with the address book, but has no buttons: the list fills the dialog up
// to a margin of 7 units, 7 + 129 = 136 of 143 across and 7 + 101 = 108 of 115 down.
constexpr DialogItemTemplate kSelectAddress[] = {
    {IDC_ADDRESS_LIST, K::kListView, {7, 7, 129, 101}, kList},
};

// MCS_MULTISELECT is needed for picking a run of days: without it CMonthCalCtrl refuses
// SetSelRange and GetSelRange. The calendar ends at 1 + 98 = 99, just above the buttons at 100.
constexpr DialogItemTemplate kCalendar[] = {
    {IDC_CALENDAR,
     K::kMonthCalendar,
     {7, 1, 146, 98},
     MCS_MULTISELECT | MCS_NOTODAYCIRCLE | WS_TABSTOP,
     "MonthCalendar1"},
    {IDOK, K::kButton, {10, 100, 69, 14}, kButton, "OK"},
    {IDCANCEL, K::kButton, {81, 100, 69, 14}, kButton, "Cancel"},
};

// In each of the three alarm layouts the list keeps 7 units free on every side; here 7 + 146 = 153
// of 160 and 7 + 156 = 163 of 170. A new template size needs a new list size.
constexpr DialogItemTemplate kAlarmListPortrait[] = {
    {IDC_ALARM_LIST, K::kListView, {7, 7, 146, 156}, kList},
};
constexpr DialogItemTemplate kAlarmListLandscape[] = {
    {IDC_ALARM_LIST, K::kListView, {7, 7, 196, 107}, kList},
};
constexpr DialogItemTemplate kAlarmListSquare[] = {
    {IDC_ALARM_LIST, K::kListView, {7, 7, 146, 107}, kList},
};

// The main window's templates hold no controls (its children are made in code); they give the
// frame a size that fills the handheld's screen in each orientation.
constexpr std::array kTemplates = {
    DialogTemplate{IDD_MAIN, "PocketKestro-C", kTahoma, kFontPoints, 160, 196, {}},
    DialogTemplate{IDD_CONNECT, "Connect", kTahoma, kFontPoints, 160, 121, kConnect},
    DialogTemplate{IDD_ADDRESS_BOOK, "Address book", kTahoma, kFontPoints, 160, 170,
                   kAddressBookPortrait},
    DialogTemplate{IDD_EDIT_ADDRESS, "Edit address", kTahoma, kFontPoints, 160, 121, kEditAddress},
    DialogTemplate{IDD_CALENDAR, "Calendar", kTahoma, kFontPoints, 160, 121, kCalendar},
    DialogTemplate{IDD_ALARM_LIST, "", kTahoma, kFontPoints, 160, 170, kAlarmListPortrait},
    DialogTemplate{IDD_ADDRESS_BOOK_LANDSCAPE, "Address book", kTahoma, kFontPoints, 210, 121,
                   kAddressBookLandscape},
    DialogTemplate{IDD_ADDRESS_BOOK_SQUARE, "Address book", kTahoma, kFontPoints, 156, 118,
                   kAddressBookSquare},
    DialogTemplate{IDD_MAIN_LANDSCAPE, "PocketKestro-C", kTahoma, kFontPoints, 213, 147, {}},
    DialogTemplate{IDD_ALARM_LIST_LANDSCAPE, "", kTahoma, kFontPoints, 210, 121,
                   kAlarmListLandscape},
    DialogTemplate{IDD_ALARM_LIST_SQUARE, "", kTahoma, kFontPoints, 160, 121, kAlarmListSquare},
    DialogTemplate{IDD_SELECT_ADDRESS, "Select server", "MS Shell Dlg", kFontPoints, 143, 115,
                   kSelectAddress},
};

}  // namespace

// A linear search that does not depend on the order of the table.
const DialogTemplate* FindDialogTemplate(int id) {
    const auto* const found = std::find_if(kTemplates.begin(), kTemplates.end(),
                                           [id](const DialogTemplate& t) { return t.id == id; });
    return found != kTemplates.end() ? &*found : nullptr;
}

// Returns the first match, so a number must be unique within its dialog. The result points into
// the control array, not into the dialog argument, and so outlives a copied template. A template
// without controls, such as IDD_MAIN, gives null.
const DialogItemTemplate* FindDialogItem(const DialogTemplate& dialog, int id) {
    const auto found = std::find_if(dialog.items.begin(), dialog.items.end(),
                                    [id](const DialogItemTemplate& item) { return item.id == id; });
    return found != dialog.items.end() ? &*found : nullptr;
}

// The id order comes only from the way kTemplates is written, so a new entry belongs at the place
// of its number.
std::span<const DialogTemplate> GetDialogTemplates() {
    return kTemplates;
}
