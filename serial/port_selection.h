// Port selection: the behaviour of the "Comm Port Setup" dialog, and SetupPort's round of
// remembered port, dialog and stored choice. The window code drives it through PortListControl.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/settings_key.h"
#include "platform/ui.h"
#include "serial/cable_probe.h"
#include "serial/port_state.h"

namespace tarnix::serial {

constexpr int32_t kLastFullListPort = 19;

// Tests ports together; in the library the object's own probe of many ports at once.
class PortClassifier {
public:
    virtual ~PortClassifier() = default;
    // The classes of ports first to last (of cable_probe.h), in port order.
    virtual std::vector<int> Classify(int32_t first, int32_t last) = 0;
};

// The dialog's combo box, with the meanings of the messages it stands for.
class PortListControl {
public:
    virtual ~PortListControl() = default;
    virtual void Reset() = 0;                      // CB_RESETCONTENT
    virtual int Add(const std::string& text) = 0;  // CB_ADDSTRING: the new entry's index, negative on failure
    virtual void Select(int index) = 0;            // CB_SETCURSEL
    virtual int Selection() = 0;                   // CB_GETCURSEL: -1 when nothing is selected
};

// "None", "Com 3", or "Com 3  Varnok Cable".
std::string PortEntryText(int32_t port, bool cable);

// The dialog's members and what its messages do with them.
class PortSelection {
public:
    explicit PortSelection(int32_t preselect) : selected_port(preselect) {}

    // After the window exists: the full list, with the port to preselect selected.
    void OnInitDialog(PortListControl& list);
    // Check box 204 clicked, show_available already read from the control. Rebuilds the list;
    // show_available is 0 afterwards, to be written back so that the box shows unchecked.
    // A click while the ports are being tested (from a box's message loop) is ignored.
    void OnShowAvailableClicked(PortListControl& list, PortClassifier& classifier, platform::UserInterface& ui);
    // The ports are being tested: the check box is not to be read or written meanwhile.
    bool Testing() const { return testing_; }
    // OK: the chosen port, which also becomes selected_port.
    int32_t OnOk(PortListControl& list);

    int32_t show_available = 0;
    // Entry i of the list is port port_table[i]; 0 for "None" and for entries not filled.
    std::array<uint8_t, 256> port_table{};
    // On entry the port to preselect; after OK the chosen port.
    int32_t selected_port;

private:
    void FillFullList(PortListControl& list);
    void FillAvailableList(PortListControl& list, PortClassifier& classifier);
    // Adds an entry and records its port; the index the control gives is checked against the table.
    int AddEntry(PortListControl& list, int32_t port, bool cable);

    bool testing_ = false;
};

// Runs the dialog modally with a port to preselect; the chosen port or kPortChoiceCancelled.
using PortDialogRunner = std::function<int32_t(int32_t preselect)>;

// SetupPort: the remembered port is preselected in the dialog and the choice remembered.
int32_t SetupPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state,
                  const PortDialogRunner& run_dialog);

// GetSelectedComPort: the remembered port, without a dialog.
int32_t GetSelectedComPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state);

}  // namespace tarnix::serial
