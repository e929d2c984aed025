#include "dialogs/win32/grid_dialogs.h"

#include "dialogs/win32/band_grid.h"
#include "resources/resource.h"

namespace tarnix::dialogs {

CBandPlanEditorDlg::CBandPlanEditorDlg() : Dialog(IDD_BANDPLANEDITOR) {}

INT_PTR CBandPlanEditorDlg::ShowEditor(int) {
    PrepareGridControls();
    return DoModal();
}

BOOL CBandPlanEditorDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The grid's initial look, in place of the state a grid control would restore itself.
    ShowEmptySheet(GetDlgItem(GetSafeHwnd(), IDC_BANDPLAN_GRID));
    return TRUE;
}

CAddFrequencyRangeDlg::CAddFrequencyRangeDlg() : Dialog(IDD_ADDFREQUENCYRANGE) {}

bool CAddFrequencyRangeDlg::ProcessMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
    switch (message) {
        case WM_INITDIALOG:
            *result = 1;  // the system places the focus
            return true;
        case WM_COMMAND: {
            const WORD id = LOWORD(wParam);
            if (id != IDOK && id != IDCANCEL) return false;
            ::EndDialog(GetSafeHwnd(), id);
            *result = 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tarnix::dialogs
