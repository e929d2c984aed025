// The serial devices, remembering the code of the last call that failed and the errno behind
// it: the system error behind a message box.
#pragma once
#include "platform/posix/system_error.h"
#include "platform/serial_device.h"

namespace tarnix::capi {

class NotingDevices final : public platform::ForwardingSerialDevices {
public:
    using ForwardingSerialDevices::ForwardingSerialDevices;
    long last_failure = 0;
    int last_errno = 0;

protected:
    long Passed(Call call, long result) override {
        if (result != platform::kSuccess && !IsFinding(call)) {
            last_failure = result;
            last_errno = platform::ErrnoBehind(result);
        }
        return result;
    }

private:
    // A failure of these on a line that cannot tell (no modem lines, no queue count, no
    // wait on many) is a finding, not a fault: the caller goes on without it.
    static bool IsFinding(Call call) {
        return call == Call::kGetCommModemStatus || call == Call::kInputQueued || call == Call::kWaitForInput;
    }
};

}  // namespace tarnix::capi
