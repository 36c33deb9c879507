// What the host files of every platform share: the tests' fault hook, the
// name of a new file written beside another, and a directory's path taken
// apart into its components.
#include "files/host.h"

#include <cstdio>

namespace tt {

HostFaultHook hostFault = nullptr;

std::string besideName(std::string_view name, unsigned long process, unsigned random) {
    char numbers[40];
    std::snprintf(numbers, sizeof numbers, ".%lx.%08x.tmp", process, random);
    std::string made = ".";
    made.append(name).append(numbers);
    return made;
}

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
