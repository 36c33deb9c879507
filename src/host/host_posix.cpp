// The host file system on POSIX systems: one root that is drive C, the
// working directory as its current directory, advisory locks for the files
// the program writes, and errno turned into a HostStatus in one place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "host/host.h"

namespace tt {

namespace {

// The one translation of errno. Opening and transfers read the same codes
// the same way; what a status then means is the channels' business.
HostStatus statusOf(int err) {
    switch (err) {
        case ENOENT:
            return HostStatus::NotFound;
        case ENOTDIR:
        case ELOOP:
            return HostStatus::NoPath;
        case EMFILE:
        case ENFILE:
            return HostStatus::NoHandles;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EBUSY:
        case ETXTBSY:
        case EDEADLK:
        case ENOLCK:
            return HostStatus::Locked;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return HostStatus::AccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return HostStatus::DiskFull;
        case ENAMETOOLONG:
        case EINVAL:
            return HostStatus::BadName;
        case ENXIO:
        case ENODEV:
            return HostStatus::NotRegular;
        default:
            return HostStatus::DeviceError;
    }
}

// A call that a signal interrupts is made again, but not without end: a
// signal that keeps coming (a timer, a window resized over and over) leaves
// the call failed after that many tries, with EINTR, a device error that
// the program tries again later or gives up on as any other.
constexpr int maxInterruptions = 32;

template <class Call>
auto uninterrupted(Call call) {
    auto result = call();
    for (int tries = 1; result < 0 && errno == EINTR && tries < maxInterruptions; ++tries) {
        result = call();
    }
    return result;
}

int descriptor(HostFile file) {
    return static_cast<int>(file);
}

// What a refused lock means. Only a lock that another program holds
// refuses the file; where the file system keeps no locks at all (NFS
// without its lock manager, some network and user-space file systems) the
// file is written without one, as it would be on a system without locks.
HostStatus lockRefusal(int err) {
    switch (err) {
        case EWOULDBLOCK:
            return HostStatus::Locked;
        case ENOLCK:
        case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
        case EINVAL:
            return HostStatus::Ok;
        default:
            return statusOf(err);
    }
}

// The directory a file's path lies in.
std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.empty() ? "/" : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file and a missing directory both come back as ENOENT; the
// parent directory tells them apart.
HostStatus missing(const std::string& path) {
    return isDirectory(parentOf(path)) ? HostStatus::NotFound : HostStatus::NoPath;
}

}  // namespace

HostStatus hostOpen(const std::string& path, HostOpen mode, HostFile& file) {
    file = noHostFile;
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    // Never blocking: a pipe without a writer or a device that never answers
    // must not hold the open. The flag is taken off again below.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (mode) {
        case HostOpen::Read:
            flags |= O_RDONLY;
            break;
        case HostOpen::Write:
            flags |= O_WRONLY | O_CREAT;
            break;
        case HostOpen::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case HostOpen::Update:
            flags |= O_WRONLY;
            break;
    }
#ifdef O_NOATIME
    // A file that is only read keeps its access time: the log is read whole
    // at every analysis, and noting the time costs the system a little at
    // every block. Only the file's owner may ask this; for anyone else the
    // file opens as it always did.
    if (mode == HostOpen::Read) flags |= O_NOATIME;
#endif
    int fd = uninterrupted([&] { return ::open(path.c_str(), flags, 0666); });
#ifdef O_NOATIME
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME) != 0) {
        flags &= ~O_NOATIME;
        fd = uninterrupted([&] { return ::open(path.c_str(), flags, 0666); });
    }
#endif
    if (fd < 0) {
        int err = errno;
        return err == ENOENT ? missing(path) : statusOf(err);
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        int err = errno;
        ::close(fd);
        return statusOf(err);
    }
    HostStatus refusal = HostStatus::Ok;
    if (S_ISDIR(info.st_mode)) {
        refusal = HostStatus::AccessDenied;
    } else if (mode == HostOpen::Read && !S_ISREG(info.st_mode)) {
        // Pipes, sockets and devices may never end or never answer.
        refusal = HostStatus::NotRegular;
    } else if (mode != HostOpen::Read && !S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
        refusal = HostStatus::NotRegular;
    } else if (mode != HostOpen::Read && S_ISREG(info.st_mode)) {
        // One writer at a time: a second program finds the file locked and
        // writes nothing, rather than writing over the first one's lines.
        int locked = uninterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
        if (locked < 0) refusal = lockRefusal(errno);
    }
    if (refusal == HostStatus::Ok) {
        int now = ::fcntl(fd, F_GETFL);
        if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) < 0) refusal = statusOf(errno);
    }
    if (refusal != HostStatus::Ok) {
        ::close(fd);
        return refusal;
    }
    file = fd;
    return HostStatus::Ok;
}

bool hostStandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

HostStatus hostStandardInput(HostFile& file) {
    file = noHostFile;
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    if (hostStandardInputIsTerminal()) return HostStatus::NotRegular;
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fd < 0) return statusOf(errno);
    file = fd;
    return HostStatus::Ok;
}

HostStatus hostRead(HostFile file, void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Read); fault != HostStatus::Ok) return fault;
    ssize_t n = uninterrupted([&] { return ::read(descriptor(file), data, size); });
    got = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n < 0 ? statusOf(errno) : HostStatus::Ok;
}

HostStatus hostReadAt(HostFile file, std::int64_t offset, void* data, std::size_t size,
                      std::size_t& got) {
    got = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Read); fault != HostStatus::Ok) return fault;
    while (got < size) {
        ssize_t n = uninterrupted([&] {
            return ::pread(descriptor(file), static_cast<char*>(data) + got, size - got,
                           static_cast<off_t>(offset) + static_cast<off_t>(got));
        });
        if (n < 0) return statusOf(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return HostStatus::Ok;
}

HostStatus hostWrite(HostFile file, const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    std::size_t taken = size;
    if (HostStatus fault = hostFaultOf(HostCall::Write, taken); fault != HostStatus::Ok) {
        return fault;
    }
    if (taken < size) size = taken;
    ssize_t n = uninterrupted([&] { return ::write(descriptor(file), data, size); });
    written = n < 0 ? 0 : static_cast<std::size_t>(n);
    return n < 0 ? statusOf(errno) : HostStatus::Ok;
}

HostStatus hostTruncate(HostFile file, std::int64_t length) {
    if (HostStatus fault = hostFaultOf(HostCall::Truncate); fault != HostStatus::Ok) return fault;
    int result =
        uninterrupted([&] { return ::ftruncate(descriptor(file), static_cast<off_t>(length)); });
    // A device has no length to cut.
    if (result < 0 && errno != EINVAL) return statusOf(errno);
    return HostStatus::Ok;
}

HostStatus hostSize(HostFile file, std::int64_t& size) {
    size = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Size); fault != HostStatus::Ok) return fault;
    // Asked of the file, not found by moving to its end: its position stays
    // where the reads or writes left it. A device or a pipe has no length.
    struct stat info;
    if (::fstat(descriptor(file), &info) != 0) return statusOf(errno);
    if (S_ISREG(info.st_mode)) size = static_cast<std::int64_t>(info.st_size);
    return HostStatus::Ok;
}

HostStatus hostSeek(HostFile file, std::int64_t offset) {
    if (HostStatus fault = hostFaultOf(HostCall::Seek); fault != HostStatus::Ok) return fault;
    if (::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET) < 0 && errno != ESPIPE) {
        return statusOf(errno);
    }
    return HostStatus::Ok;
}

std::int64_t hostPosition(HostFile file) {
    const off_t at = ::lseek(descriptor(file), 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::int64_t>(at);
}

HostStatus hostClose(HostFile file) {
    // Linux releases the descriptor even when close is interrupted, so it is
    // never repeated; the lock goes with it.
    if (::close(descriptor(file)) < 0 && errno != EINTR) return statusOf(errno);
    return hostFaultOf(HostCall::Close);
}

bool hostIsDevice(HostFile file) {
    struct stat info;
    return ::fstat(descriptor(file), &info) == 0 && !S_ISREG(info.st_mode);
}

HostStatus hostOpenBeside(const std::string& path, std::string& newPath, std::string& target,
                          HostFile& file) {
    file = noHostFile;
    newPath.clear();
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    // A link is followed to the file it names: the link stays a link, and
    // the new file is made where the old one lies, on the same file system.
    struct stat old {};
    bool existed = false;
    if (char* real = ::realpath(path.c_str(), nullptr); real != nullptr) {
        target = real;
        std::free(real);
        existed = ::stat(target.c_str(), &old) == 0;
    } else if (errno == ENOENT) {
        if (!isDirectory(parentOf(path))) return HostStatus::NoPath;
        target = path;
    } else {
        return statusOf(errno);
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = target.substr(0, slash + 1);
    const std::string name = target.substr(slash + 1);
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < besideAttempts; ++attempt) {
        newPath = directory + besideName(name, static_cast<unsigned long>(::getpid()), random());
        // Made new or not at all: never through a link, never over a file
        // that is there, never blocking on a pipe of that name.
        fd = uninterrupted([&] {
            return ::open(
                newPath.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                existed ? (old.st_mode & 0777) : 0666);
        });
        if (fd < 0 && errno != EEXIST) {
            const int err = errno;
            newPath.clear();
            return statusOf(err);
        }
    }
    if (fd < 0) {
        newPath.clear();
        return HostStatus::DirectoryFull;
    }
    if (existed) {
        // The old file's owner and group first (a change of owner takes the
        // set-id bits off), then its mode whole, which the umask cut at the
        // creation. What the system does not let this user give, the new
        // file goes without: it is the user's own, with the mode made.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0 && made.st_gid != old.st_gid) {
            [[maybe_unused]] int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        [[maybe_unused]] int moded = ::fchmod(fd, old.st_mode & 07777);
    }
    file = fd;
    return HostStatus::Ok;
}

HostStatus hostSync(HostFile file) {
    if (HostStatus fault = hostFaultOf(HostCall::Sync); fault != HostStatus::Ok) return fault;
    int result = uninterrupted([&] { return ::fsync(descriptor(file)); });
    // A device has no disk behind it to put anything on.
    if (result < 0 && errno != EINVAL) return statusOf(errno);
    return HostStatus::Ok;
}

void hostSyncDirectory(const std::string& path) {
    if (hostFaultOf(HostCall::Sync) != HostStatus::Ok) return;
    // A directory that may be searched but not read cannot be opened to be
    // synced, and some file systems refuse it: the entry stands all the same.
    int dir = uninterrupted(
        [&] { return ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir < 0) return;
    uninterrupted([&] { return ::fsync(dir); });
    ::close(dir);
}

HostStatus hostReplace(const std::string& newPath, const std::string& target, HostFile&) {
    if (HostStatus fault = hostFaultOf(HostCall::Replace); fault != HostStatus::Ok) return fault;
    // The held file keeps its lock through the rename, so no second run can
    // start writing its own new file meanwhile.
    if (::rename(newPath.c_str(), target.c_str()) != 0) return statusOf(errno);
    // The rename itself reaches the disk with its directory.
    hostSyncDirectory(target);
    return HostStatus::Ok;
}

HostStatus hostRemove(const std::string& path) {
    if (HostStatus fault = hostFaultOf(HostCall::Remove); fault != HostStatus::Ok) return fault;
    return ::unlink(path.c_str()) == 0 ? HostStatus::Ok : statusOf(errno);
}

HostStatus hostIdentity(HostFile file, HostFileId& id) {
    struct stat info;
    if (::fstat(descriptor(file), &info) != 0) return statusOf(errno);
    id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return HostStatus::Ok;
}

HostStatus hostIdentity(const std::string& path, HostFileId& id) {
    if (HostStatus fault = hostFaultOf(HostCall::Lookup); fault != HostStatus::Ok) return fault;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return statusOf(errno);
    id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return HostStatus::Ok;
}

bool hostIsDirectory(const std::string& path) {
    return hostFaultOf(HostCall::Lookup) == HostStatus::Ok && isDirectory(path);
}

HostListing hostListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (HostStatus fault = hostFaultOf(HostCall::List); fault != HostStatus::Ok) {
        return fault == HostStatus::NotFound || fault == HostStatus::NoPath ? HostListing::Missing
                                                                            : HostListing::Refused;
    }
    DIR* stream = ::opendir(path.empty() ? "/" : path.c_str());
    if (stream == nullptr) {
        return errno == ENOENT || errno == ENOTDIR ? HostListing::Missing : HostListing::Refused;
    }
    while (dirent* entry = ::readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(stream);
    return HostListing::Listed;
}

char hostCurrentDrive() {
    return 'C';
}

HostStatus hostDriveDirectory(char drive, std::string& root, std::vector<std::string>& parts) {
    root.clear();
    parts.clear();
    if (drive != 'C') return HostStatus::NoDrive;
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return HostStatus::DeviceError;
        buffer.resize(buffer.size() * 2);
    }
    appendPathParts(buffer.c_str(), '/', parts);
    return HostStatus::Ok;
}

}  // namespace tt
