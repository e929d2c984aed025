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

// The dialog tests the ports with the object's link, all at once: its own open port is held.
class LinkClassifier final : public serial::PortClassifier {
public:
    explicit LinkClassifier(serial::PortLink link) : link_(link) {}
    std::vector<int> Classify(int32_t first, int32_t last) override { return link_.ClassifyPorts(first, last); }

private:
    serial::PortLink link_;
};

// The remembered port lives in the radio's settings key, named as the settings store names it.
settings::NamedRegistry PortSettings() { return {platform::SystemRegistry(), &platform::SystemWideRegistry()}; }

}  // namespace

STDMETHODIMP CSerialPort::SetupPort(BSTR sRegistrySetting, int* port) {
    if (!port) return E_POINTER;
    return GuardedHolding([&] {
        LinkClassifier classifier(Link());
        *port = serial::SetupPort(PortSettings(), ToHostText(sRegistrySetting), state_, [&](int32_t preselect) {
            return serial::RunPortDialog(preselect, classifier, platform::SystemUserInterface());
        });
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::GetSelectedComPort(BSTR sRegistrySetting, int* port) {
    if (!port) return E_POINTER;
    return Guarded([&] {
        *port = serial::GetSelectedComPort(PortSettings(), ToHostText(sRegistrySetting), state_);
        return S_OK;
    });
}

}  // namespace tarnix::frame
