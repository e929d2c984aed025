// What a SerialPort object keeps between calls.
#pragma once
#include <cstdint>
#include <string>

namespace tarnix::serial {

struct PortState {
    uint32_t saved_latency = 0;
    std::string latency_key_path;
    uint8_t byte_size = 8;
    uint8_t stop_bits = 2;
    uint8_t parity = 0;
    uint32_t baud_rate = 9600;
    int32_t port_number = 0;
    bool open = false;
};

}  // namespace tarnix::serial
