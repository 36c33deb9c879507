// The hostile disk: the host's fault hook, counting the calls and failing
// those the test chose.
#include "fake_host.h"

#include <array>
#include <utility>

namespace tt::testing {

namespace {

// The hook, the counters and the faults share one state, so a second HostFaults replaces the first
// one's faults and restarts the counts, and destroying either unhooks both.
constexpr std::size_t callKinds = static_cast<std::size_t>(HostCall::Convert) + 1;

std::vector<HostFault> armed;
std::array<int, callKinds> counts{};
int allCalls = 0;
std::vector<std::size_t> writeSizes;

HostStatus faultHook(HostCall call, std::size_t& size) {
    int& ofKind = counts[static_cast<std::size_t>(call)];
    ++ofKind;
    ++allCalls;
    // Noted before a fault can lower size, so the list holds what was asked for.
    if (call == HostCall::Write) writeSizes.push_back(size);
    for (const HostFault& fault : armed) {
        int n = fault.call ? (*fault.call == call ? ofKind : 0) : allCalls;
        // With nth 2, a one-time fault hits at n = 2 alone, a lasting one from 2 on.
        if (n == 0 || (fault.forGood ? n < fault.nth : n != fault.nth)) continue;
        if (fault.taken) {
            if (call == HostCall::Write && *fault.taken < size) size = *fault.taken;
            // The search goes on: a later fault may still fail this write.
            continue;
        }
        return fault.status;
    }
    return HostStatus::Ok;
}

}  // namespace

HostFaults::HostFaults(std::vector<HostFault> faults) {
    armed = std::move(faults);
    counts.fill(0);
    allCalls = 0;
    writeSizes.clear();
    hostFault = faultHook;
}

// The counts and write sizes stay readable until the next HostFaults.
HostFaults::~HostFaults() {
    hostFault = nullptr;
    armed.clear();
}

int hostCalls(HostCall call) {
    return counts[static_cast<std::size_t>(call)];
}

int hostCalls() {
    return allCalls;
}

const std::vector<std::size_t>& hostWriteSizes() {
    return writeSizes;
}

}  // namespace tt::testing
