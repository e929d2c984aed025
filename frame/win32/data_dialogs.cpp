// IData: the About box and the Band Plan Editor. Each dialog lives for one call; whatever
// the user does, and whatever the dialog run answers, the call succeeds.
#include "frame/win32/data.h"

#include "dialogs/win32/about_box.h"
#include "dialogs/win32/grid_dialogs.h"
#include "frame/win32/bstr.h"

namespace tarnix::frame {

STDMETHODIMP CData::AboutBox(BSTR version, BSTR copyright) {
    return GuardedHolding([&] {
        dialogs::CAboutBox box;
        box.ShowAbout(ToAnsi(version), ToAnsi(copyright));
        return S_OK;
    });
}

STDMETHODIMP CData::ShowBandBandEditor(int EditorType) {
    return GuardedHolding([&] {
        dialogs::CBandPlanEditorDlg editor;
        editor.ShowEditor(EditorType);
        return S_OK;
    });
}

}  // namespace tarnix::frame
