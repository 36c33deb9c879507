// The channel table and its sequential channels: every channel reads or
// writes its file through its own 512-byte buffer, one host read or write
// per buffer. A field is read from that buffer a run of ordinary bytes at a
// time, and stays there, a view, unless it comes in pieces or crosses the
// end of the buffer; then only as much of it is gathered as the reader keeps.
//
// A writing channel keeps the file sound whatever the disk does. Each
// write call either happens whole or leaves the channel as before it, so a
// step that runs again writes nothing twice and skips nothing. The bytes of
// a whole (beginWhole .. endWhole; outside one, each call) reach the file
// all together or are taken back: the file is cut to where the whole began,
// and the old bytes that appending wrote over are put back. An output
// channel on a plain file writes a new file beside the old one, which takes
// the old one's place only once it is whole on the disk.
#include "files/channels.h"

// Bytes are compared sixteen at a time where the processor has SSE2, unless
// the build asks for the one-at-a-time path alone (TOSSTIME_SIMD off).
#if defined(__SSE2__) && !defined(TOSSTIME_NO_BYTE_BLOCKS)
#define TOSSTIME_BYTE_BLOCKS 1
#include <emmintrin.h>
#else
#define TOSSTIME_BYTE_BLOCKS 0
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "console/console.h"
#include "console/steps.h"
#include "files/dosnames.h"
#include "files/host.h"

namespace tt {

namespace {

enum class ChannelMode : std::uint8_t { Closed, Input, Output, Append };

// One open channel. The channel number is its place in the table.
struct FileChannel {
    ChannelMode mode = ChannelMode::Closed;
    HostFile file = noHostFile;
    std::string fileName;        // resolved host path
    HostFileId identity;         // for the already-open test
    std::uint16_t fill = 0;      // bytes held in buffer, 0..512
    std::uint16_t position = 0;  // next byte to hand out (reading) or next free byte (writing)
    bool moreData = false;       // cleared for good at the end of the readable data
    bool fileEndRead = false;    // a read found the end of the file (not an end mark)
    bool sawCarriageReturn = false;  // a CR came in a block read so far
    bool sawLineFeed = false;        // an LF came in a block read so far
    std::string gathered;        // a field that came in pieces, as far as it is kept
    unsigned char buffer[channelBufferSize];

    // Reading. A step that reads the file across the end of the buffer
    // keeps where it began, as the write side keeps where a write call
    // began: when a read of the file fails, the step runs again from there,
    // the block it began in read anew.
    std::int64_t blockAt = 0;        // where buffer[0] came from in the file
    std::int64_t stepBlockAt = 0;    // the block the step in progress began in
    std::uint16_t stepPosition = 0;  // and its position there
    bool readAgain = false;          // a read failed: the next step starts at the step's start

    // Writing. Positions are offsets in the file.
    std::int64_t bufferAt = 0;            // where buffer[0] goes
    bool positionKnown = true;            // the host's write position is bufferAt
    std::int64_t changedTo = 0;           // from here on the file holds what it held at opening
    std::int64_t wholeAt = -1;            // where the unfinished whole began; -1 outside one
    std::int64_t lastWholeInFile = 0;     // end of the last whole lying entirely in the file
    std::vector<std::int64_t> wholeEnds;  // ends of wholes not yet entirely in the file
    bool lost = false;                    // the file was closed with an error: its fate is unknown
    FailureCode lostCode = FailureCode::DeviceIOError;

    // Appending: what the file held at opening, from where appending began.
    std::int64_t appendAt = 0;
    std::int64_t oldLength = 0;
    std::string oldTail;         // the old bytes from appendAt to oldLength (at most 128)
    bool oldEndsInLine = false;  // the old data before appendAt end inside a line
    bool madeByOpen = false;     // the file was created by the open: its directory is synced

    // Output to a plain file: the new file, and the old one held meanwhile.
    bool replacing = false;
    HostFile held = noHostFile;  // the file to be replaced, held against other writers
    std::string newPath;         // the new file beside it
    std::string targetPath;      // the file a link at the name leads to
    bool inPlace = false;        // the directory takes no new file: the file written in place
    bool newClosed = false;      // the new file is whole on the disk and closed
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

// The table entry made a closed channel again; its files are the caller's.
void forgetChannel(FileChannel& ch) {
    ch.mode = ChannelMode::Closed;
    ch.file = noHostFile;
    ch.held = noHostFile;
    ch.fileName.clear();
    ch.fill = 0;
    ch.position = 0;
    ch.moreData = false;
    ch.fileEndRead = false;
    ch.sawCarriageReturn = false;
    ch.sawLineFeed = false;
    std::string().swap(ch.gathered);
    ch.blockAt = 0;
    ch.stepBlockAt = 0;
    ch.stepPosition = 0;
    ch.readAgain = false;
    ch.bufferAt = 0;
    ch.positionKnown = true;
    ch.changedTo = 0;
    ch.wholeAt = -1;
    ch.lastWholeInFile = 0;
    ch.wholeEnds.clear();
    ch.lost = false;
    ch.appendAt = 0;
    ch.oldLength = 0;
    ch.oldTail.clear();
    ch.oldEndsInLine = false;
    ch.madeByOpen = false;
    ch.replacing = false;
    ch.newPath.clear();
    ch.targetPath.clear();
    ch.inPlace = false;
    ch.newClosed = false;
}

// A new file that is not to take the old one's place: it goes, and the old
// one is let go. Nothing is raised.
void dropNewFile(FileChannel& ch) {
    if (ch.file != noHostFile) hostClose(ch.file);
    ch.file = noHostFile;
    if (!ch.newPath.empty()) hostRemove(ch.newPath);
    if (ch.held != noHostFile) hostClose(ch.held);
    ch.held = noHostFile;
}

// --- writing ---------------------------------------------------------------

std::int64_t streamEnd(const FileChannel& ch) {
    return ch.bufferAt + ch.fill;
}

// The ends of wholes that now lie entirely in the file.
void settleWholes(FileChannel& ch) {
    auto inFile = std::upper_bound(ch.wholeEnds.begin(), ch.wholeEnds.end(), ch.bufferAt);
    if (inFile == ch.wholeEnds.begin()) return;
    ch.lastWholeInFile = *(inFile - 1);
    ch.wholeEnds.erase(ch.wholeEnds.begin(), inFile);
}

// A whole ends where the written bytes end now.
void endWholeHere(FileChannel& ch) {
    std::int64_t at = streamEnd(ch);
    std::int64_t last = ch.wholeEnds.empty() ? ch.lastWholeInFile : ch.wholeEnds.back();
    if (at == last) return;
    if (at <= ch.bufferAt) {
        ch.lastWholeInFile = at;
    } else {
        ch.wholeEnds.push_back(at);
    }
}

// The end of the last whole that lies entirely in the first `valid` bytes
// of the file.
std::int64_t lastWholeWithin(const FileChannel& ch, std::int64_t valid) {
    auto within = std::upper_bound(ch.wholeEnds.begin(), ch.wholeEnds.end(), valid);
    return within == ch.wholeEnds.begin() ? ch.lastWholeInFile : *(within - 1);
}

// Makes the file hold the written bytes up to `at` and from there what it
// held at opening: whatever lies beyond `at` is cut off, and old bytes that
// were written over are put back.
HostStatus restoreFrom(FileChannel& ch, std::int64_t at) {
    if (ch.changedTo <= at) return HostStatus::Ok;
    ch.positionKnown = false;
    if (at < ch.oldLength) {
        HostStatus status = hostSeek(ch.file, at);
        if (status != HostStatus::Ok) return status;
        std::int64_t to = std::min(ch.changedTo, ch.oldLength);
        auto size = static_cast<std::size_t>(to - at);
        std::size_t written = 0;
        status = hostWrite(ch.file, ch.oldTail.data() + (at - ch.appendAt), size, written);
        if (status == HostStatus::Ok && written < size) status = HostStatus::DiskFull;
        if (status != HostStatus::Ok) return status;
    }
    if (ch.changedTo > ch.oldLength) {
        HostStatus status = hostTruncate(ch.file, std::max(at, ch.oldLength));
        if (status != HostStatus::Ok) return status;
    }
    ch.changedTo = at;
    return HostStatus::Ok;
}

// Tries of a cut-back, and the pause between two, in microseconds: about
// as long as the error trap gives a failure that can go away.
constexpr int cutBackTries = 5;
constexpr int cutBackPause = 200'000;

// Set for good once a file could not be cut back to its whole records.
bool partLeft = false;

// The file cut back to `at` (the old bytes put back), tried again while it
// fails: a full disk is often also a disk that refuses for a moment. When
// it never succeeds, the file may end in part of a whole.
void cutBack(FileChannel& ch, std::int64_t at) {
    for (int tries = 1;; ++tries) {
        if (restoreFrom(ch, at) == HostStatus::Ok) return;
        if (tries == cutBackTries) break;
        backend.sleep(cutBackPause);
    }
    partLeft = true;
}

// The file cannot take what it must: it is left with its whole records
// only and the channel closed, without a failure of its own.
void giveUpChannel(FileChannel& ch, std::int64_t valid) {
    if (ch.replacing) {
        dropNewFile(ch);
    } else if (ch.file != noHostFile) {
        // A file written in place is one whole: the old one comes back.
        cutBack(ch, ch.inPlace ? 0 : lastWholeWithin(ch, valid));
        hostClose(ch.file);
    }
    forgetChannel(ch);
}

// Hands `size` bytes to the file at bufferAt, which then moves on past
// them. When the file system takes fewer, the disk is full: the file keeps
// the wholes that lie entirely in it, the channel is closed and the failure
// is DiskFull. On any other refusal the channel stays open and nothing has
// moved; what the host may have taken is written over by the next try.
void writeOut(FileChannel& ch, const unsigned char* data, std::size_t size) {
    HostStatus status = HostStatus::Ok;
    if (!ch.positionKnown) {
        status = hostSeek(ch.file, ch.bufferAt);
        if (status != HostStatus::Ok) raise(transferFailure(status));
        ch.positionKnown = true;
    }
    std::size_t written = 0;
    status = hostWrite(ch.file, data, size, written);
    std::int64_t reached = ch.bufferAt + static_cast<std::int64_t>(size);
    ch.changedTo = std::max(ch.changedTo, reached);
    if (status == HostStatus::Ok && written == size) {
        ch.bufferAt = reached;
        settleWholes(ch);
        return;
    }
    ch.positionKnown = false;
    if (status == HostStatus::Ok || status == HostStatus::DiskFull) {
        std::int64_t valid =
            ch.bufferAt + (status == HostStatus::Ok ? static_cast<std::int64_t>(written) : 0);
        giveUpChannel(ch, valid);
        raise(FailureCode::DiskFull);
    }
    raise(transferFailure(status));
}

void appendBytes(FileChannel& ch, std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    if (size == 0) return;  // an empty view may have no data at all
    std::size_t room = channelBufferSize - ch.fill;
    if (size < room) {
        std::memcpy(ch.buffer + ch.fill, data, size);
        ch.fill = static_cast<std::uint16_t>(ch.fill + size);
        return;
    }
    std::memcpy(ch.buffer + ch.fill, data, room);
    ch.fill = channelBufferSize;
    writeOut(ch, ch.buffer, channelBufferSize);
    ch.fill = 0;
    data += room;
    size -= room;
    if (size >= static_cast<std::size_t>(channelBufferSize)) {
        writeOut(ch, data, size);
        return;
    }
    std::memcpy(ch.buffer, data, size);
    ch.fill = static_cast<std::uint16_t>(size);
}

// One write call: its pieces go to the channel whole, or, on a refusal
// that leaves the channel open, the channel is as before the call, so that
// the step runs again from the same point.
void writePieces(FileChannel& ch, std::string_view text, std::string_view end) {
    const std::int64_t callAt = streamEnd(ch);
    const std::int64_t bufferAt = ch.bufferAt;
    const std::uint16_t fill = ch.fill;
    // Old data that ends inside a line (a crash mid-write, a file edited by
    // hand) gets its line ended first, as part of what is written now.
    const bool endOldLine =
        ch.oldEndsInLine && callAt == ch.appendAt && (!text.empty() || !end.empty());
    try {
        if (endOldLine) appendBytes(ch, "\r\n");
        appendBytes(ch, text);
        appendBytes(ch, end);
    } catch (const Failure&) {
        if (ch.mode != ChannelMode::Closed) {
            if (ch.bufferAt == bufferAt) {
                // Nothing went out: the buffer still holds its old bytes.
                ch.fill = fill;
            } else {
                // The old bytes went out with the first of this call's.
                ch.bufferAt = callAt;
                ch.fill = 0;
            }
            ch.positionKnown = false;
        }
        throw;
    }
    if (ch.wholeAt < 0) endWholeHere(ch);
}

// An unfinished whole is taken back: out of the buffer, and where part of
// it already went to the file, the next write-out starts where it began.
// Its bytes in the file are written over or cut off before the close.
void dropWhole(FileChannel& ch) {
    if (ch.wholeAt < 0) return;
    if (ch.wholeAt >= ch.bufferAt) {
        ch.fill = static_cast<std::uint16_t>(ch.wholeAt - ch.bufferAt);
    } else {
        ch.bufferAt = ch.wholeAt;
        ch.fill = 0;
        ch.positionKnown = false;
        ch.wholeEnds.clear();
    }
    ch.wholeAt = -1;
}

// The file closed, with its status. A close that fails leaves the channel
// in the table, its file's fate unknown, so that every later close tells of
// it until the channel is discarded; a full disk closes it as ever.
void closeHostFile(FileChannel& ch) {
    HostStatus status = hostClose(ch.file);
    ch.file = noHostFile;
    if (status == HostStatus::Ok) return;
    if (status == HostStatus::DiskFull) {
        forgetChannel(ch);
        raise(FailureCode::DiskFull);
    }
    ch.lost = true;
    ch.lostCode = transferFailure(status);
    raise(ch.lostCode);
}

// A file written in place ends where the new bytes end. Everything from
// the start on has then changed: should the save be given up after all,
// the old bytes all go back.
HostStatus cutInPlace(FileChannel& ch) {
    HostStatus status = hostTruncate(ch.file, ch.bufferAt);
    if (status == HostStatus::Ok) ch.changedTo = std::max(ch.changedTo, ch.oldLength);
    return status;
}

// Closing an output channel on a plain file: the new file is written out,
// put on the disk and closed, and then takes the old one's place. A step
// that fails is where a retry of the close starts again.
void finishReplacing(FileChannel& ch) {
    if (!ch.newClosed) {
        if (ch.fill > 0) {
            writeOut(ch, ch.buffer, ch.fill);
            ch.fill = 0;
        }
        HostStatus status = restoreFrom(ch, ch.bufferAt);
        if (status == HostStatus::Ok) status = hostSync(ch.file);
        if (status == HostStatus::DiskFull) {
            giveUpChannel(ch, 0);
            raise(FailureCode::DiskFull);
        }
        if (status != HostStatus::Ok) raise(transferFailure(status));
        status = hostClose(ch.file);
        ch.file = noHostFile;
        if (status != HostStatus::Ok) {
            // Closed with an error, the new file cannot be trusted.
            dropNewFile(ch);
            if (status == HostStatus::DiskFull) {
                forgetChannel(ch);
                raise(FailureCode::DiskFull);
            }
            ch.lost = true;
            ch.lostCode = transferFailure(status);
            raise(ch.lostCode);
        }
        ch.newClosed = true;
    }
    HostStatus status = hostReplace(ch.newPath, ch.targetPath, ch.held);
    if (status == HostStatus::DiskFull) {
        giveUpChannel(ch, 0);
        raise(FailureCode::DiskFull);
    }
    if (status != HostStatus::Ok) raise(transferFailure(status));
    // Only a lock: nothing was written through it.
    if (ch.held != noHostFile) hostClose(ch.held);
    forgetChannel(ch);
}

FileChannel& writableChannel(int channel) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode == ChannelMode::Input) raise(FailureCode::BadFileMode);
    if (ch.lost || ch.newClosed) raise(ch.lost ? ch.lostCode : FailureCode::BadFileMode);
    return ch;
}

// --- reading ---------------------------------------------------------------

// The buffer is used up: one read of the file. False at the end of the file.
// A read that fails leaves the step to begin again where it began.
[[gnu::noinline]] bool refill(FileChannel& ch) {
    // An input that never ends, or one endless field, must still let the
    // operator break in: the check between steps also comes once a block.
    stepBoundary();
    std::size_t got = 0;
    HostStatus status = hostRead(ch.file, ch.buffer, channelBufferSize, got);
    if (status != HostStatus::Ok) {
        ch.readAgain = true;
        ch.fill = 0;
        ch.position = 0;
        raise(transferFailure(status));
    }
    if (got == 0) {
        ch.moreData = false;
        ch.fileEndRead = true;
        return false;
    }
    ch.blockAt += ch.fill;
    ch.fill = static_cast<std::uint16_t>(got);
    ch.position = 0;
    // Once a CR has come the line ends are as they should be: no more looks.
    if (!ch.sawCarriageReturn) {
        ch.sawCarriageReturn = std::memchr(ch.buffer, '\r', got) != nullptr;
        ch.sawLineFeed = ch.sawLineFeed || std::memchr(ch.buffer, '\n', got) != nullptr;
    }
    return true;
}

// The block the failed step began in, read anew, and the position put back
// where the step began: the field in progress is read again from its first
// byte, and the blocks that follow are those of a reading that never
// failed. A file that cannot be read from a place of its own choosing (a
// pipe) cannot go back: its failure stays.
[[gnu::noinline]] void readStepAgain(FileChannel& ch) {
    if (hostIsDevice(ch.file)) raise(FailureCode::DeviceIOError);
    HostStatus status = hostSeek(ch.file, ch.stepBlockAt);
    std::size_t got = 0;
    if (status == HostStatus::Ok) status = hostRead(ch.file, ch.buffer, channelBufferSize, got);
    if (status != HostStatus::Ok) raise(transferFailure(status));
    ch.readAgain = false;
    ch.blockAt = ch.stepBlockAt;
    ch.fill = static_cast<std::uint16_t>(got);
    // A file cut short meanwhile is read on from its new end.
    ch.position = std::min<std::uint16_t>(ch.stepPosition, ch.fill);
}

// A step that may read the file begins here: a failed one first goes back
// to where it began, then where this one begins is kept. The quick reading
// of a field that lies whole in the buffer never reads the file and keeps
// nothing.
inline void beginReadStep(FileChannel& ch) {
    if (ch.readAgain) readStepAgain(ch);
    ch.stepBlockAt = ch.blockAt;
    ch.stepPosition = ch.position;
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

FileChannel& readableChannel(int channel, FailureCode wrongMode) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode != ChannelMode::Input) raise(wrongMode);
    return ch;
}

// The bytes that end a run of bytes a field takes over as they are, as a
// list (for the comparisons of a block at a time) and as a table.
template <std::size_t N>
struct StopBytes {
    std::array<unsigned char, N> list;
    std::array<bool, 256> member;
};

template <std::size_t N>
constexpr StopBytes<N> stopBytes(std::array<unsigned char, N> list) {
    StopBytes<N> stops{list, {}};
    for (unsigned char byte : list) stops.member[byte] = true;
    return stops;
}

// In a plain field: its delimiters, the LF and NUL it drops, the end mark.
constexpr auto plainStops = stopBytes<5>({',', '\r', '\n', '\0', eofByte});
// In a quoted field: the closing quote, the NUL it drops, the end mark.
constexpr auto quotedStops = stopBytes<3>({'"', '\0', eofByte});

#if TOSSTIME_BYTE_BLOCKS
// The stops below 32 are control codes, and few other control codes come in
// a log: a block is first tested for any byte up to the highest of them and
// for the stops from 32 on, and only a byte found so is looked up.
template <const auto& stops>
constexpr unsigned char highestControlStop() {
    unsigned char highest = 0;
    for (unsigned char stop : stops.list) {
        if (stop < 32 && stop > highest) highest = stop;
    }
    return highest;
}

// The lanes of the sixteen bytes that may hold a stop, as a bit mask: every
// stop's lane is among them. One comparison per printable stop, unfolded
// over the list: written as a loop over the same constants it measured
// about 2% slower on a whole scan.
template <const auto& stops, std::size_t... I>
inline unsigned candidateMask(__m128i bytes, std::index_sequence<I...>) {
    const __m128i highest = _mm_set1_epi8(static_cast<char>(highestControlStop<stops>()));
    // A byte is at most `highest` when the smaller of the two is itself.
    __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes);
    ((hits = stops.list[I] >= 32
                 ? _mm_or_si128(
                       hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(stops.list[I]))))
                 : hits),
     ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first byte from `from` on that is one of `stops`, or `end`. Sixteen
// bytes are compared at a time where the processor allows it: this is the
// inner loop of every log scan. The bytes after the last whole block, and
// every byte in a build without the block comparisons, go one at a time.
template <const auto& stops>
inline const unsigned char* runEnd(const unsigned char* from, const unsigned char* end) {
#if TOSSTIME_BYTE_BLOCKS
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        for (unsigned mask =
                 candidateMask<stops>(bytes, std::make_index_sequence<std::size(stops.list)>{});
             mask != 0; mask &= mask - 1) {
            const unsigned char* candidate = from + __builtin_ctz(mask);
            if (stops.member[*candidate]) return candidate;
        }
        from += 16;
    }
#endif
    while (from < end && !stops.member[*from]) ++from;
    return from;
}

// The end of the run of NUL bytes that starts at `from`: a log padded with
// NULs (a crash, a preallocated file) is passed over a block at a time.
inline const unsigned char* nulRunEnd(const unsigned char* from, const unsigned char* end) {
#if TOSSTIME_BYTE_BLOCKS
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        if (mask != 0xFFFF) return from + __builtin_ctz(~static_cast<unsigned>(mask));
        from += 16;
    }
#endif
    while (from < end && *from == 0) ++from;
    return from;
}

// The text of one field as its runs come in from the buffer, trimmed as they
// come. While the text lies in one run it stays where it is, a view into the
// buffer; it is gathered apart, into the channel's own text, only when a
// second run joins it or the buffer is about to be refilled, and then only
// as far as its first `most` characters. How long the text is (`size`) and
// where its last character other than a blank stands (`kept`) are counted
// also beyond what is gathered, so that a field cut short is trimmed as the
// whole field would be.
struct FieldText {
    enum class Part : std::uint8_t {
        Leading,   // blanks and tabs before the text: passed over
        Plain,     // the text; its trailing blanks go
        Quoted,    // it began with a quote: the text runs to the next quote
        Closed,    // that quote came: the rest of the field is not text
        Verbatim,  // a quoted field: every byte to the closing quote, untrimmed
    };
    Part part;
    std::size_t most;
    std::string& gathered;
    const char* view = nullptr;  // where the text lies while it is one run
    bool apart = false;          // the text is in `gathered`
    std::size_t size = 0;
    std::size_t kept = 0;
};

void holdApart(FieldText& text) {
    if (text.apart) return;
    text.apart = true;
    if (text.size == 0) {
        text.gathered.clear();
    } else {
        text.gathered.assign(text.view, std::min(text.size, text.most));
    }
}

void keep(FieldText& text, const char* from, const char* to) {
    const auto n = static_cast<std::size_t>(to - from);
    if (text.size == 0 && !text.apart) {
        text.view = from;
    } else {
        holdApart(text);
        if (text.gathered.size() < text.most) {
            text.gathered.append(from, std::min(n, text.most - text.gathered.size()));
        }
    }
    text.size += n;
}

// One run of the field's bytes, none of them a delimiter or a dropped byte.
void take(FieldText& text, const unsigned char* runFrom, const unsigned char* runTo) {
    const char* from = reinterpret_cast<const char*>(runFrom);
    const char* to = reinterpret_cast<const char*>(runTo);
    if (text.part == FieldText::Part::Leading) {
        while (from < to && (*from == ' ' || *from == '\t')) ++from;
        if (from == to) return;
        if (*from == '"') {
            text.part = FieldText::Part::Quoted;
            ++from;
        } else {
            text.part = FieldText::Part::Plain;
        }
    }
    if (text.part == FieldText::Part::Closed) return;
    bool closes = false;
    if (text.part == FieldText::Part::Quoted) {
        if (const void* quote = std::memchr(from, '"', static_cast<std::size_t>(to - from))) {
            to = static_cast<const char*>(quote);
            closes = true;
        }
    }
    const std::size_t before = text.size;
    if (from < to) keep(text, from, to);
    if (closes || text.part == FieldText::Part::Verbatim) {
        text.kept = text.size;
    } else {
        const char* last = to;
        while (last > from && last[-1] == ' ') --last;
        if (last > from) text.kept = before + static_cast<std::size_t>(last - from);
    }
    if (closes) text.part = FieldText::Part::Closed;
}

std::string_view finished(const FieldText& text) {
    const std::size_t length = std::min(text.kept, text.most);
    return {text.apart ? text.gathered.data() : text.view, length};
}

// True when a byte lies at the position, refilling the buffer first when
// it is used up (the text is then gathered apart before the buffer changes).
inline bool bytesAhead(FileChannel& ch, FieldText& text) {
    if (!ch.moreData) return false;
    if (ch.position < ch.fill) return true;
    holdApart(text);
    return refill(ch);
}

// The CR that ended a field is consumed; an LF right after it goes with it.
inline void lineEnd(FileChannel& ch, FieldText& text) {
    if (ch.position == ch.fill) holdApart(text);
    int byte = nextByte(ch);
    if (byte != '\n' && byte != endOfData) giveBack(ch);
}

// A plain field from its first byte on, at the position.
void plainField(FileChannel& ch, FieldText& text) {
    bool afterDroppedLf = false;
    while (bytesAhead(ch, text)) {
        const unsigned char* at = ch.buffer + ch.position;
        const unsigned char* end = ch.buffer + ch.fill;
        const unsigned char* stop = runEnd<plainStops>(at, end);
        if (stop > at) {
            take(text, at, stop);
            afterDroppedLf = false;
        }
        ch.position = static_cast<std::uint16_t>(stop - ch.buffer);
        if (stop == end) continue;
        switch (*stop) {
            case ',':
                ++ch.position;
                return;
            case '\r':
                ++ch.position;
                // An LF CR pair does not end the field: both are dropped.
                if (afterDroppedLf) {
                    afterDroppedLf = false;
                    continue;
                }
                lineEnd(ch, text);
                return;
            case '\n':
                ++ch.position;
                afterDroppedLf = true;
                continue;
            case '\0':
                ch.position = static_cast<std::uint16_t>(nulRunEnd(stop, end) - ch.buffer);
                afterDroppedLf = false;
                continue;
            default:  // the end mark, which stays unread
                ch.moreData = false;
                return;
        }
    }
}

// A quoted field after its opening quote.
void quotedField(FileChannel& ch, FieldText& text) {
    for (;;) {
        if (!bytesAhead(ch, text)) return;
        const unsigned char* at = ch.buffer + ch.position;
        const unsigned char* end = ch.buffer + ch.fill;
        const unsigned char* stop = runEnd<quotedStops>(at, end);
        if (stop > at) take(text, at, stop);
        ch.position = static_cast<std::uint16_t>(stop - ch.buffer);
        if (stop == end) continue;
        if (*stop == '"') {
            ++ch.position;
            break;
        }
        if (*stop == eofByte) {
            ch.moreData = false;
            return;
        }
        ch.position = static_cast<std::uint16_t>(nulRunEnd(stop, end) - ch.buffer);
    }
    int byte;
    do {
        if (ch.moreData && ch.position == ch.fill) holdApart(text);
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == '\r') {
        lineEnd(ch, text);
    } else if (byte != ',' && byte != endOfData) {
        giveBack(ch);
    }
}

// The bytes a field can begin with and be read at once: no blank or tab to
// pass over, no opening quote, not a byte that ends or is dropped from it.
constexpr auto plainStarts = [] {
    std::array<bool, 256> starts{};
    for (bool& start : starts) start = true;
    for (unsigned char byte : plainStops.list) starts[byte] = false;
    for (unsigned char byte : {' ', '\t', '"'}) starts[byte] = false;
    return starts;
}();

// Where the next field begins when the byte at `stop` ends this one within
// the buffer: after a comma, or after a CR and the LF that goes with it (the
// byte after the CR must be here to tell). Null for any other byte, and for
// a CR whose next byte is not yet read or is the end mark.
inline const unsigned char* afterDelimiter(const unsigned char* stop, const unsigned char* end) {
    const unsigned char* next = stop + 1;
    if (*stop == ',') return next;
    if (*stop != '\r' || next == end || *next == eofByte) return nullptr;
    return *next == '\n' ? next + 1 : next;
}

// Most fields of a log lie whole in the buffer, a comma or a CR and the
// byte after it included: such a field is its run of bytes, its trailing
// blanks cut, with the comma or the line end passed over. False, and the
// channel as it was, for every other field.
inline bool fieldInBuffer(FileChannel& ch, std::size_t most, std::string_view& field) {
    const unsigned char* at = ch.buffer + ch.position;
    const unsigned char* end = ch.buffer + ch.fill;
    if (!ch.moreData || at == end) return false;
    // An empty field ends at its first byte.
    const unsigned char* stop = plainStarts[*at] ? runEnd<plainStops>(at, end) : at;
    if (stop == end) return false;
    const unsigned char* next = afterDelimiter(stop, end);
    if (next == nullptr) return false;
    const unsigned char* last = stop;
    while (last > at && last[-1] == ' ') --last;  // an empty field has none
    ch.position = static_cast<std::uint16_t>(next - ch.buffer);
    field = {reinterpret_cast<const char*>(at),
             std::min(static_cast<std::size_t>(last - at), most)};
    return true;
}

// The next field, kept as far as its first `most` characters, by the rules
// in full. Apart from the quick reading, which then stays small enough to be
// called without saving the registers this one needs.
[[gnu::noinline]] std::string_view nextField(FileChannel& ch, std::size_t most) {
    beginReadStep(ch);
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) raise(FailureCode::InputPastEnd);
    if (byte == '"') {
        FieldText text{FieldText::Part::Verbatim, most, ch.gathered};
        quotedField(ch, text);
        return finished(text);
    }
    giveBack(ch);
    FieldText text{FieldText::Part::Leading, most, ch.gathered};
    plainField(ch, text);
    return finished(text);
}

// --- opening ---------------------------------------------------------------

// A name that stands for a host file as it is, and that file's path.
std::string nameAsHost;
std::string pathAsHost;
// A name that stands for standard input.
std::string nameAsStandardInput;

// The host path an open for input reads: the DOS name resolved, unless the
// name was given as the host's own.
std::string inputHostPath(std::string_view name) {
    if (!nameAsHost.empty() && name == nameAsHost) return pathAsHost;
    return hostPathOf(name);
}

// The checks before any open: number, name, channel free, file not open
// elsewhere in a conflicting mode. Gives the host path; `exists` tells
// whether it names a file already.
std::string checkOpen(std::string_view name, int channel, ChannelMode mode, bool& exists) {
    if (!validNumber(channel)) raise(FailureCode::BadFileNameOrNumber);
    std::string path = mode == ChannelMode::Input ? inputHostPath(name) : hostPathOf(name);
    if (channelTable[channel].mode != ChannelMode::Closed) raise(FailureCode::FileAlreadyOpen);
    HostFileId id;
    exists = hostIdentity(path, id) == HostStatus::Ok;
    for (const FileChannel& other : channelTable) {
        if (other.mode == ChannelMode::Closed) continue;
        // A file is the same by its identity, or, while a channel writes a
        // file that is not there yet, by its name.
        const bool same =
            exists ? other.identity.device == id.device && other.identity.index == id.index
                   : other.fileName == path;
        if (same && (mode != ChannelMode::Input || other.mode != ChannelMode::Input)) {
            raise(FailureCode::FileAlreadyOpen);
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

// The identity of an opened file; the file is closed again when it has none.
HostFileId identityOf(HostFile file) {
    HostFileId id;
    HostStatus status = hostIdentity(file, id);
    if (status != HostStatus::Ok) {
        hostClose(file);
        raise(transferFailure(status));
    }
    return id;
}

FileChannel& makeChannel(int channel, ChannelMode mode, HostFile file, HostFileId id,
                         std::string path) {
    FileChannel& ch = channelTable[channel];
    forgetChannel(ch);
    ch.mode = mode;
    ch.file = file;
    ch.fileName = std::move(path);
    ch.identity = id;
    ch.moreData = true;
    return ch;
}

// The end of a file's old data, where appending starts: over the first 1Ah
// among the last 128 bytes, else at the end of the file. The old bytes from
// there on are kept, to be put back if what is written over them is taken
// back.
struct OldEnd {
    std::int64_t position = 0;
    std::int64_t length = 0;
    std::string tail;     // the bytes from position to length
    bool inLine = false;  // the byte before position is there and is not LF
};

HostStatus findOldEnd(HostFile file, OldEnd& end) {
    HostStatus status = hostSize(file, end.length);
    if (status != HostStatus::Ok || end.length <= 0) return status;  // empty, or a device
    std::int64_t start = end.length > 128 ? end.length - 128 : 0;
    // One byte more in front, to see how the data before the position end.
    std::int64_t from = start > 0 ? start - 1 : 0;
    unsigned char bytes[129];
    std::size_t got = 0;
    status = hostReadAt(file, from, bytes, static_cast<std::size_t>(end.length - from), got);
    if (status != HostStatus::Ok) return status;
    auto scanFrom = static_cast<std::size_t>(start - from);
    if (got < scanFrom) scanFrom = got;  // the file shrank meanwhile
    const void* eof = std::memchr(bytes + scanFrom, eofByte, got - scanFrom);
    std::size_t at = eof == nullptr
                         ? got
                         : static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - bytes);
    end.position = from + static_cast<std::int64_t>(at);
    end.length = from + static_cast<std::int64_t>(got);
    end.tail.assign(reinterpret_cast<const char*>(bytes + at), got - at);
    end.inLine = at > 0 && bytes[at - 1] != '\n';
    return HostStatus::Ok;
}

// The most of an old file that a save in place keeps to put back: far more
// than a configuration holds.
constexpr std::int64_t mostKeptInPlace = 64 * 1024;

// The directory takes no new file, but the file itself may be written: it
// is written in place, from its start, and cut where the new bytes end.
// Its old bytes are kept, so that a save that cannot be finished puts them
// back; only a crash in the middle of the save can leave a file part new,
// part old. An old file that cannot be read back is not written so.
void openInPlace(int channel, std::string path, HostFile held) {
    std::string old;
    HostFile reader = noHostFile;
    std::int64_t length = 0;
    HostStatus status = hostOpen(path, HostOpen::Read, reader);
    if (status == HostStatus::Ok) status = hostSize(reader, length);
    if (status == HostStatus::Ok && length > mostKeptInPlace) status = HostStatus::AccessDenied;
    if (status == HostStatus::Ok) {
        old.resize(static_cast<std::size_t>(length));
        std::size_t got = 0;
        status = hostReadAt(reader, 0, old.data(), old.size(), got);
        old.resize(got);
    }
    if (reader != noHostFile) hostClose(reader);
    if (status != HostStatus::Ok) {
        hostClose(held);
        raise(FailureCode::PathFileAccessError);
    }
    HostFileId id = identityOf(held);
    FileChannel& ch = makeChannel(channel, ChannelMode::Output, held, id, std::move(path));
    ch.inPlace = true;
    ch.oldLength = static_cast<std::int64_t>(old.size());
    ch.oldTail = std::move(old);
}

// Standard input as a channel of its own: a copy of its handle, so that
// closing the channel leaves standard input itself alone.
void openStandardInput(int channel) {
    if (!validNumber(channel)) raise(FailureCode::BadFileNameOrNumber);
    if (channelTable[channel].mode != ChannelMode::Closed) raise(FailureCode::FileAlreadyOpen);
    HostFile file = noHostFile;
    HostStatus status = hostStandardInput(file);
    if (status != HostStatus::Ok) raise(openFailure(status, FailureCode::FileNotFound));
    // Standard input has no name another channel could open: it is given an
    // identity no file has (and Wine cannot tell that of a redirected one).
    const HostFileId none{~std::uint64_t{0}, ~std::uint64_t{0}};
    FileChannel& ch = makeChannel(channel, ChannelMode::Input, file, none, nameAsStandardInput);
    // A file given as standard input may be read from the middle on (the
    // shell's commands before took its start): a read made again goes back
    // to where the step began in the file, not from its start.
    ch.blockAt = hostPosition(file);
}

}  // namespace

void openInput(std::string_view name, int channel) {
    if (!nameAsStandardInput.empty() && name == nameAsStandardInput) {
        openStandardInput(channel);
        return;
    }
    bool exists = false;
    std::string path = checkOpen(name, channel, ChannelMode::Input, exists);
    HostFile file = openHostFile(path, HostOpen::Read, FailureCode::FileNotFound);
    makeChannel(channel, ChannelMode::Input, file, identityOf(file), std::move(path));
}

void openOutput(std::string_view name, int channel) {
    bool existed = false;
    std::string path = checkOpen(name, channel, ChannelMode::Output, existed);
    // The file itself, when there is one, is opened first, for its refusals
    // and to hold it against a second writer until the new one has taken
    // its place. A missing one is not made: nothing stands under its name
    // until the whole new file does.
    HostFile held = noHostFile;
    HostStatus status = hostOpen(path, HostOpen::Update, held);
    if (status != HostStatus::Ok && status != HostStatus::NotFound) {
        raise(openFailure(status, FailureCode::TooManyFiles));
    }
    if (held != noHostFile && hostIsDevice(held)) {
        // A device has nothing to replace: it is written directly.
        HostFileId id = identityOf(held);
        makeChannel(channel, ChannelMode::Output, held, id, std::move(path));
        return;
    }
    std::string newPath;
    std::string target;
    HostFile fresh = noHostFile;
    status = hostOpenBeside(path, newPath, target, fresh);
    if (status == HostStatus::AccessDenied && held != noHostFile) {
        openInPlace(channel, std::move(path), held);
        return;
    }
    if (status != HostStatus::Ok) {
        if (held != noHostFile) hostClose(held);
        raise(openFailure(status, FailureCode::TooManyFiles));
    }
    HostFileId id;
    status = hostIdentity(held != noHostFile ? held : fresh, id);
    if (status != HostStatus::Ok) {
        hostClose(fresh);
        hostRemove(newPath);
        if (held != noHostFile) hostClose(held);
        raise(transferFailure(status));
    }
    FileChannel& ch = makeChannel(channel, ChannelMode::Output, fresh, id, std::move(path));
    ch.replacing = true;
    ch.held = held;
    ch.newPath = std::move(newPath);
    ch.targetPath = std::move(target);
}

void openAppend(std::string_view name, int channel) {
    // What is told of a save is about this one: a part left by an earlier
    // one stays where it is, and this save starts on a line of its own.
    partLeft = false;
    bool exists = false;
    std::string path = checkOpen(name, channel, ChannelMode::Append, exists);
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
    OldEnd end;
    status = findOldEnd(file, end);
    if (status == HostStatus::Ok) status = hostSeek(file, end.position);
    if (status != HostStatus::Ok) {
        hostClose(file);
        raise(transferFailure(status));
    }
    FileChannel& ch =
        makeChannel(channel, ChannelMode::Append, file, identityOf(file), std::move(path));
    ch.appendAt = end.position;
    ch.oldLength = end.length;
    ch.oldTail = std::move(end.tail);
    ch.oldEndsInLine = end.inLine;
    ch.madeByOpen = !exists;
    ch.bufferAt = end.position;
    ch.changedTo = end.position;
    ch.lastWholeInFile = end.position;
}

std::string_view readField(int channel, std::size_t most) {
    FileChannel& ch = readableChannel(channel, FailureCode::InputPastEnd);
    if (std::string_view field; fieldInBuffer(ch, most, field)) return field;
    return nextField(ch, most);
}

std::string readField(int channel) {
    return std::string(readField(channel, std::string::npos));
}

bool atEnd(int channel) {
    FileChannel& ch = readableChannel(channel, FailureCode::BadFileMode);
    if (!ch.moreData) return true;
    beginReadStep(ch);
    if (nextByte(ch) == endOfData) return true;
    giveBack(ch);
    return false;
}

namespace {

// Blanks passed over up to the next byte that is not one; true when that is
// the end of the data.
[[gnu::noinline]] bool onlyBlanksAhead(FileChannel& ch) {
    beginReadStep(ch);
    int byte;
    do {
        byte = nextByte(ch);
    } while (byte == ' ');
    if (byte == endOfData) return true;
    giveBack(ch);
    return false;
}

}  // namespace

bool atEndOfFields(int channel) {
    FileChannel& ch = readableChannel(channel, FailureCode::BadFileMode);
    // Most often the next byte is here and begins a field.
    if (ch.moreData && ch.position < ch.fill) {
        const unsigned char next = ch.buffer[ch.position];
        if (next != ' ' && next != eofByte) return false;
    }
    return onlyBlanksAhead(ch);
}

void writeText(int channel, std::string_view text) {
    writePieces(writableChannel(channel), text, {});
}

void writeLine(int channel, std::string_view text) {
    writePieces(writableChannel(channel), text, "\r\n");
}

void beginWhole(int channel) {
    FileChannel& ch = writableChannel(channel);
    dropWhole(ch);
    ch.wholeAt = streamEnd(ch);
}

void endWhole(int channel) {
    FileChannel& ch = writableChannel(channel);
    if (ch.wholeAt < 0) return;
    ch.wholeAt = -1;
    endWholeHere(ch);
}

void closeChannel(int channel) {
    if (!validNumber(channel)) return;
    FileChannel& ch = channelTable[channel];
    if (ch.mode == ChannelMode::Closed) return;
    if (ch.mode == ChannelMode::Input) {
        hostClose(ch.file);
        forgetChannel(ch);
        return;
    }
    if (ch.lost) raise(ch.lostCode);
    if (ch.replacing) {
        if (ch.wholeAt >= 0) {
            // A save broken off halfway is not made: the old file stays.
            dropNewFile(ch);
            forgetChannel(ch);
            return;
        }
        finishReplacing(ch);
        return;
    }
    if (ch.inPlace && ch.wholeAt >= 0) {
        // Nor is a save in place: the old bytes are put back.
        giveUpChannel(ch, 0);
        return;
    }
    // What is buffered goes out but an unfinished whole; a refusal leaves
    // the channel open with its buffer, for the close to run again.
    dropWhole(ch);
    if (ch.fill > 0) {
        writeOut(ch, ch.buffer, ch.fill);
        ch.fill = 0;
    }
    HostStatus status = ch.inPlace ? cutInPlace(ch) : restoreFrom(ch, ch.bufferAt);
    if (status == HostStatus::DiskFull) {
        giveUpChannel(ch, ch.bufferAt);
        raise(FailureCode::DiskFull);
    }
    if (status != HostStatus::Ok) raise(transferFailure(status));
    // Once a save, the reports it said were saved are put on the disk, so
    // that a crash or a power cut afterwards does not take them; a file the
    // open made is put there with its directory's entry.
    status = hostIsDevice(ch.file) ? HostStatus::Ok : hostSync(ch.file);
    if (status == HostStatus::DiskFull) {
        // The disk could not keep what it took: none of this save is sure.
        ch.wholeEnds.clear();
        ch.lastWholeInFile = ch.appendAt;
        giveUpChannel(ch, ch.appendAt);
        raise(FailureCode::DiskFull);
    }
    if (status != HostStatus::Ok) raise(transferFailure(status));
    if (ch.madeByOpen) {
        hostSyncDirectory(ch.fileName);
        ch.madeByOpen = false;
    }
    closeHostFile(ch);
    forgetChannel(ch);
}

bool resultsMayEndInPart() {
    return partLeft;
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

void discardChannel(int channel) {
    if (!validNumber(channel)) return;
    FileChannel& ch = channelTable[channel];
    if (ch.mode == ChannelMode::Closed) return;
    if (ch.mode == ChannelMode::Input || ch.lost) {
        if (ch.file != noHostFile) hostClose(ch.file);
        if (ch.held != noHostFile) hostClose(ch.held);
        forgetChannel(ch);
        return;
    }
    dropWhole(ch);
    giveUpChannel(ch, ch.bufferAt);
}

void discardAll() {
    for (int channel = 1; channel <= maxChannel; ++channel) discardChannel(channel);
}

bool channelOpen(int channel) {
    return validNumber(channel) && channelTable[channel].mode != ChannelMode::Closed;
}

void readNameAsHostPath(std::string_view name, std::string path) {
    nameAsHost.assign(name);
    pathAsHost = std::move(path);
}

void readNameAsStandardInput(std::string_view name) {
    nameAsStandardInput.assign(name);
}

bool standardInputIsTerminal() {
    return hostStandardInputIsTerminal();
}

bool fileEndRead(int channel) {
    return openChannel(channel).fileEndRead;
}

bool lineEndsInLineFeedOnly(int channel) {
    const FileChannel& ch = openChannel(channel);
    return ch.sawLineFeed && !ch.sawCarriageReturn;
}

std::string oldDataBefore(int channel, std::size_t most) {
    const FileChannel& ch = openChannel(channel);
    if (ch.mode != ChannelMode::Append) raise(FailureCode::BadFileMode);
    const auto wanted = static_cast<std::int64_t>(most);
    const std::int64_t from = ch.appendAt > wanted ? ch.appendAt - wanted : 0;
    std::string data(static_cast<std::size_t>(ch.appendAt - from), '\0');
    std::size_t got = 0;
    HostStatus status = hostReadAt(ch.file, from, data.data(), data.size(), got);
    if (status != HostStatus::Ok) raise(transferFailure(status));
    // A file cut shorter meanwhile by another program holds less.
    data.resize(got);
    return data;
}

int freeChannel() {
    for (int channel = 1; channel <= maxChannel; ++channel) {
        if (channelTable[channel].mode == ChannelMode::Closed) return channel;
    }
    raise(FailureCode::TooManyFiles);
}

}  // namespace tt
