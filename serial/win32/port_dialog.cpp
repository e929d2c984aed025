#include "serial/win32/port_dialog.h"

#include <windows.h>

#include "platform/win32/modal_dialog.h"
#include "resources/resource.h"
#include "serial/remembered_port.h"
#include "platform/trace.h"

namespace tarnix::serial {
namespace {

class ComboPortList final : public PortListControl {
public:
    void Attach(HWND combo) { combo_ = combo; }
    void Reset() override { SendMessageA(combo_, CB_RESETCONTENT, 0, 0); }
    int Add(const std::string& text) override {
        // CB_ERR (-1) and CB_ERRSPACE (-2) stay negative through the cast, so AddEntry sees the
        // failure and records no port.
        return static_cast<int>(SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void Select(int index) override { SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    int Selection() override { return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)); }

private:
    HWND combo_ = nullptr;
};

struct PortDialog {
    PortDialog(int32_t preselect, PortClassifier& classifier, platform::UserInterface& ui)
        : selection(preselect), classifier(classifier), ui(ui) {}

    PortSelection selection;
    PortClassifier& classifier;
    platform::UserInterface& ui;
    HWND window = nullptr;
    ComboPortList list;
    platform::ModalDialogRun run;

    // Data exchange of the check box with the show-available flag; the combo box is
    // exchanged as the control itself.
    void Exchange(bool save) {
        if (save)
            selection.show_available = IsDlgButtonChecked(window, IDC_SHOWAVAILABLE) == BST_CHECKED ? 1 : 0;
        else
            CheckDlgButton(window, IDC_SHOWAVAILABLE, selection.show_available ? BST_CHECKED : BST_UNCHECKED);
    }

    void InitDialog(HWND dialog) {
        window = dialog;
        list.Attach(GetDlgItem(dialog, IDC_PORTLIST));
        Exchange(false);
        RECT before{};
        GetWindowRect(dialog, &before);
        selection.OnInitDialog(list);
        // Where the dialog framework puts a dialog: over its owner, or in the middle of the screen.
        platform::PlaceInitialisedDialog(dialog, before);
    }

    void ShowAvailableClicked() {
        // A click that a box's message loop brings while the ports are tested changes nothing.
        if (selection.Testing()) return;
        Exchange(true);
        selection.OnShowAvailableClicked(list, classifier, ui);
        Exchange(false);
    }

    void Ok() {
        Exchange(true);
        // The selection is read while the combo box still exists; the chosen port then stays in
        // the PortDialog, which outlives the window.
        selection.OnOk(list);
        EndDialog(window, IDOK);
    }
};

INT_PTR CALLBACK PortDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* dialog = reinterpret_cast<PortDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<PortDialog*>(lparam);
        SetWindowLongPtrA(window, DWLP_USER, lparam);
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no address is stored yet; they
    // get the default handling.
    if (!dialog) return FALSE;
    // An exception must not unwind through the system code that calls this procedure, so it is
    // caught here.
    try {
        switch (message) {
            case WM_INITDIALOG:
                dialog->InitDialog(window);
                return TRUE;  // focus to the first control that takes it
            case WM_COMMAND:
                switch (LOWORD(wparam)) {
                    case IDOK:
                        dialog->Ok();
                        return TRUE;
                    case IDCANCEL:  // the button, Escape, and the close box through WM_CLOSE
                        EndDialog(window, IDCANCEL);
                        return TRUE;
                    case IDC_SHOWAVAILABLE:
                        if (HIWORD(wparam) == BN_CLICKED) dialog->ShowAvailableClicked();
                        return TRUE;
                }
                break;
            case WM_CLOSE:
                EndDialog(window, IDCANCEL);
                return TRUE;
        }
    } catch (...) {
        platform::Trace("PortDialog", "message 0x%04x: exception; the dialog ends", message);
        dialog->run.Fail(window);  // the dialog ends; RunPortDialog throws it again
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int32_t RunPortDialog(int32_t preselect, PortClassifier& classifier, platform::UserInterface& ui) {
    PortDialog dialog(preselect, classifier, ui);
    const INT_PTR result =
        dialog.run.Run(IDD_COMMPORTSETUP, nullptr, PortDialogProc, reinterpret_cast<LPARAM>(&dialog));
    // A result of 0 means "None" or no selection was confirmed with OK, which callers can tell
    // from the negative cancel value.
    return result == IDOK ? dialog.selection.selected_port : kPortChoiceCancelled;
}

}  // namespace tarnix::serial
