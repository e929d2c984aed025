// Every call of the serial-device interface reaches the device through each decorator, with
// its arguments, and comes back with the device's result; the decorator that notes failures
// notes every failing call but the findings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "capi/noting_devices.h"
#include "platform/serial_device.h"

namespace tarnix::platform {
namespace {

using Call = ForwardingSerialDevices::Call;

// Records the last call and its device handle, and answers every call with `result`.
class RecordingDevices final : public SerialDevices {
public:
    // Every override but MostWaited returns this value, so a test sets it before a call and checks
    // that the decorator hands back the same number.
    long result = 0;
    std::string last;
    // The handle the last call was given, or 0x51 after an opening call. The test zeroes it before
    // each call so that a handle left from an earlier one cannot satisfy the check.
    DeviceHandle device = 0;

    // The opening calls add the port name to the recorded text, so a decorator that changed or
    // dropped the name would miss the expected "Open COM3".
    long Open(const std::string& name, DeviceHandle* d) override { return Seen("Open " + name, d); }
    long SetupComm(DeviceHandle d, uint32_t in, uint32_t out) override { return Seen("SetupComm", d); }
    long GetCommState(DeviceHandle d, CommState* s) override { return Seen("GetCommState", d); }
    long SetCommState(DeviceHandle d, const CommState& s) override { return Seen("SetCommState", d); }
    long GetCommTimeouts(DeviceHandle d, CommTimeouts* t) override { return Seen("GetCommTimeouts", d); }
    long SetCommTimeouts(DeviceHandle d, const CommTimeouts& t) override { return Seen("SetCommTimeouts", d); }
    long SetCommMask(DeviceHandle d, uint32_t events) override { return Seen("SetCommMask", d); }
    long GetCommModemStatus(DeviceHandle d, uint32_t* status) override { return Seen("GetCommModemStatus", d); }
    long Read(DeviceHandle d, uint8_t* data, uint32_t size, uint32_t* moved) override { return Seen("Read", d); }
    long Write(DeviceHandle d, const uint8_t* data, uint32_t size, uint32_t* moved) override {
        return Seen("Write", d);
    }
    long Purge(DeviceHandle d, uint32_t flags) override { return Seen("Purge", d); }
    long ClearCommError(DeviceHandle d, uint32_t* errors) override { return Seen("ClearCommError", d); }
    long InputQueued(DeviceHandle d, uint32_t* bytes) override { return Seen("InputQueued", d); }
    long Close(DeviceHandle d) override { return Seen("Close", d); }
    long EscapeCommFunction(DeviceHandle d, uint32_t function) override { return Seen("EscapeCommFunction", d); }
    long SetCommBreak(DeviceHandle d, bool on) override { return Seen("SetCommBreak", d); }
    long Drain(DeviceHandle d) override { return Seen("Drain", d); }
    long OutputQueued(DeviceHandle d, uint32_t* bytes) override { return Seen("OutputQueued", d); }
    long ReadWaiting(DeviceHandle d, uint8_t* data, uint32_t size, int32_t timeout, uint32_t* moved) override {
        return Seen("ReadWaiting", d);
    }
    long WriteWaiting(DeviceHandle d, const uint8_t* data, uint32_t size, int32_t timeout, uint32_t* moved) override {
        return Seen("WriteWaiting", d);
    }
    long OpenWaitable(const std::string& name, DeviceHandle* d) override { return Seen("OpenWaitable " + name, d); }
    // The answer is a count and there is no handle to record, so this one bypasses Seen() and
    // `result`. The fixed 77 is the number the test looks for on the far side of the decorator.
    size_t MostWaited() override {
        last = "MostWaited";
        return 77;
    }
    // The first handle of the span stands for the call. An empty span is recorded as handle 0,
    // because indexing it would be undefined.
    long WaitForInput(std::span<const DeviceHandle> devices, uint32_t milliseconds, std::span<uint8_t> ready) override {
        return Seen("WaitForInput", devices.empty() ? 0 : devices[0]);
    }

private:
    long Seen(const std::string& call, DeviceHandle d) {
        last = call;
        device = d;
        return result;
    }
    // The opening calls pass a pointer and so pick this overload. It stores 0x51 as the opened
    // handle, then passes the value on, which selects the overload above and does not recurse. The
    // pointer must not be null. 0x51 differs from the 7 that the table passes in, so the two
    // directions can be told apart.
    long Seen(const std::string& call, DeviceHandle* d) {
        *d = 0x51;
        return Seen(call, *d);
    }
};

// One row of the call table: the enumerator, the text the recorder must hold afterwards, and a
// function that makes the call. The function takes the interface, so the same row runs against any
// decorator.
struct Case {
    Call call;
    const char* reached;
    std::function<long(SerialDevices&)> invoke;
};

// The arguments are static because the functions in the table run after this one has returned and
// hold pointers into them. It also lets the lambdas go without captures. Each call that takes a
// handle gets 7. MostWaited has no row, since it returns a size_t that means no error code, and is
// checked on its own.
std::vector<Case> EveryCall() {
    static uint8_t bytes[4];
    static uint32_t number;
    static CommState state;
    static CommTimeouts timeouts;
    static DeviceHandle opened;
    // The same 7 as the single-handle calls pass, so the check on the recorded handle holds for
    // WaitForInput as well.
    static const DeviceHandle waited[1] = {7};
    static uint8_t ready[1];
    return {
        {Call::kOpen, "Open COM3", [](SerialDevices& d) { return d.Open("COM3", &opened); }},
        {Call::kSetupComm, "SetupComm", [](SerialDevices& d) { return d.SetupComm(7, 8192, 2048); }},
        {Call::kGetCommState, "GetCommState", [](SerialDevices& d) { return d.GetCommState(7, &state); }},
        {Call::kSetCommState, "SetCommState", [](SerialDevices& d) { return d.SetCommState(7, state); }},
        {Call::kGetCommTimeouts, "GetCommTimeouts", [](SerialDevices& d) { return d.GetCommTimeouts(7, &timeouts); }},
        {Call::kSetCommTimeouts, "SetCommTimeouts", [](SerialDevices& d) { return d.SetCommTimeouts(7, timeouts); }},
        {Call::kSetCommMask, "SetCommMask", [](SerialDevices& d) { return d.SetCommMask(7, kEvRxChar); }},
        {Call::kGetCommModemStatus, "GetCommModemStatus",
         [](SerialDevices& d) { return d.GetCommModemStatus(7, &number); }},
        {Call::kRead, "Read", [](SerialDevices& d) { return d.Read(7, bytes, 4, &number); }},
        {Call::kWrite, "Write", [](SerialDevices& d) { return d.Write(7, bytes, 4, &number); }},
        {Call::kPurge, "Purge", [](SerialDevices& d) { return d.Purge(7, kPurgeRxClear); }},
        {Call::kClearCommError, "ClearCommError", [](SerialDevices& d) { return d.ClearCommError(7, &number); }},
        {Call::kInputQueued, "InputQueued", [](SerialDevices& d) { return d.InputQueued(7, &number); }},
        {Call::kClose, "Close", [](SerialDevices& d) { return d.Close(7); }},
        {Call::kEscapeCommFunction, "EscapeCommFunction",
         [](SerialDevices& d) { return d.EscapeCommFunction(7, kSetDtr); }},
        {Call::kSetCommBreak, "SetCommBreak", [](SerialDevices& d) { return d.SetCommBreak(7, true); }},
        {Call::kDrain, "Drain", [](SerialDevices& d) { return d.Drain(7); }},
        {Call::kOutputQueued, "OutputQueued", [](SerialDevices& d) { return d.OutputQueued(7, &number); }},
        {Call::kReadWaiting, "ReadWaiting", [](SerialDevices& d) { return d.ReadWaiting(7, bytes, 4, 10, &number); }},
        {Call::kWriteWaiting, "WriteWaiting",
         [](SerialDevices& d) { return d.WriteWaiting(7, bytes, 4, 10, &number); }},
        {Call::kOpenWaitable, "OpenWaitable COM4", [](SerialDevices& d) { return d.OpenWaitable("COM4", &opened); }},
        {Call::kWaitForInput, "WaitForInput", [](SerialDevices& d) { return d.WaitForInput(waited, 5, ready); }},
    };
}

// The decorators of the tree, each over the recording device.
struct Decorated {
    const char* name;
    // The decorator keeps working on the device it is given here, so that device has to outlive
    // it.
    std::function<std::unique_ptr<SerialDevices>(SerialDevices&)> make;
};
// A row here puts a decorator through the whole call table.
const Decorated kDecorators[] = {
    {"forwarding base", [](SerialDevices& inner) { return std::make_unique<ForwardingSerialDevices>(inner); }},
    {"noting devices", [](SerialDevices& inner) { return std::make_unique<capi::NotingDevices>(inner); }},
};

TEST(SerialForwarding, EveryCallReachesTheDeviceThroughEachDecorator) {
    for (const Decorated& decorator : kDecorators) {
        SCOPED_TRACE(decorator.name);
        RecordingDevices device;
        // Declared after the recording device and therefore destroyed before it.
        const std::unique_ptr<SerialDevices> decorated = decorator.make(device);
        for (const Case& c : EveryCall()) {
            SCOPED_TRACE(c.reached);
            // With the record emptied, a call that a decorator swallows leaves "" here and fails,
            // where otherwise the previous call's name would remain.
            device.last.clear();
            device.device = 0;
            // The expected result follows the enumerator: a call whose enumerator is 3 must return
            // 1003. A decorator that answers with a constant, or forwards to the wrong call, is
            // caught by this.
            device.result = 1000 + static_cast<long>(c.call);
            EXPECT_EQ(c.invoke(*decorated), device.result);
            EXPECT_EQ(device.last, c.reached);
            // The handle went through, or the device's came back.
            EXPECT_TRUE(device.device == 7 || device.device == 0x51);
        }
        EXPECT_EQ(decorated->MostWaited(), 77u);
        EXPECT_EQ(device.last, "MostWaited");
    }
}

TEST(SerialForwarding, TheNotingDevicesNoteEveryFailureButTheFindings) {
    for (const Case& c : EveryCall()) {
        SCOPED_TRACE(c.reached);
        // Recorder and decorator are new for each row, because a failure noted for one call would
        // still be in last_failure when the next is checked.
        RecordingDevices device;
        capi::NotingDevices noting(device);
        // Success comes first, while nothing has been noted yet. After the failing call below, a 0
        // could no longer be expected from most rows.
        device.result = kSuccess;
        c.invoke(noting);
        EXPECT_EQ(noting.last_failure, 0);
        device.result = kAccessDenied;
        c.invoke(noting);
        // For these three an error result is an answer to the question asked, and last_failure has
        // to stay 0. A row added to the table counts as a call to be noted unless it is named here
        // too.
        const bool finding =
            c.call == Call::kGetCommModemStatus || c.call == Call::kInputQueued || c.call == Call::kWaitForInput;
        EXPECT_EQ(noting.last_failure, finding ? 0 : kAccessDenied);
    }
}

}  // namespace
}  // namespace tarnix::platform
