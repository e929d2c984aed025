// The serial-device interface on the real Win32 communications calls.
#pragma once
#include "platform/serial_device.h"

namespace tarnix::platform {

class Win32SerialDevices final : public SerialDevices {
public:
    long Open(const std::string& name, DeviceHandle* device) override;
    long SetupComm(DeviceHandle device, uint32_t input_queue, uint32_t output_queue) override;
    long GetCommState(DeviceHandle device, CommState* state) override;
    long SetCommState(DeviceHandle device, const CommState& state) override;
    long GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) override;
    long SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) override;
    long SetCommMask(DeviceHandle device, uint32_t events) override;
    long GetCommModemStatus(DeviceHandle device, uint32_t* status) override;
    long Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Purge(DeviceHandle device, uint32_t flags) override;
    long ClearCommError(DeviceHandle device, uint32_t* errors) override;
    long InputQueued(DeviceHandle device, uint32_t* bytes) override;
    long Close(DeviceHandle device) override;

    long EscapeCommFunction(DeviceHandle device, uint32_t function) override;
    long SetCommBreak(DeviceHandle device, bool on) override;
    long Drain(DeviceHandle device) override;
    long OutputQueued(DeviceHandle device, uint32_t* bytes) override;
    // Under time-outs of their own for the one call; the port's are put back afterwards.
    long ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms, uint32_t* moved) override;
    long WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                      uint32_t* moved) override;
    // Overlapped: a read of one byte is kept under way on each device waited on, and
    // WaitForMultipleObjects waits on their events. Reads of such a device hand that byte
    // out with what else has arrived, at once; its read time-outs are the waiting's own.
    long OpenWaitable(const std::string& name, DeviceHandle* device) override;
    // WaitForMultipleObjects' limit, MAXIMUM_WAIT_OBJECTS.
    size_t MostWaited() override;
    long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) override;
};

SerialDevices& SystemSerialDevices();

}  // namespace tarnix::platform
