// The host file system on Windows: drive letters are the real drives, each
// with the current directory Windows keeps for it, the files the program
// writes are locked through their share mode, and the system's error codes
// are turned into a HostStatus in one place. Names are code page 437 bytes
// in the program and UTF-16 for the system; the system's own table for code
// page 437 converts between them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/hostnames.h"

namespace tt {

namespace {

constexpr UINT namePage = 437;

// The one translation of the system's error codes.
HostStatus statusOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return HostStatus::NotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return HostStatus::NoPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return HostStatus::NoHandles;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_BUFFER_EXCEEDED:
        case ERROR_DRIVE_LOCKED:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return HostStatus::Locked;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_INVALID_ACCESS:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_DELETE_PENDING:
        case ERROR_CANT_ACCESS_FILE:
            return HostStatus::AccessDenied;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return HostStatus::DiskFull;
        case ERROR_CANNOT_MAKE:
            return HostStatus::DirectoryFull;
        case ERROR_NOT_READY:
        case ERROR_NO_MEDIA_IN_DRIVE:
            return HostStatus::NotReady;
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            return HostStatus::NoDrive;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_PARAMETER:
            return HostStatus::BadName;
        default:
            return HostStatus::DeviceError;
    }
}

HostStatus lastStatus() {
    return statusOf(GetLastError());
}

HANDLE handleOf(HostFile file) {
    return reinterpret_cast<HANDLE>(file);
}

// The system's form of a host path. A drive's root alone ("C:") means the
// root, not that drive's current directory, as the roots handed out by
// hostDriveDirectory are meant.
std::wstring widePath(const std::string& path) {
    std::string whole = path;
    if (whole.size() == 2 && whole[1] == ':') whole += '\\';
    std::wstring wide;
    if (!whole.empty()) {
        const int size = MultiByteToWideChar(namePage, 0, whole.data(),
                                             static_cast<int>(whole.size()), nullptr, 0);
        wide.resize(static_cast<std::size_t>(size));
        MultiByteToWideChar(namePage, 0, whole.data(), static_cast<int>(whole.size()), wide.data(),
                            size);
    }
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide;
}

// The code page 437 form of a name the system gave; false when a character
// of it has none (such a name cannot be typed in the program).
bool narrowName(const wchar_t* wide, int length, std::string& narrow) {
    narrow.clear();
    if (length == 0) return true;
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(namePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                         nullptr, &lost);
    if (size <= 0 || lost) return false;
    narrow.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(namePage, WC_NO_BEST_FIT_CHARS, wide, length, narrow.data(), size, nullptr,
                        &lost);
    return lost == FALSE;
}

bool onDisk(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_DISK;
}

// The position of the file, to be put back after a read or cut elsewhere.
bool currentPosition(HANDLE handle, LARGE_INTEGER& position) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(handle, zero, &position, FILE_CURRENT) != 0;
}

bool moveTo(HANDLE handle, std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != 0;
}

HostStatus identityOf(HANDLE handle, HostFileId& id) {
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        // A device has no file index: all handles of one kind of device are
        // taken as the same file, as the names of one device are on Linux.
        id = {~std::uint64_t{0}, type};
        return HostStatus::Ok;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0) return lastStatus();
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return HostStatus::Ok;
}

}  // namespace

HostStatus hostOpen(const std::string& path, HostOpen mode, HostFile& file) {
    file = noHostFile;
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    DWORD access = GENERIC_READ;
    // Reading lets others read and write; a written file may be read by
    // others but neither written nor opened for writing while it is open.
    // Only readers that let others write meanwhile get in: one that asks
    // that nobody writes is refused whatever share mode the writer gives.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case HostOpen::Read:
            break;
        case HostOpen::Write:
            access = GENERIC_WRITE;
            share = FILE_SHARE_READ;
            disposition = OPEN_ALWAYS;
            break;
        case HostOpen::ReadWrite:
            access = GENERIC_READ | GENERIC_WRITE;
            share = FILE_SHARE_READ;
            disposition = OPEN_ALWAYS;
            break;
        case HostOpen::Update:
            access = GENERIC_WRITE;
            share = FILE_SHARE_READ;
            break;
    }
    const std::wstring wide = widePath(path);
    HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastStatus();
    const DWORD type = GetFileType(handle);
    HostStatus refusal = HostStatus::Ok;
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        refusal = lastStatus();
    } else if (mode == HostOpen::Read && type != FILE_TYPE_DISK) {
        // Pipes and devices may never end or never answer.
        refusal = HostStatus::NotRegular;
    } else if (mode != HostOpen::Read && type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        refusal = HostStatus::NotRegular;
    }
    if (refusal != HostStatus::Ok) {
        CloseHandle(handle);
        return refusal;
    }
    file = reinterpret_cast<HostFile>(handle);
    return HostStatus::Ok;
}

bool hostStandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

HostStatus hostStandardInput(HostFile& file) {
    file = noHostFile;
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    if (hostStandardInputIsTerminal()) return HostStatus::NotRegular;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // A program started without a standard input has none to read.
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return HostStatus::NotFound;
    HANDLE copy = nullptr;
    const HANDLE self = GetCurrentProcess();
    if (DuplicateHandle(self, input, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
        return lastStatus();
    }
    file = reinterpret_cast<HostFile>(copy);
    return HostStatus::Ok;
}

HostStatus hostRead(HostFile file, void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Read); fault != HostStatus::Ok) return fault;
    DWORD n = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const BOOL done = ReadFile(handleOf(file), data, wanted, &n, nullptr);
    got = n;
    if (done != 0) return HostStatus::Ok;
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return HostStatus::Ok;
    return statusOf(error);
}

HostStatus hostReadAt(HostFile file, std::int64_t offset, void* data, std::size_t size,
                      std::size_t& got) {
    got = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Read); fault != HostStatus::Ok) return fault;
    HANDLE handle = handleOf(file);
    LARGE_INTEGER before;
    if (!currentPosition(handle, before)) return lastStatus();
    if (!moveTo(handle, offset)) return lastStatus();
    HostStatus status = HostStatus::Ok;
    while (got < size) {
        std::size_t n = 0;
        status = hostRead(file, static_cast<char*>(data) + got, size - got, n);
        if (status != HostStatus::Ok || n == 0) break;
        got += n;
    }
    if (!moveTo(handle, before.QuadPart) && status == HostStatus::Ok) status = lastStatus();
    return status;
}

HostStatus hostWrite(HostFile file, const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    std::size_t taken = size;
    if (HostStatus fault = hostFaultOf(HostCall::Write, taken); fault != HostStatus::Ok) {
        return fault;
    }
    if (taken < size) size = taken;
    DWORD n = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const BOOL done = WriteFile(handleOf(file), data, wanted, &n, nullptr);
    written = n;
    return done != 0 ? HostStatus::Ok : lastStatus();
}

HostStatus hostTruncate(HostFile file, std::int64_t length) {
    if (HostStatus fault = hostFaultOf(HostCall::Truncate); fault != HostStatus::Ok) return fault;
    HANDLE handle = handleOf(file);
    // A device has no length to cut.
    if (!onDisk(handle)) return HostStatus::Ok;
    LARGE_INTEGER before;
    if (!currentPosition(handle, before)) return lastStatus();
    if (!moveTo(handle, length) || SetEndOfFile(handle) == 0) {
        const HostStatus status = lastStatus();
        moveTo(handle, before.QuadPart);
        return status;
    }
    return moveTo(handle, before.QuadPart) ? HostStatus::Ok : lastStatus();
}

HostStatus hostSize(HostFile file, std::int64_t& size) {
    size = 0;
    if (HostStatus fault = hostFaultOf(HostCall::Size); fault != HostStatus::Ok) return fault;
    HANDLE handle = handleOf(file);
    if (!onDisk(handle)) return HostStatus::Ok;
    LARGE_INTEGER length;
    if (GetFileSizeEx(handle, &length) == 0) return lastStatus();
    size = length.QuadPart;
    return HostStatus::Ok;
}

HostStatus hostSeek(HostFile file, std::int64_t offset) {
    if (HostStatus fault = hostFaultOf(HostCall::Seek); fault != HostStatus::Ok) return fault;
    HANDLE handle = handleOf(file);
    if (!onDisk(handle)) return HostStatus::Ok;
    return moveTo(handle, offset) ? HostStatus::Ok : lastStatus();
}

std::int64_t hostPosition(HostFile file) {
    HANDLE handle = handleOf(file);
    LARGE_INTEGER at{};
    if (!onDisk(handle) || !currentPosition(handle, at)) return 0;
    return at.QuadPart;
}

HostStatus hostClose(HostFile file) {
    if (CloseHandle(handleOf(file)) == 0) return lastStatus();
    return hostFaultOf(HostCall::Close);
}

bool hostIsDevice(HostFile file) {
    return !onDisk(handleOf(file));
}

HostStatus hostOpenBeside(const std::string& path, std::string& newPath, std::string& target,
                          HostFile& file) {
    file = noHostFile;
    newPath.clear();
    if (HostStatus fault = hostFaultOf(HostCall::Open); fault != HostStatus::Ok) return fault;
    target = path;
    const std::size_t slash = path.find_last_of("\\/");
    const std::string directory =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < besideAttempts; ++attempt) {
        newPath = directory + besideName(name, GetCurrentProcessId(), random());
        const std::wstring wide = widePath(newPath);
        // Made new or not at all: never over a file or a link of that name.
        // Nobody else may touch it while it is written. The old file's
        // attributes and security go over to it when it takes its place.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            newPath.clear();
            return statusOf(error);
        }
        if (!onDisk(handle)) {
            CloseHandle(handle);
            newPath.clear();
            return HostStatus::NotRegular;
        }
        file = reinterpret_cast<HostFile>(handle);
        return HostStatus::Ok;
    }
    newPath.clear();
    return HostStatus::DirectoryFull;
}

HostStatus hostSync(HostFile file) {
    if (HostStatus fault = hostFaultOf(HostCall::Sync); fault != HostStatus::Ok) return fault;
    // A device (the console, NUL) has no disk behind it.
    if (!onDisk(handleOf(file))) return HostStatus::Ok;
    return FlushFileBuffers(handleOf(file)) != 0 ? HostStatus::Ok : lastStatus();
}

void hostSyncDirectory(const std::string&) {
    // The file systems of Windows keep a new directory entry in their own
    // journal; a directory cannot be flushed by a program without backup
    // rights.
    hostFaultOf(HostCall::Sync);
}

HostStatus hostReplace(const std::string& newPath, const std::string& target, HostFile& held) {
    if (HostStatus fault = hostFaultOf(HostCall::Replace); fault != HostStatus::Ok) return fault;
    // A file that is open without leave to delete it cannot be replaced:
    // the program's own hold on it goes first.
    if (held != noHostFile) {
        CloseHandle(handleOf(held));
        held = noHostFile;
    }
    const std::wstring from = widePath(newPath);
    const std::wstring to = widePath(target);
    // The old file's attributes and security go over to the new content.
    if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr) != 0) {
        return HostStatus::Ok;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return statusOf(error);
    // The old file is gone: the new one moves into its place.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
        0) {
        return HostStatus::Ok;
    }
    return lastStatus();
}

HostStatus hostRemove(const std::string& path) {
    if (HostStatus fault = hostFaultOf(HostCall::Remove); fault != HostStatus::Ok) return fault;
    const std::wstring wide = widePath(path);
    return DeleteFileW(wide.c_str()) != 0 ? HostStatus::Ok : lastStatus();
}

HostStatus hostIdentity(HostFile file, HostFileId& id) {
    return identityOf(handleOf(file), id);
}

HostStatus hostIdentity(const std::string& path, HostFileId& id) {
    if (HostStatus fault = hostFaultOf(HostCall::Lookup); fault != HostStatus::Ok) return fault;
    const std::wstring wide = widePath(path);
    // No access asked for, every sharing allowed, and directories too: only
    // the identity is read, whoever holds the file.
    HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastStatus();
    const HostStatus status = identityOf(handle, id);
    CloseHandle(handle);
    return status;
}

namespace {

bool isDirectory(const std::string& path) {
    const std::wstring wide = widePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool hostIsDirectory(const std::string& path) {
    return hostFaultOf(HostCall::Lookup) == HostStatus::Ok && isDirectory(path);
}

// An entry is found under its exact name by asking the system for that one
// name and checking the spelling it answers with, since Windows finds a
// file under any case of its name and under its short name.
bool hostHasEntry(const std::string& path) {
    if (hostFaultOf(HostCall::Lookup) != HostStatus::Ok) return false;
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(widePath(path).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return widePath(std::string(name)) == found.cFileName;
}

HostListing hostListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (HostStatus fault = hostFaultOf(HostCall::List); fault != HostStatus::Ok) {
        return fault == HostStatus::NotFound || fault == HostStatus::NoPath ? HostListing::Missing
                                                                            : HostListing::Refused;
    }
    std::wstring pattern = widePath(path);
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has not even "." in it.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return HostListing::Listed;
        return isDirectory(path) ? HostListing::Refused : HostListing::Missing;
    }
    std::string name;
    do {
        const std::wstring_view entry(found.cFileName);
        if (entry == L"." || entry == L"..") continue;
        if (narrowName(entry.data(), static_cast<int>(entry.size()), name)) names.push_back(name);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return HostListing::Listed;
}

namespace {

// The current drive of a current directory on a network share
// (\\server\share\dir): it has no letter, and only hostDriveDirectory
// knows it. Any letter typed in a name is still that letter's drive.
constexpr char shareDrive = '\\';

// A path the system hands out through a call that says how much room it
// needs when the room given is too small: asked for the size first, so that
// a result longer than any guess still fits (a short name may be longer than
// the long one it stands for). Empty when the call fails.
template <typename Call>
std::wstring askedWithRoom(Call call) {
    std::wstring text;
    DWORD room = call(nullptr, 0);
    // The answer may grow between the two calls (another thread changes the
    // current directory): asked again with the new size.
    for (int tries = 0; tries < 4 && room != 0; ++tries) {
        text.assign(room, L'\0');
        const DWORD length = call(text.data(), room);
        if (length == 0) break;
        if (length < room) {
            text.resize(length);
            return text;
        }
        room = length;
    }
    return {};
}

std::wstring currentDirectory() {
    return askedWithRoom(
        [](wchar_t* buffer, DWORD room) { return GetCurrentDirectoryW(room, buffer); });
}

// "\\server\share" of a network path, or the whole path when it has no
// directory below its share; empty for any other path.
std::size_t shareRootLength(const std::wstring& path) {
    if (path.size() < 5 || path[0] != L'\\' || path[1] != L'\\') return 0;
    // Device and verbatim paths ("\\.\", "\\?\") name no share.
    if ((path[2] == L'.' || path[2] == L'?') && path[3] == L'\\') return 0;
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2 || server + 1 >= path.size()) return 0;
    const std::size_t share = path.find(L'\\', server + 1);
    if (share == server + 1) return 0;
    return share == std::wstring::npos ? path.size() : share;
}

// The host prefix and the directories below it of a full path the system
// gave ("C:\WC30\WM", "\\server\share\dir"), in code page 437: a directory
// whose name has no code page 437 form is reached by its short name, where
// the disk keeps one.
HostStatus splitDirectory(const std::wstring& full, std::size_t rootLength, std::string& root,
                          std::vector<std::string>& parts) {
    std::string narrow;
    if (!narrowName(full.data(), static_cast<int>(full.size()), narrow)) {
        const std::wstring shortName = askedWithRoom([&](wchar_t* buffer, DWORD room) {
            return GetShortPathNameW(full.c_str(), buffer, room);
        });
        // The short name keeps the drive or the share as it was.
        if (shortName.size() < rootLength ||
            shortName.compare(0, rootLength, full, 0, rootLength) != 0 ||
            !narrowName(shortName.data(), static_cast<int>(shortName.size()), narrow)) {
            return HostStatus::DeviceError;
        }
    }
    root = narrow.substr(0, rootLength);
    appendPathParts(std::string_view(narrow).substr(rootLength), '\\', parts);
    return HostStatus::Ok;
}

}  // namespace

char hostCurrentDrive() {
    const std::wstring directory = currentDirectory();
    if (directory.size() >= 2 && directory[1] == L':') {
        const wchar_t letter = directory[0];
        if (letter >= L'a' && letter <= L'z') return static_cast<char>(letter - L'a' + 'A');
        if (letter >= L'A' && letter <= L'Z') return static_cast<char>(letter);
    }
    if (shareRootLength(directory) != 0) return shareDrive;
    // A current directory that cannot be read: drive C stands in.
    return 'C';
}

HostStatus hostDriveDirectory(char drive, std::string& root, std::vector<std::string>& parts) {
    root.clear();
    parts.clear();
    if (drive == shareDrive) {
        // The share's own directory: names without a drive are taken from it.
        const std::wstring full = currentDirectory();
        const std::size_t rootLength = shareRootLength(full);
        if (rootLength == 0) return HostStatus::DeviceError;
        return splitDirectory(full, rootLength, root, parts);
    }
    if (drive < 'A' || drive > 'Z') return HostStatus::NoDrive;
    if ((GetLogicalDrives() & (DWORD{1} << (drive - 'A'))) == 0) return HostStatus::NoDrive;
    const wchar_t rootPath[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
    if (GetDriveTypeW(rootPath) == DRIVE_NO_ROOT_DIR) return HostStatus::NoDrive;

    // "X:" alone is that drive's current directory, as Windows keeps it for
    // each drive.
    const wchar_t drivePath[] = {static_cast<wchar_t>(drive), L':', L'\0'};
    const std::wstring full = askedWithRoom([&](wchar_t* buffer, DWORD room) {
        return GetFullPathNameW(drivePath, room, buffer, nullptr);
    });
    if (full.size() < 2 || full[1] != L':') return HostStatus::DeviceError;
    const HostStatus status = splitDirectory(full, 2, root, parts);
    // The letter as the program names it, whatever case the system keeps.
    if (status == HostStatus::Ok) root = std::string{drive, ':'};
    return status;
}

}  // namespace tt
