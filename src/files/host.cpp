// What the host files of every platform share: the tests' fault hook, and
// a directory's path taken apart into its components.
#include "files/host.h"

namespace tt {

HostFaultHook hostFault = nullptr;

void appendPathParts(std::string_view path, char separator, std::vector<std::string>& parts) {
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find(separator, at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
}

}  // namespace tt
