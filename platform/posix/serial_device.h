// The serial-device interface over termios. Port names as the logic forms them ("COM3",
// "COM3:", "\\.\COM3") reach the device of that number in the port table; an absolute
// path reaches that device. A port is taken exclusively (TIOCEXCL and flock, since root
// passes TIOCEXCL), so a second open, by this process or another, fails with access denied;
// a port whose exclusive flag another program set is held, for root too. Its terminal
// settings are saved at the open and put back at the close, and only a flag set here is
// cleared. What is no serial port (a file, a FIFO, /dev/null, a console, the controlling
// terminal) fails with 50 (not supported) and is left as it is.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/posix/port_table.h"
#include "platform/posix/system_error.h"
#include "platform/serial_device.h"

namespace tarnix::platform {

// 3 for "COM3", "com3:" and "\\.\COM3"; 0 for any other name.
int PortOfDeviceName(const std::string& name);

// Puts back the settings and exclusive flags of every line the process holds open, leaving
// them open: for a program about to end on a signal.
void RestoreHeldLines();

class PosixSerialDevices final : public SerialDevices {
public:
    PosixSerialDevices() = default;
    // sys_root: where sysfs is, for the consoles it names.
    explicit PosixSerialDevices(PortTable table, std::string sys_root = "/sys")
        : table_(std::make_shared<const PortTable>(std::move(table))), sys_root_(std::move(sys_root)) {}
    ~PosixSerialDevices() override;  // closes what is still open

    void SetTable(PortTable table);
    // A table shared with others, and one entry beside it (number 0: none) whose number the
    // table leaves free: a device opened by path, without a table of its own to build.
    void SetTable(std::shared_ptr<const PortTable> table, PortEntry outside = {});
    PortTable Table();
    // The device a name reaches, or empty.
    std::string DeviceOfName(const std::string& name);
    // Whether later opens take their port exclusively (the default). A shared open still
    // refuses a port another holds exclusively, and holds a shared flock.
    void SetExclusive(bool exclusive);
    // The descriptor of an open line, -1 for none; it stays the line's own.
    int Descriptor(DeviceHandle device);
    // Stops a read or write that waits on the line now, from another thread: it ends with
    // kOperationAborted and what it moved. Raised while none waits, it stops the next one.
    long Cancel(DeviceHandle device, bool read, bool write);

    long Open(const std::string& name, DeviceHandle* device) override;
    // Why the last open of `name` failed: its code and the errno behind it; zeros when it
    // opened or was never tried.
    NotedFailure OpenRefusal(const std::string& name);
    // The kernel's queues are its own: accepted and not applied.
    long SetupComm(DeviceHandle device, uint32_t input_queue, uint32_t output_queue) override;
    long GetCommState(DeviceHandle device, CommState* state) override;
    // Speed, size, parity, stop bits and flow control to termios (raw, no echo, no
    // translation); DTR and RTS switched as the DCB says, where the device has modem lines:
    // after the first, a DCB switches only a line whose control it changes.
    // An unsupported speed or size fails with 87 and changes nothing.
    long SetCommState(DeviceHandle device, const CommState& state) override;
    long GetCommTimeouts(DeviceHandle device, CommTimeouts* timeouts) override;
    long SetCommTimeouts(DeviceHandle device, const CommTimeouts& timeouts) override;
    // Events are not waited for on this platform: the mask is kept and nothing else.
    long SetCommMask(DeviceHandle device, uint32_t events) override;
    long GetCommModemStatus(DeviceHandle device, uint32_t* status) override;
    // Under the time-outs as Windows applies them. A line whose far end has gone (hung up)
    // fails with 21 once what arrived before has been read; a Cancel ends it with 995.
    long Read(DeviceHandle device, uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Write(DeviceHandle device, const uint8_t* data, uint32_t size, uint32_t* moved) override;
    long Purge(DeviceHandle device, uint32_t flags) override;
    // Overrun, parity, framing and break counts since the last call, where the driver
    // counts them; a device that counts nothing reports no flags.
    long ClearCommError(DeviceHandle device, uint32_t* errors) override;
    long InputQueued(DeviceHandle device, uint32_t* bytes) override;
    long Close(DeviceHandle device) override;

    long EscapeCommFunction(DeviceHandle device, uint32_t function) override;
    long SetCommBreak(DeviceHandle device, bool on) override;
    long Drain(DeviceHandle device) override;
    long OutputQueued(DeviceHandle device, uint32_t* bytes) override;
    // A line whose far end has gone fails with 21, as Read does.
    long ReadWaiting(DeviceHandle device, uint8_t* data, uint32_t size, int32_t timeout_ms, uint32_t* moved) override;
    long WriteWaiting(DeviceHandle device, const uint8_t* data, uint32_t size, int32_t timeout_ms,
                      uint32_t* moved) override;
    // As Open (every descriptor here can be polled), but raw at once: a probe may wait on the
    // line before it sets it, and no byte that comes meanwhile may be echoed back.
    long OpenWaitable(const std::string& name, DeviceHandle* device) override { return Open(name, device, true); }
    // ppoll has no limit of its own; only the descriptor limit, which the opens meet first.
    size_t MostWaited() override;
    // One poll over the devices' descriptors. A line that hung up is ready: its read fails at once.
    long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) override;

    struct Line;

private:
    std::shared_ptr<Line> Find(DeviceHandle device);
    // The open line set raw (see EnsureRaw), or null with *error saying why.
    std::shared_ptr<Line> FindRaw(DeviceHandle device, long* error);
    long Open(const std::string& name, DeviceHandle* device, bool raw_now);
    long OpenLine(const std::string& name, DeviceHandle* device, bool raw_now);

    std::mutex mutex_;
    std::shared_ptr<const PortTable> table_ = std::make_shared<const PortTable>();
    PortEntry outside_;
    std::string sys_root_ = "/sys";
    std::map<DeviceHandle, std::shared_ptr<Line>> lines_;
    DeviceHandle next_ = 1;
    std::map<std::string, NotedFailure> refusals_;
    std::atomic<bool> exclusive_{true};
};

}  // namespace tarnix::platform
