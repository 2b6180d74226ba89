// The dialog templates shipped with the program: each dialog's size, font and caption, and its
// controls with their rectangles in dialog units. Plain data; the dialog base builds windows
// from it.
#pragma once

#include <cstdint>
#include <span>

// Templates.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_MAIN_LANDSCAPE = 205;
inline constexpr int IDD_CONNECT = 129;
inline constexpr int IDD_ADDRESS_BOOK = 131;  // portrait
inline constexpr int IDD_ADDRESS_BOOK_LANDSCAPE = 203;
inline constexpr int IDD_ADDRESS_BOOK_SQUARE = 204;
inline constexpr int IDD_EDIT_ADDRESS = 134;
inline constexpr int IDD_CALENDAR = 193;
inline constexpr int IDD_ALARM_LIST = 198;  // portrait
inline constexpr int IDD_ALARM_LIST_LANDSCAPE = 206;
inline constexpr int IDD_ALARM_LIST_SQUARE = 207;
inline constexpr int IDD_SELECT_ADDRESS = 208;

// Controls (IDOK and IDCANCEL are the platform's 1 and 2). Some numbers serve two dialogs.
inline constexpr int IDC_ADDRESS = 1001;
inline constexpr int IDC_PORT = 1003;
inline constexpr int IDC_LOGIN = 1004;
inline constexpr int IDC_PASSWORD = 1005;
inline constexpr int IDC_SERVER_LIST = 1006;
inline constexpr int IDC_CONNECT = 1007;
inline constexpr int IDC_NEW = 1007;
inline constexpr int IDC_ADDRESS_BOOK = 1008;
inline constexpr int IDC_DELETE = 1008;
inline constexpr int IDC_EDIT = 1009;
inline constexpr int IDC_ADDRESS_LIST = 1011;
inline constexpr int IDC_SET_DEFAULT = 1012;
inline constexpr int IDC_TITLE = 1013;
inline constexpr int IDC_PASSWORD_REPEAT = 1014;
inline constexpr int IDC_ACCEPT = 1015;
inline constexpr int IDC_CALENDAR = 1026;
inline constexpr int IDC_ALARM_LIST = 1028;
inline constexpr int IDC_ADDRESS_LABEL = 1029;
inline constexpr int IDC_PORT_LABEL = 1030;
inline constexpr int IDC_LOGIN_LABEL = 1031;
inline constexpr int IDC_PASSWORD_LABEL = 1032;
inline constexpr int IDC_PASSWORD_REPEAT_LABEL = 1033;

// Style bits that change how a control behaves.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t ES_PASSWORD = 0x0020;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_NUMBER = 0x2000;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr std::uint32_t CBS_TYPEMASK = 0x0003;
inline constexpr std::uint32_t LVS_REPORT = 0x0001;
inline constexpr std::uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr std::uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr std::uint32_t LVS_NOSORTHEADER = 0x8000;
inline constexpr std::uint32_t MCS_MULTISELECT = 0x0002;
inline constexpr std::uint32_t MCS_NOTODAYCIRCLE = 0x0008;

enum class ControlKind : std::uint8_t {
    kButton,
    kStatic,
    kEdit,
    kComboBox,
    kListView,
    kMonthCalendar
};

// x, y, width, height in dialog units: a quarter of the font's average character width, an
// eighth of its height.
struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct DialogItemTemplate {
    int id = 0;
    ControlKind kind = ControlKind::kStatic;
    DialogUnitRect rect;
    std::uint32_t style = 0;
    const char* text = "";
};

struct DialogTemplate {
    int id = 0;
    const char* caption = "";
    const char* fontName = "";
    int fontPoints = 0;
    int cx = 0;  // dialog units
    int cy = 0;
    std::span<const DialogItemTemplate> items;
};

// Null for an id the program does not ship.
const DialogTemplate* FindDialogTemplate(int id);
const DialogItemTemplate* FindDialogItem(const DialogTemplate& dialog, int id);
// Every shipped template, in id order.
std::span<const DialogTemplate> GetDialogTemplates();
