// The channel table and its sequential channels: every channel reads or
// writes its file through its own 512-byte buffer, one host read or write
// per buffer, and reads fields one byte at a time from that buffer.
#include "files/channels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>

#include "base/failure.h"
#include "base/step.h"
#include "files/dosnames.h"
#include "files/host.h"

namespace tt {

namespace {

enum class ChannelMode : std::uint8_t { Closed, Input, Output, Append };

// One open channel. The channel number is its place in the table.
struct FileChannel {
    ChannelMode mode = ChannelMode::Closed;
    HostFile file = noHostFile;
    std::string fileName;          // resolved host path
    HostFileId identity;           // for the already-open test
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

// --- host results and their failures -------------------------------------

// Refusal of a read, write or cut of an open file.
FailureCode transferFailure(HostStatus status) {
    switch (status) {
        case HostStatus::DiskFull:
            return FailureCode::DiskFull;
        case HostStatus::Locked:
            return FailureCode::PermissionDenied;
        case HostStatus::AccessDenied:
            return FailureCode::PathFileAccessError;
        case HostStatus::NotReady:
            return FailureCode::DiskNotReady;
        default:
            return FailureCode::DeviceIOError;
    }
}

// Refusal of an open; `otherwise` for whatever the mode counts as any other
// refusal.
FailureCode openFailure(HostStatus status, FailureCode otherwise) {
    switch (status) {
        case HostStatus::NotFound:
            return otherwise == FailureCode::FileNotFound ? FailureCode::FileNotFound
                                                          : FailureCode::PathNotFound;
        case HostStatus::NoPath:
            return FailureCode::PathNotFound;
        case HostStatus::NoHandles:
        case HostStatus::DirectoryFull:
        case HostStatus::DiskFull:  // on opening: the directory takes no more entries
            return FailureCode::TooManyFiles;
        case HostStatus::Locked:
            return FailureCode::PermissionDenied;
        case HostStatus::AccessDenied:
        case HostStatus::NotRegular:
            return FailureCode::PathFileAccessError;
        case HostStatus::NotReady:
            return FailureCode::DiskNotReady;
        case HostStatus::NoDrive:
            return FailureCode::DeviceUnavailable;
        case HostStatus::BadName:
            return FailureCode::BadFileName;
        case HostStatus::DeviceError:
            return FailureCode::DeviceIOError;
        case HostStatus::Ok:
            break;
    }
    return otherwise;
}

void dropChannel(FileChannel& ch) {
    if (ch.file != noHostFile) hostClose(ch.file);
    ch.mode = ChannelMode::Closed;
    ch.file = noHostFile;
    ch.fileName.clear();
    ch.fill = 0;
    ch.position = 0;
    ch.moreData = false;
    ch.truncatePending = false;
}

// --- writing ---------------------------------------------------------------

void cutPending(FileChannel& ch) {
    if (!ch.truncatePending) return;
    HostStatus status = hostTruncate(ch.file);
    if (status != HostStatus::Ok) raise(transferFailure(status));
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
    std::size_t written = 0;
    HostStatus status = hostWrite(ch.file, data, size, written);
    if (status == HostStatus::Ok && written == size) return;
    FailureCode code = status != HostStatus::Ok ? transferFailure(status) : FailureCode::DiskFull;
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
    // An input that never ends, or one endless field, must still let the
    // operator break in: the check between steps also comes once a block.
    stepHandlers.boundary();
    std::size_t got = 0;
    HostStatus status = hostRead(ch.file, ch.buffer, channelBufferSize, got);
    if (status != HostStatus::Ok) raise(transferFailure(status));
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

// A quoted field after its opening quote, into `text`.
void quotedField(FileChannel& ch, std::string& text) {
    int byte;
    while ((byte = nextByte(ch)) != endOfData && byte != '"') {
        if (byte != 0) text.push_back(static_cast<char>(byte));
    }
    if (byte == endOfData) return;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == '\r') {
        lineEnd(ch);
    } else if (byte != ',' && byte != endOfData) {
        giveBack(ch);
    }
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

// The trimming of a plain field: blanks at its end, blanks and tabs at its
// start; a field that then begins with a quote is the text up to the next
// quote.
void trimField(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    if (start == text.size()) {
        text.clear();
        return;
    }
    if (text[start] == '"') {
        std::size_t close = text.find('"', start + 1);
        if (close != std::string::npos) text.erase(close);
        text.erase(0, start + 1);
        return;
    }
    if (start > 0) text.erase(0, start);
}

// A plain field from its first byte on, into `text`; quotes and trimming
// applied there.
void plainField(FileChannel& ch, int byte, std::string& text) {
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

    trimField(text);
}

// A plain field that lies whole in the buffer and ends there with a comma or
// a CR, taken over in one piece. False, with nothing taken, for every other
// field: those are read byte by byte.
bool wholeFieldInBuffer(FileChannel& ch, std::string& text) {
    if (!ch.moreData) return false;
    const unsigned char* data = ch.buffer;
    std::size_t from = ch.position;
    while (from < ch.fill && data[from] == ' ') ++from;
    if (from == ch.fill || data[from] == '"') return false;
    const unsigned char* stop = ordinaryRunEnd(data + from, data + ch.fill);
    if (stop == data + ch.fill || (*stop != ',' && *stop != '\r')) return false;
    text.assign(reinterpret_cast<const char*>(data + from),
                static_cast<std::size_t>(stop - (data + from)));
    ch.position = static_cast<std::uint16_t>(stop - data + 1);
    if (*stop == '\r') lineEnd(ch);
    trimField(text);
    return true;
}

// --- opening ---------------------------------------------------------------

// The checks before any open: number, name, channel free, file not open
// elsewhere in a conflicting mode. Gives the host path.
std::string checkOpen(std::string_view name, int channel, ChannelMode mode) {
    if (!validNumber(channel)) raise(FailureCode::BadFileNameOrNumber);
    std::string path = hostPathOf(name);
    if (channelTable[channel].mode != ChannelMode::Closed) raise(FailureCode::FileAlreadyOpen);
    HostFileId id;
    if (hostIdentity(path, id) == HostStatus::Ok) {
        for (const FileChannel& other : channelTable) {
            if (other.mode == ChannelMode::Closed || other.identity.device != id.device ||
                other.identity.index != id.index) {
                continue;
            }
            if (mode != ChannelMode::Input || other.mode != ChannelMode::Input) {
                raise(FailureCode::FileAlreadyOpen);
            }
        }
    }
    return path;
}

// Opens the host file, or raises the mode's failure.
HostFile openHostFile(const std::string& path, HostOpen how, FailureCode otherwise) {
    HostFile file = noHostFile;
    HostStatus status = hostOpen(path, how, file);
    if (status != HostStatus::Ok) raise(openFailure(status, otherwise));
    return file;
}

void makeChannel(int channel, ChannelMode mode, HostFile file, std::string path) {
    HostFileId id;
    HostStatus status = hostIdentity(file, id);
    if (status != HostStatus::Ok) {
        hostClose(file);
        raise(transferFailure(status));
    }
    FileChannel& ch = channelTable[channel];
    ch.mode = mode;
    ch.file = file;
    ch.fileName = std::move(path);
    ch.identity = id;
    ch.fill = 0;
    ch.position = 0;
    ch.moreData = true;
    ch.truncatePending = mode == ChannelMode::Output;
}

// Where appended data goes: over the first 1Ah among the last 128 bytes,
// else at the end of the file.
HostStatus appendPosition(HostFile file, std::int64_t& position) {
    std::int64_t length = 0;
    HostStatus status = hostSize(file, length);
    position = 0;
    if (status != HostStatus::Ok || length <= 0) return status;  // empty, or a device
    std::int64_t start = length > 128 ? length - 128 : 0;
    unsigned char tail[128];
    std::size_t got = 0;
    status = hostReadAt(file, start, tail, static_cast<std::size_t>(length - start), got);
    if (status != HostStatus::Ok) return status;
    const void* eof = std::memchr(tail, eofByte, got);
    position = eof == nullptr ? length : start + (static_cast<const unsigned char*>(eof) - tail);
    return HostStatus::Ok;
}

}  // namespace

void openInput(std::string_view name, int channel) {
    std::string path = checkOpen(name, channel, ChannelMode::Input);
    HostFile file = openHostFile(path, HostOpen::Read, FailureCode::FileNotFound);
    makeChannel(channel, ChannelMode::Input, file, std::move(path));
}

void openOutput(std::string_view name, int channel) {
    std::string path = checkOpen(name, channel, ChannelMode::Output);
    HostFile file = openHostFile(path, HostOpen::Write, FailureCode::TooManyFiles);
    makeChannel(channel, ChannelMode::Output, file, std::move(path));
}

void openAppend(std::string_view name, int channel) {
    std::string path = checkOpen(name, channel, ChannelMode::Append);
    HostFile file = noHostFile;
    HostStatus status = hostOpen(path, HostOpen::ReadWrite, file);
    if (status == HostStatus::AccessDenied) {
        // Write-only access is no use: the old end could not be scanned.
        HostFile writeOnly = noHostFile;
        HostStatus second = hostOpen(path, HostOpen::Write, writeOnly);
        if (second == HostStatus::Ok) {
            hostClose(writeOnly);
        } else {
            status = second;
        }
    }
    if (status != HostStatus::Ok) raise(openFailure(status, FailureCode::PathFileAccessError));
    std::int64_t position = 0;
    status = appendPosition(file, position);
    if (status == HostStatus::Ok) status = hostSeek(file, position);
    if (status != HostStatus::Ok) {
        hostClose(file);
        raise(transferFailure(status));
    }
    makeChannel(channel, ChannelMode::Append, file, std::move(path));
}

void readField(int channel, std::string& field) {
    FileChannel& ch = readableChannel(channel, FailureCode::InputPastEnd);
    if (wholeFieldInBuffer(ch, field)) return;
    field.clear();
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) raise(FailureCode::InputPastEnd);
    if (byte == '"') {
        quotedField(ch, field);
    } else {
        plainField(ch, byte, field);
    }
}

std::string readField(int channel) {
    std::string field;
    readField(channel, field);
    return field;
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
        HostFile file = ch.file;
        ch.file = noHostFile;
        dropChannel(ch);
        HostStatus status = hostClose(file);
        if (status != HostStatus::Ok) raise(transferFailure(status));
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
