// The Band Plan Editor's grid: a report-view list control with grid lines that looks like
// an empty sheet (lettered columns, numbered rows).
#pragma once
#include <windows.h>

namespace tarnix::dialogs {

// Makes the list control's window class available to dialog templates; once per process.
void PrepareGridControls();

// Gives a report-view list control the look of an empty sheet.
void ShowEmptySheet(HWND grid);

}  // namespace tarnix::dialogs
