// What the host files of every platform share: the tests' fault hook, the
// count of the directories listed, the name of a new file written beside
// another, and a directory's path taken apart into its components.
#include "host/host.h"

#include <cstdio>

#include "host/hostnames.h"

namespace tt {

HostFaultHook hostFault = nullptr;

std::size_t hostListingsRead = 0;

HostListing listHostEntries(const std::string& dir, std::vector<std::string>& names) {
    ++hostListingsRead;
    return hostListDirectory(dir, names);
}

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
