// The two frequency-list dialogs: the Band Plan Editor with its grid (template 202) and
// the add-frequency-range dialog (template 154). Both are shown and closed; nothing is
// read from them.
#pragma once
#include <windows.h>

#include "dialogs/win32/dialog.h"

namespace tarnix::dialogs {

class CBandPlanEditorDlg : public Dialog {
public:
    CBandPlanEditorDlg();
    // Runs the editor modally; every editor type shows the same dialog.
    INT_PTR ShowEditor(int editorType);

protected:
    BOOL OnInitDialog() override;
};

class CAddFrequencyRangeDlg : public Dialog {
public:
    CAddFrequencyRangeDlg();

protected:
    // Initialisation, OK and Cancel; everything else takes the default dialog handling.
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
};

}  // namespace tarnix::dialogs
