// Host names on Windows: the host seam hands the system every path through
// code page 437 already (host_windows.cpp, which also looks an entry up and
// lists a directory), so a name part is the host's name as it stands.
#include "host/host.h"
#include "host/hostnames.h"

namespace tt {

bool hostNameOf(std::string_view part, std::string& host) {
    if (hostFaultOf(HostCall::Convert) != HostStatus::Ok) return false;
    host.assign(part);
    return true;
}

bool dosNameOf(std::string_view host, std::string& part) {
    if (hostFaultOf(HostCall::Convert) != HostStatus::Ok) return false;
    part.assign(host);
    return true;
}

void readHostCharset() {}

bool useHostCharset(const std::string& charset) {
    return charset == "IBM437";
}

std::string hostCharset() {
    return "IBM437";
}

}  // namespace tt
