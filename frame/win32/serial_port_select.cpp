// ISerialPort: port selection and the remembered port.
#include "frame/win32/automation_object.h"
#include "frame/win32/bstr.h"
#include "frame/win32/serial_port.h"
#include "platform/win32/registry.h"
#include "platform/win32/ui.h"
#include "serial/port_selection.h"
#include "serial/win32/port_dialog.h"

namespace tarnix::frame {
namespace {

// The dialog's port test is the object's own FindComPorts, called through its interface.
class OwnFindComPorts final : public serial::PortClassifier {
public:
    explicit OwnFindComPorts(ISerialPort* object) : object_(object) {}
    int Classify(int32_t port) override {
        int kind = serial::kUnusablePort;
        return SUCCEEDED(object_->FindComPorts(port, &kind)) ? kind : serial::kUnusablePort;
    }

private:
    ISerialPort* object_;
};

}  // namespace

STDMETHODIMP CSerialPort::SetupPort(BSTR sRegistrySetting, int* port) {
    if (!port) return E_POINTER;
    return GuardedHolding([&] {
        OwnFindComPorts classifier(this);
        *port =
            serial::SetupPort(platform::SystemRegistry(), ToAnsi(sRegistrySetting), m_state, [&](int32_t preselect) {
                return serial::RunPortDialog(preselect, classifier, platform::SystemUserInterface());
            });
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::GetSelectedComPort(BSTR sRegistrySetting, int* port) {
    if (!port) return E_POINTER;
    return Guarded([&] {
        *port = serial::GetSelectedComPort(platform::SystemRegistry(), ToAnsi(sRegistrySetting), m_state);
        return S_OK;
    });
}

}  // namespace tarnix::frame
