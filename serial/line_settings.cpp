/*
 * Fills the line format and the fixed control fields in a state supplied by the caller, which must
 * first read it from the driver and afterwards write it back for the settings to take effect.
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

}  // namespace tarnix::serial
