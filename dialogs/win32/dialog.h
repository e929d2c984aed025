// The library's modal dialogs: a template of the library's own file, run with
// DialogBoxParamA, its messages handled inside the library's module context by a C++ object.
// The defaults give what a plain dialog needs: the data exchange at initialisation,
// OK and Cancel ending the dialog, and colour requests reflected to taken-over controls.
#pragma once
#include <windows.h>

#include <string>

#include "platform/win32/modal_dialog.h"

namespace tarnix::dialogs {

// Moves values between a dialog's controls and the dialog object's fields.
class DataExchange {
public:
    DataExchange(HWND dialog, bool saveAndValidate) : dialog_(dialog), saveAndValidate_(saveAndValidate) {}
    // The window text of control `id` and `value`.
    void Text(int id, std::string& value);

private:
    HWND dialog_;

public:
    const bool saveAndValidate_;  // true: controls to fields; false: fields to controls
};

class Dialog {
public:
    explicit Dialog(UINT templateId) : template_(templateId) {}
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog() = default;

    // Runs the dialog modally, owned by `owner` (null: the thread's active top-level window,
    // if any). The value given to EndDialog, or -1 when the dialog cannot be created. An
    // exception in the dialog's handling ends it and is thrown again from here.
    INT_PTR DoModal(HWND owner = nullptr);
    HWND GetSafeHwnd() const { return hwnd_; }

    void EndDialog(INT_PTR result);
    // Runs the data exchange in one direction.
    void UpdateData(bool saveAndValidate);

protected:
    // The whole message handling of the dialog: true when handled, with *result the answer.
    // The default hands the messages to the hooks below.
    virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

    // Fills the controls from the fields; true lets the system place the focus.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(DataExchange& exchange) {}
    // A command of a control or key: IDOK and IDCANCEL end the dialog. True when handled.
    virtual bool OnCommand(WORD id, WORD code, HWND control);
    virtual void OnOK();
    virtual void OnCancel();

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT template_;
    HWND hwnd_ = nullptr;
    platform::ModalDialogRun run_;
};

}  // namespace tarnix::dialogs
