// The host file system: the one place where the program's files meet the
// operating system. Every call returns what the host said as a HostStatus;
// the channels turn that into the program's failures, so each platform adds
// one file behind this interface (host_posix.cpp, host_windows.cpp) and
// nothing else changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tt {

// A file the host has opened for the program: a descriptor or a handle.
using HostFile = std::intptr_t;
constexpr HostFile noHostFile = -1;

// What a host call came to, in the program's own terms.
enum class HostStatus {
    Ok,
    NotFound,       // no such file (its directory exists)
    NoPath,         // a directory on the way does not exist, or is not one
    NoHandles,      // no file handle free
    Locked,         // another program holds the file: a sharing or lock violation
    AccessDenied,   // refused for any other reason of rights, or a directory
    NotRegular,     // reading something that is not a plain file (pipe, device, socket)
    DirectoryFull,  // the directory takes no more entries
    DiskFull,       // the disk takes no more bytes
    NotReady,       // the drive is there but not ready
    NoDrive,        // the drive letter names no drive
    BadName,        // the host refuses the name itself
    DeviceError,    // anything else the device reports
};

enum class HostOpen {
    Read,       // an existing plain file, for reading; never blocks, takes no lock
    Write,      // created when missing, never cut here; locked for the channel's life
    ReadWrite,  // the same, readable too (appending scans the old end)
};

// The identity of a file, to tell two names of one file apart.
struct HostFileId {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

HostStatus hostOpen(const std::string& path, HostOpen mode, HostFile& file);
HostStatus hostRead(HostFile file, void* data, std::size_t size, std::size_t& got);
HostStatus hostReadAt(HostFile file, std::int64_t offset, void* data, std::size_t size,
                      std::size_t& got);
// `written` short of `size` without an error status means the disk is full.
HostStatus hostWrite(HostFile file, const void* data, std::size_t size, std::size_t& written);
// Cuts the file to length 0; a device without a length passes.
HostStatus hostTruncate(HostFile file);
// The length of the file; 0 for a device without one.
HostStatus hostSize(HostFile file, std::int64_t& size);
// Moves the write position; a device without one passes.
HostStatus hostSeek(HostFile file, std::int64_t offset);
// Closing gives the handle back in every case; the status tells of a late
// write error.
HostStatus hostClose(HostFile file);

HostStatus hostIdentity(HostFile file, HostFileId& id);
// NotFound or NoPath when the path names nothing.
HostStatus hostIdentity(const std::string& path, HostFileId& id);
bool hostIsDirectory(const std::string& path);

// The names in a host directory, "." and ".." left out; false when it
// cannot be listed.
bool hostListDirectory(const std::string& path, std::vector<std::string>& names);

// The current drive letter, upper case.
char hostCurrentDrive();
// The root of drive `drive` (upper case) as a host path prefix ("" for the
// single root of a POSIX host, "C:" on Windows) and the components of that
// drive's current directory. NoDrive when the drive does not exist,
// DeviceError when its current directory cannot be read.
HostStatus hostDriveDirectory(char drive, std::string& root, std::vector<std::string>& parts);

}  // namespace tt
