/*
 * Gives a list control the look of a blank spreadsheet through list-view messages.
 * PrepareGridControls has to run before a dialog with the grid is created, since its template
 * needs the control's window class; ShowEmptySheet then fills the finished control.
 */
#include "dialogs/win32/band_grid.h"

#include <commctrl.h>

#include <string>

namespace tarnix::dialogs {
namespace {
constexpr int kColumns = 8;  // A to H
constexpr int kRows = 40;
}  // namespace

void PrepareGridControls() {
    static const bool prepared = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)prepared;
}

void ShowEmptySheet(HWND grid) {
    if (!grid) return;
    SendMessageA(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = LVCFMT_RIGHT;
    column.cx = 28;
    // One letter and its terminator; the list control copies the text at each insertion, so one
    // buffer serves all columns.
    char heading[2] = {};
    column.pszText = heading;
    SendMessageA(grid, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.fmt = LVCFMT_LEFT;
    column.cx = 56;
    for (int i = 0; i < kColumns; ++i) {
        heading[0] = static_cast<char>('A' + i);
        // Column 0 holds the row numbers, so 'A' goes to column 1 and 'H' to column 8.
        SendMessageA(grid, LVM_INSERTCOLUMNA, i + 1, reinterpret_cast<LPARAM>(&column));
    }
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    for (int row = 0; row < kRows; ++row) {
        std::string number = std::to_string(row + 1);
        item.iItem = row;
        item.pszText = number.data();
        SendMessageA(grid, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

}  // namespace tarnix::dialogs
