// The channel table and its sequential channels: every channel reads or
// writes its file through its own 512-byte buffer, one host read or write
// per buffer, and reads fields one byte at a time from that buffer.
#include "files/channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "control/failure.h"
#include "files/dosnames.h"

namespace tt {

namespace {

enum class ChannelMode : std::uint8_t { Closed, Input, Output, Append };

// One open channel. The channel number is its place in the table.
struct FileChannel {
    ChannelMode mode = ChannelMode::Closed;
    int file = -1;         // host file descriptor
    std::string fileName;  // resolved host path
    dev_t device = 0;      // host identity of the file, for the already-open test
    ino_t inode = 0;
    std::uint16_t fill = 0;        // bytes held in buffer, 0..512
    std::uint16_t position = 0;    // next byte to hand out (reading) or next free byte (writing)
    bool moreData = false;         // cleared for good at the end of the readable data
    bool truncatePending = false;  // output: the file is cut to length 0 at the first write-out
    unsigned char buffer[channelBufferSize];
};

constexpr int maxChannel = 255;
constexpr int endOfData = -1;
constexpr unsigned char eofByte = 0x1A;

FileChannel channelTable[maxChannel + 1];  // index 0 unused

bool validNumber(int channel) {
    return channel >= 1 && channel <= maxChannel;
}

// The open channel with that number, or BadFileNameOrNumber.
FileChannel& openChannel(int channel) {
    if (!validNumber(channel) || channelTable[channel].mode == ChannelMode::Closed) {
        raise(FailureCode::BadFileNameOrNumber);
    }
    return channelTable[channel];
}

// --- host calls and their failures ------------------------------------------

bool lockOrBusy(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EBUSY || err == ETXTBSY ||
           err == EDEADLK || err == ENOLCK;
}

bool accessRefused(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == EISDIR;
}

bool noSpace(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

// Refusal of a read, write or cut of an open file.
FailureCode transferFailure(int err) {
    if (noSpace(err)) return FailureCode::DiskFull;
    if (lockOrBusy(err)) return FailureCode::PermissionDenied;
    if (accessRefused(err)) return FailureCode::PathFileAccessError;
    return FailureCode::DeviceIOError;
}

// Refusal of an open, in the terms all three modes share; `otherwise` for
// whatever the mode counts as any other refusal.
FailureCode openFailure(int err, FailureCode otherwise) {
    if (err == ENOTDIR) return FailureCode::PathNotFound;
    if (err == EMFILE || err == ENFILE) return FailureCode::TooManyFiles;
    if (lockOrBusy(err)) return FailureCode::PermissionDenied;
    if (accessRefused(err)) return FailureCode::PathFileAccessError;
    if (noSpace(err)) return FailureCode::TooManyFiles;  // the directory takes no more entries
    if (err == EIO) return FailureCode::DeviceIOError;
    return otherwise;
}

int openHost(const std::string& path, int flags) {
    int file;
    do {
        file = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (file < 0 && errno == EINTR);
    return file;
}

// A missing file and a missing directory both come back as ENOENT; the
// parent directory tells them apart.
bool parentDirectoryExists(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string parent =
        slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
    struct stat info;
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

ssize_t readHost(int file, void* data, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(file, data, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

void closeHost(int file) {
    // Linux releases the descriptor even when close is interrupted, so it is
    // never repeated.
    ::close(file);
}

void dropChannel(FileChannel& ch) {
    if (ch.file >= 0) closeHost(ch.file);
    ch.mode = ChannelMode::Closed;
    ch.file = -1;
    ch.fileName.clear();
    ch.fill = 0;
    ch.position = 0;
    ch.moreData = false;
    ch.truncatePending = false;
}

// --- writing ---------------------------------------------------------------

void cutPending(FileChannel& ch) {
    if (!ch.truncatePending) return;
    int result;
    do {
        result = ::ftruncate(ch.file, 0);
    } while (result < 0 && errno == EINTR);
    // A device or pipe has no length to cut.
    if (result < 0 && errno != EINVAL) raise(transferFailure(errno));
    ch.truncatePending = false;
}

// Hands `size` bytes to the file. When the file system takes fewer, the
// channel is closed and the failure is DiskFull; on any other refusal the
// channel stays open with its buffer holding `keepFill` bytes, as before the
// step that failed.
void writeOut(FileChannel& ch, const unsigned char* data, std::size_t size,
              std::uint16_t keepFill) {
    try {
        cutPending(ch);
    } catch (const Failure&) {
        ch.fill = keepFill;
        throw;
    }
    ssize_t written;
    do {
        written = ::write(ch.file, data, size);
    } while (written < 0 && errno == EINTR);
    if (written >= 0 && static_cast<std::size_t>(written) == size) return;
    FailureCode code = written < 0 ? transferFailure(errno) : FailureCode::DiskFull;
    if (code == FailureCode::DiskFull) {
        dropChannel(ch);
    } else {
        ch.fill = keepFill;
    }
    raise(code);
}

void writeBytes(FileChannel& ch, const char* text, std::size_t size) {
    const auto* data = reinterpret_cast<const unsigned char*>(text);
    std::size_t room = channelBufferSize - ch.fill;
    if (size < room) {
        std::memcpy(ch.buffer + ch.fill, data, size);
        ch.fill = static_cast<std::uint16_t>(ch.fill + size);
        return;
    }
    std::uint16_t before = ch.fill;
    std::memcpy(ch.buffer + ch.fill, data, room);
    writeOut(ch, ch.buffer, channelBufferSize, before);
    ch.fill = 0;
    data += room;
    size -= room;
    if (size >= static_cast<std::size_t>(channelBufferSize)) {
        writeOut(ch, data, size, 0);
        return;
    }
    std::memcpy(ch.buffer, data, size);
    ch.fill = static_cast<std::uint16_t>(size);
}

FileChannel& writableChannel(int channel) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode == ChannelMode::Input) raise(FailureCode::BadFileMode);
    return ch;
}

// --- reading ---------------------------------------------------------------

// The buffer is used up: one read of the file. False at the end of the file.
[[gnu::noinline]] bool refill(FileChannel& ch) {
    ssize_t got = readHost(ch.file, ch.buffer, channelBufferSize);
    if (got < 0) raise(transferFailure(errno));
    if (got == 0) {
        ch.moreData = false;
        return false;
    }
    ch.fill = static_cast<std::uint16_t>(got);
    ch.position = 0;
    return true;
}

// The next readable byte, or endOfData. A 1Ah ends the data: it stays unread.
inline int nextByte(FileChannel& ch) {
    if (!ch.moreData) return endOfData;
    if (ch.position == ch.fill && !refill(ch)) return endOfData;
    unsigned char byte = ch.buffer[ch.position++];
    if (byte == eofByte) {
        --ch.position;
        ch.moreData = false;
        return endOfData;
    }
    return byte;
}

// Leaves the byte just taken for the next read.
inline void giveBack(FileChannel& ch) {
    --ch.position;
}

// The CR that ended a field is consumed; an LF right after it goes with it.
inline void lineEnd(FileChannel& ch) {
    int byte = nextByte(ch);
    if (byte != '\n' && byte != endOfData) giveBack(ch);
}

FileChannel& readableChannel(int channel, FailureCode wrongMode) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode != ChannelMode::Input) raise(wrongMode);
    return ch;
}

std::string quotedField(FileChannel& ch) {
    std::string text;
    text.reserve(64);
    int byte;
    while ((byte = nextByte(ch)) != endOfData && byte != '"') {
        if (byte != 0) text.push_back(static_cast<char>(byte));
    }
    if (byte == endOfData) return text;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == '\r') {
        lineEnd(ch);
    } else if (byte != ',' && byte != endOfData) {
        giveBack(ch);
    }
    return text;
}

// Bytes a plain field takes over as they are: all but the comma, CR, LF, NUL
// and the 1Ah end mark.
constexpr auto ordinaryBytes = [] {
    std::array<bool, 256> ordinary{};
    ordinary.fill(true);
    for (unsigned char special : {',', '\r', '\n', '\0', '\x1A'}) ordinary[special] = false;
    return ordinary;
}();

// The end of the run of ordinary bytes that starts at `from`. Sixteen bytes
// are tested at a time where the processor allows it: this is the inner loop
// of every log scan.
inline const unsigned char* ordinaryRunEnd(const unsigned char* from, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i eof = _mm_set1_epi8(0x1A);
    while (end - from >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, nul)),
                         _mm_cmpeq_epi8(bytes, eof)));
        int mask = _mm_movemask_epi8(special);
        if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
        from += 16;
    }
#endif
    while (from < end && ordinaryBytes[*from]) ++from;
    return from;
}

// A plain field from its first byte on; quotes and trimming applied.
std::string plainField(FileChannel& ch, int byte) {
    std::string text;
    text.reserve(64);
    bool afterDroppedLf = false;
    for (;; byte = nextByte(ch)) {
        if (byte == endOfData || byte == ',') break;
        if (byte == '\n') {
            afterDroppedLf = true;
            continue;
        }
        if (byte == '\r') {
            if (afterDroppedLf) {
                afterDroppedLf = false;
                continue;
            }
            lineEnd(ch);
            break;
        }
        afterDroppedLf = false;
        if (byte != 0) text.push_back(static_cast<char>(byte));

        // The ordinary bytes that follow in the buffer are taken over in one
        // piece; the next special byte goes through nextByte as usual.
        const unsigned char* run = ch.buffer + ch.position;
        const unsigned char* end = ch.buffer + ch.fill;
        const unsigned char* stop = ordinaryRunEnd(run, end);
        text.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(stop - run));
        ch.position = static_cast<std::uint16_t>(ch.position + (stop - run));
    }

    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    if (text[start] == '"') {
        std::size_t close = text.find('"', start + 1);
        std::size_t end = close == std::string::npos ? text.size() : close;
        return text.substr(start + 1, end - start - 1);
    }
    if (start > 0) text.erase(0, start);
    return text;
}

// --- opening ---------------------------------------------------------------

struct Target {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Opening steps 1 to 4: number, name, channel free, file not open elsewhere
// in a conflicting mode.
Target checkOpen(std::string_view name, int channel, ChannelMode mode) {
    if (!validNumber(channel)) raise(FailureCode::BadFileNameOrNumber);
    Target target;
    target.path = hostPathOf(name);
    if (channelTable[channel].mode != ChannelMode::Closed) raise(FailureCode::FileAlreadyOpen);
    struct stat info;
    if (::stat(target.path.c_str(), &info) == 0) {
        target.exists = true;
        target.device = info.st_dev;
        target.inode = info.st_ino;
        for (const FileChannel& other : channelTable) {
            if (other.mode == ChannelMode::Closed || other.device != info.st_dev ||
                other.inode != info.st_ino) {
                continue;
            }
            if (mode != ChannelMode::Input || other.mode != ChannelMode::Input) {
                raise(FailureCode::FileAlreadyOpen);
            }
        }
    }
    return target;
}

void makeChannel(int channel, ChannelMode mode, int file, std::string path) {
    struct stat info;
    if (::fstat(file, &info) != 0) {
        int err = errno;
        closeHost(file);
        raise(transferFailure(err));
    }
    FileChannel& ch = channelTable[channel];
    ch.mode = mode;
    ch.file = file;
    ch.fileName = std::move(path);
    ch.device = info.st_dev;
    ch.inode = info.st_ino;
    ch.fill = 0;
    ch.position = 0;
    ch.moreData = true;
    ch.truncatePending = mode == ChannelMode::Output;
}

// Where appended data goes: over the first 1Ah among the last 128 bytes,
// else at the end of the file.
off_t appendPosition(int file) {
    off_t length = ::lseek(file, 0, SEEK_END);
    if (length <= 0) return 0;  // empty, or a device without a length
    off_t start = length > 128 ? length - 128 : 0;
    unsigned char tail[128];
    std::size_t got = 0;
    std::size_t wanted = static_cast<std::size_t>(length - start);
    while (got < wanted) {
        ssize_t n;
        do {
            n = ::pread(file, tail + got, wanted - got, start + static_cast<off_t>(got));
        } while (n < 0 && errno == EINTR);
        if (n < 0) raise(transferFailure(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const void* eof = std::memchr(tail, eofByte, got);
    if (eof == nullptr) return length;
    return start + (static_cast<const unsigned char*>(eof) - tail);
}

}  // namespace

void openInput(std::string_view name, int channel) {
    Target target = checkOpen(name, channel, ChannelMode::Input);
    int file = openHost(target.path, O_RDONLY);
    if (file < 0) {
        int err = errno;
        if (err == ENOENT) {
            raise(parentDirectoryExists(target.path) ? FailureCode::FileNotFound
                                                     : FailureCode::PathNotFound);
        }
        raise(openFailure(err, FailureCode::FileNotFound));
    }
    struct stat info;
    if (::fstat(file, &info) == 0 && S_ISDIR(info.st_mode)) {
        closeHost(file);
        raise(FailureCode::PathFileAccessError);
    }
    makeChannel(channel, ChannelMode::Input, file, std::move(target.path));
}

void openOutput(std::string_view name, int channel) {
    Target target = checkOpen(name, channel, ChannelMode::Output);
    int file = openHost(target.path, O_WRONLY | O_CREAT);
    if (file < 0) {
        int err = errno;
        if (err == ENOENT) raise(FailureCode::PathNotFound);
        raise(openFailure(err, FailureCode::TooManyFiles));
    }
    makeChannel(channel, ChannelMode::Output, file, std::move(target.path));
}

void openAppend(std::string_view name, int channel) {
    Target target = checkOpen(name, channel, ChannelMode::Append);
    int file = openHost(target.path, O_RDWR | O_CREAT);
    if (file < 0) {
        int err = errno;
        if (err == ENOENT) raise(FailureCode::PathNotFound);
        if (err == EACCES || err == EPERM || err == EROFS) {
            // Write-only access is no use: the old data could not be scanned.
            int writeOnly = openHost(target.path, O_WRONLY);
            if (writeOnly >= 0) {
                closeHost(writeOnly);
                raise(FailureCode::PathFileAccessError);
            }
            err = errno;
        }
        raise(openFailure(err, FailureCode::PathFileAccessError));
    }
    off_t position;
    try {
        position = appendPosition(file);
    } catch (const Failure&) {
        closeHost(file);
        throw;
    }
    if (::lseek(file, position, SEEK_SET) < 0 && errno != ESPIPE) {
        int err = errno;
        closeHost(file);
        raise(transferFailure(err));
    }
    makeChannel(channel, ChannelMode::Append, file, std::move(target.path));
}

std::string readField(int channel) {
    FileChannel& ch = readableChannel(channel, FailureCode::InputPastEnd);
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) raise(FailureCode::InputPastEnd);
    if (byte == '"') return quotedField(ch);
    return plainField(ch, byte);
}

bool atEnd(int channel) {
    FileChannel& ch = readableChannel(channel, FailureCode::BadFileMode);
    if (!ch.moreData) return true;
    if (nextByte(ch) == endOfData) return true;
    giveBack(ch);
    return false;
}

bool atEndOfFields(int channel) {
    FileChannel& ch = readableChannel(channel, FailureCode::BadFileMode);
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) return true;
    giveBack(ch);
    return false;
}

void writeText(int channel, std::string_view text) {
    writeBytes(writableChannel(channel), text.data(), text.size());
}

void writeLine(int channel, std::string_view text) {
    FileChannel& ch = writableChannel(channel);
    if (ch.fill + text.size() + 2 < static_cast<std::size_t>(channelBufferSize)) {
        std::memcpy(ch.buffer + ch.fill, text.data(), text.size());
        ch.fill = static_cast<std::uint16_t>(ch.fill + text.size());
        ch.buffer[ch.fill++] = '\r';
        ch.buffer[ch.fill++] = '\n';
        return;
    }
    // One piece, so that a refused write-out leaves the buffer as before the line.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    writeBytes(ch, line.data(), line.size());
}

void closeChannel(int channel) {
    if (!validNumber(channel)) return;
    FileChannel& ch = channelTable[channel];
    if (ch.mode == ChannelMode::Closed) return;
    if (ch.mode != ChannelMode::Input) {
        // A refused write-out still closes the channel.
        try {
            cutPending(ch);
            if (ch.fill > 0) writeOut(ch, ch.buffer, ch.fill, ch.fill);
        } catch (const Failure&) {
            dropChannel(ch);
            throw;
        }
        // A file system that reports a lost write only at the close.
        int file = ch.file;
        ch.file = -1;
        dropChannel(ch);
        if (::close(file) < 0 && errno != EINTR) raise(transferFailure(errno));
        return;
    }
    dropChannel(ch);
}

void closeAll() {
    // Every channel is closed even when one of them fails; the first failure
    // is raised afterwards.
    bool failed = false;
    FailureCode first = FailureCode::DeviceIOError;
    for (int channel = 1; channel <= maxChannel; ++channel) {
        try {
            closeChannel(channel);
        } catch (const Failure& failure) {
            if (!failed) first = failure.code;
            failed = true;
        }
    }
    if (failed) raise(first);
}

bool channelOpen(int channel) {
    return validNumber(channel) && channelTable[channel].mode != ChannelMode::Closed;
}

int freeChannel() {
    for (int channel = 1; channel <= maxChannel; ++channel) {
        if (channelTable[channel].mode == ChannelMode::Closed) return channel;
    }
    raise(FailureCode::TooManyFiles);
}

}  // namespace tt
