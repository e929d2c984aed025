/*
 * Fills in a CommState that the caller has read from the device and writes back afterwards;
 * nothing here touches the device. ApplyLine forces one fixed line without flow control, while
 * ReconfigureLine takes the flow control from its argument and looks at the present DTR and RTS
 * modes.
 */
#include "serial/line_settings.h"

namespace tarnix::serial {

void ApplyLine(platform::CommState& state, const LineSettings& line) {
    state.baud_rate = line.baud_rate;
    state.byte_size = line.byte_size;
    state.parity = line.parity;
    state.stop_bits = line.stop_bits;
    state.binary = true;
    state.parity_check = line.parity_check;
    state.outx_cts_flow = false;
    state.outx_dsr_flow = false;
    state.dtr_control = platform::kDtrControlEnable;
    state.dsr_sensitivity = false;
    state.out_x = false;
    state.in_x = false;
    state.null_strip = false;
    state.rts_control = platform::kRtsControlEnable;
    state.abort_on_error = false;
}

namespace {

// Without a handshake, only a line that was under one changes, and it goes to on_value; a line
// that was switched off stays off.
uint8_t Control(uint8_t now, bool handshake, uint8_t handshake_value, uint8_t on_value) {
    if (handshake) return handshake_value;
    return now == handshake_value ? on_value : now;
}

}  // namespace

void ReconfigureLine(platform::CommState& state, const LineSettings& line, const FlowControl& flow) {
    state.baud_rate = line.baud_rate;
    state.byte_size = line.byte_size;
    state.parity = line.parity;
    state.stop_bits = line.stop_bits;
    state.parity_check = line.parity_check;
    state.out_x = state.in_x = flow.xon_xoff;
    state.outx_cts_flow = flow.rts_cts;
    state.outx_dsr_flow = flow.dsr_dtr;
    state.rts_control =
        Control(state.rts_control, flow.rts_cts, platform::kRtsControlHandshake, platform::kRtsControlEnable);
    state.dtr_control =
        Control(state.dtr_control, flow.dsr_dtr, platform::kDtrControlHandshake, platform::kDtrControlEnable);
}

}  // namespace tarnix::serial
