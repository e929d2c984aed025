/*
 * Fills the port list of the setup dialog and turns the chosen entry back into a port number.
 * AddEntry keeps port_table in step with the list, and OnOk reads the choice from that table.
 * SetupPort puts the dialog between reading the remembered port and storing the choice.
 */
#include "serial/port_selection.h"

#include "serial/remembered_port.h"

namespace tarnix::serial {

std::string PortEntryText(int32_t port, bool cable) {
    if (port == 0) return "None";
    std::string text = "Com " + std::to_string(port);
    if (cable) text += "  Varnok Cable";
    return text;
}

int PortSelection::AddEntry(PortListControl& list, int32_t port, bool cable) {
    const int index = list.Add(PortEntryText(port, cable));
    // The table is indexed by what the control returned, so a failed add records nothing. With
    // "None", Com 3 and Com 7 listed, entries 0 to 2 hold 0, 3 and 7, and choosing index 2 gives
    // port 7.
    if (index >= 0 && static_cast<size_t>(index) < port_table.size()) port_table[index] = static_cast<uint8_t>(port);
    return index;
}

void PortSelection::FillFullList(PortListControl& list) {
    port_table.fill(0);
    for (int32_t port = 0; port <= kLastFullListPort; ++port) AddEntry(list, port, false);
    // Entry i is port i, so the port to preselect is also its index; a port outside the list
    // (20 or more, or negative) selects nothing.
    if (selected_port >= 0 && selected_port <= kLastFullListPort) list.Select(selected_port);
}

void PortSelection::FillAvailableList(PortListControl& list, PortClassifier& classifier) {
    // Cleared so that no entry of a longer, earlier list survives.
    port_table.fill(0);
    int select = AddEntry(list, 0, false);
    bool cable_found = false;
    const std::vector<int> classes = classifier.Classify(1, kLastScannedPort);
    for (int32_t port = 1; port <= kLastScannedPort; ++port) {
        // A classifier that gave fewer classes has not found the rest usable.
        const size_t at = static_cast<size_t>(port - 1);
        const int kind = at < classes.size() ? classes[at] : kClassUnusable;
        if (kind != kClassCable && kind != kClassUsable) continue;
        const int index = AddEntry(list, port, kind == kClassCable);
        // The lowest port with a cable wins: with cables on 4 and 7, 4 is selected. Without a
        // cable "None" stays selected.
        if (kind == kClassCable && !cable_found && index >= 0) {
            select = index;
            cable_found = true;
        }
    }
    if (select >= 0) list.Select(select);
}

void PortSelection::OnInitDialog(PortListControl& list) { FillFullList(list); }

void PortSelection::OnShowAvailableClicked(PortListControl& list, PortClassifier& classifier,
                                           platform::UserInterface& ui) {
    // A box that a test shows runs a message loop, which may bring another click.
    if (testing_) return;
    list.Reset();
    if (show_available) {
        // Testing the ports takes seconds.
        platform::ScopedWaitCursor wait(ui);
        testing_ = true;
        // Clears the flag on every way out, an exception from the classifier included; left set,
        // it would make later clicks do nothing.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{testing_};
        FillAvailableList(list, classifier);
    } else {
        FillFullList(list);
    }
    show_available = 0;
}

int32_t PortSelection::OnOk(PortListControl& list) {
    const int index = list.Selection();
    // No selection (-1) or an index beyond the table gives 0, the same as "None".
    selected_port = index >= 0 && static_cast<size_t>(index) < port_table.size() ? port_table[index] : 0;
    return selected_port;
}

int32_t SetupPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state,
                  const PortDialogRunner& run_dialog) {
    const int32_t remembered = ReadRememberedPort(registry, radio, state);
    // The dialog's answer is passed on as it is, kPortChoiceCancelled included, and
    // StoreChosenPort decides the result.
    return StoreChosenPort(registry, radio, run_dialog(remembered), state);
}

int32_t GetSelectedComPort(const settings::NamedRegistry& registry, const settings::HostText& radio, PortState& state) {
    return ReadRememberedPort(registry, radio, state);
}

}  // namespace tarnix::serial
