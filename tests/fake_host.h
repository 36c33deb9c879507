// A hostile disk for the tests: the real host file system, with the n-th
// host call of a chosen kind (or of any kind) failing with a chosen status,
// once or for good, or a write that takes fewer bytes than it was given, as
// a full disk does. The host's fault hook is set only while a HostFaults is
// alive.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "host/host.h"

namespace tt::testing {

struct HostFault {
    std::optional<HostCall> call;  // nothing: the n-th host call of any kind
    int nth = 1;                   // counted from 1 since the faults were set
    HostStatus status = HostStatus::DeviceError;
    bool forGood = false;  // also every later call of that kind
    // A write that takes only this many bytes and reports no error: the
    // status above is then not used.
    std::optional<std::size_t> taken;
};

// Sets the faults and counts the host calls from 0 until it goes out of
// scope; then the host is the plain one again.
struct HostFaults {
    explicit HostFaults(std::vector<HostFault> faults = {});
    ~HostFaults();
    HostFaults(const HostFaults&) = delete;
    HostFaults& operator=(const HostFaults&) = delete;
};

// The faults most tests set: the n-th call of a kind failing once, every
// call of a kind failing, and a write that takes fewer bytes, as a full
// disk does.
inline HostFault once(HostCall call, HostStatus status, int nth = 1) {
    return HostFault{call, nth, status, false, {}};
}
inline HostFault forGood(HostCall call, HostStatus status) {
    return HostFault{call, 1, status, true, {}};
}
inline HostFault shortWrite(std::size_t taken) {
    return HostFault{HostCall::Write, 1, HostStatus::Ok, false, taken};
}

// How many calls of that kind (of every kind) the host was asked for.
int hostCalls(HostCall call);
int hostCalls();

// The sizes of the writes the host was asked for, in order.
const std::vector<std::size_t>& hostWriteSizes();

}  // namespace tt::testing
