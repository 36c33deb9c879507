// The host file system: the one place where the program's files,
// directories and names meet the operating system, and nothing outside
// src/host calls the system for them. Every call that can fail returns what
// the host said as a HostStatus, which the channels turn into the program's
// failures; the questions (hostIsDevice, hostIsDirectory, hostCurrentDrive)
// answer directly. A test's fault hook is asked first by every call on
// files, directories and names, the lookups, listings and name conversions
// of hostnames.h too. Each platform adds its files behind this interface
// (host_posix.cpp and hostnames_posix.cpp, host_windows.cpp and
// hostnames_windows.cpp) and nothing else changes; what both share is in
// host.cpp.
//
// Layer host: uses base only; the files layer stands on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
                // where the file system can lock at all
    ReadWrite,  // the same, readable too (appending scans the old end)
    Update,     // an existing file for writing, never created; locked as Write
};

// The host calls, by kind, as a test's fault hook sees them.
enum class HostCall : std::uint8_t {
    Open,  // hostOpen and hostOpenBeside
    Read,  // hostRead and hostReadAt
    Write,
    Truncate,
    Seek,
    Size,
    Sync,
    Replace,
    Remove,
    Close,
    Lookup,   // hostIdentity of a path, hostIsDirectory, hostHasEntry
    List,     // hostListDirectory
    Convert,  // hostNameOf and dosNameOf
};

// A test's hand in the host calls; null in the program, where it costs one
// test at the top of each call. When set it is asked first: a status other
// than Ok fails the call without doing it (a close still gives the handle
// back first, as a late write error does), and for a write it may lower
// `size`, so that the disk takes fewer bytes, as a full disk does.
using HostFaultHook = HostStatus (*)(HostCall call, std::size_t& size);
extern HostFaultHook hostFault;

inline HostStatus hostFaultOf(HostCall call, std::size_t& size) {
    return hostFault == nullptr ? HostStatus::Ok : hostFault(call, size);
}

inline HostStatus hostFaultOf(HostCall call) {
    std::size_t none = 0;
    return hostFaultOf(call, none);
}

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
// Cuts the file to `length` bytes; a device without a length passes. The
// write position is not moved.
HostStatus hostTruncate(HostFile file, std::int64_t length);
// The length of the file; 0 for a device without one. The file's position
// stays where it is.
HostStatus hostSize(HostFile file, std::int64_t& size);
// Moves the write position; a device without one passes.
HostStatus hostSeek(HostFile file, std::int64_t offset);
// Where the file's position stands now; 0 for a device without one.
std::int64_t hostPosition(HostFile file);
// Closing gives the handle back in every case; the status tells of a late
// write error.
HostStatus hostClose(HostFile file);

// A copy of the standard input handle, for reading it as a file: a pipe, a
// plain file or a device. NotRegular for a terminal (a console).
HostStatus hostStandardInput(HostFile& file);
bool hostStandardInputIsTerminal();

// True for a device (a terminal, the null device): no length, no place in
// a directory to be replaced in.
bool hostIsDevice(HostFile file);

// Replacing a file whole. hostOpenBeside makes a new file of the program's
// own, `newPath`, in the directory of `path` (of the file a link at `path`
// leads to, `target`; `path` itself when there is no file yet), for
// writing; the new content goes there. Its name is one no user file has
// and no DOS name can reach, made new (never a file or a link that is
// there already), with the owner, group and mode of the old file where the
// system lets the program give them. hostSync then puts it on the disk, and
// hostReplace makes it `target`'s content in one step: there is never a
// moment without the old or the new file, and until then nothing is made
// under the name itself. `held` is the program's own open handle on
// `target` (noHostFile when there is none), which the host closes first
// where the system cannot replace a file that is open. `newPath` is empty
// when nothing was made.
HostStatus hostOpenBeside(const std::string& path, std::string& newPath, std::string& target,
                          HostFile& file);
HostStatus hostSync(HostFile file);
// Puts the directory that `path` lies in on the disk, so that a file made
// or renamed there is found after a crash. Where the system cannot, or the
// directory may not be read, the entry stands as the system keeps it.
void hostSyncDirectory(const std::string& path);
HostStatus hostReplace(const std::string& newPath, const std::string& target, HostFile& held);
HostStatus hostRemove(const std::string& path);

HostStatus hostIdentity(HostFile file, HostFileId& id);
// NotFound or NoPath when the path names nothing.
HostStatus hostIdentity(const std::string& path, HostFileId& id);
bool hostIsDirectory(const std::string& path);

enum class HostListing {
    Listed,   // the names are there
    Refused,  // the directory is there but may not be read (searched, perhaps)
    Missing,  // no such directory
};

// The names in a host directory, "." and ".." left out.
HostListing hostListDirectory(const std::string& path, std::vector<std::string>& names);

// The current drive letter, upper case. A Windows current directory on a
// network share (\\server\share\dir) has no letter: it is '\\', which
// only hostDriveDirectory takes; a letter typed in a name still names its
// drive.
char hostCurrentDrive();
// The root of drive `drive` (upper case, or the '\\' of a share) as a host
// path prefix ("" for the single root of a POSIX host, "C:" on Windows,
// "\\server\share" for a share) and the components of that drive's current
// directory. NoDrive when the drive does not exist, DeviceError when its
// current directory cannot be read.
HostStatus hostDriveDirectory(char drive, std::string& root, std::vector<std::string>& parts);

// --- for the platform files (host.cpp) --------------------------------------

// The name of the new file hostOpenBeside writes beside `name`: a dot, the
// name, the process number and a random number in hexadecimal, ".tmp"
// (".TOSSTIME.CFG.4d2.9f3a01c2.tmp"). Its dots make it no DOS name, so no
// name typed in the program reaches it; the numbers make it a name no user
// file has. A name that is taken all the same is passed over, another one
// tried, up to besideAttempts names.
std::string besideName(std::string_view name, unsigned long process, unsigned random);
constexpr int besideAttempts = 64;

// Appends the components of `path` between its separators; empty ones (a
// doubled or a last separator) add nothing.
void appendPathParts(std::string_view path, char separator, std::vector<std::string>& parts);

}  // namespace tt
