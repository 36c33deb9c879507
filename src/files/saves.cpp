// The saves: how a writing channel keeps its file sound whatever the disk
// does. Each write call either happens whole or leaves the channel as
// before it, so that a step that runs again writes nothing twice and skips
// nothing: a call works out its bytes and the buffers they fill apart from
// the channel, writes out what must go out, and only then moves the channel
// on. The bytes of a whole (beginWhole .. endWhole; outside one, each call)
// reach the file all together or are taken back: the file is cut to where
// the whole began, and the old bytes that appending wrote over are put
// back. An output channel on a plain file writes a new file beside the old
// one, which takes the old one's place only once it is whole on the disk.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "files/channel.h"

namespace tt {

namespace {

// A new file that is not to take the old one's place: it goes, and the old
// one is let go. Nothing is raised.
void dropNewFile(FileChannel& ch) {
    if (ch.file != noHostFile) hostClose(ch.file);
    ch.file = noHostFile;
    if (!ch.newPath.empty()) hostRemove(ch.newPath);
    if (ch.held != noHostFile) hostClose(ch.held);
    ch.held = noHostFile;
}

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
    ch.hostAt = -1;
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

// Hands `size` bytes to the file at `at`, the host's write position moved
// there first when it stands elsewhere. When the file system takes fewer,
// the disk is full: the file keeps the wholes that lie entirely in it, the
// channel is closed and the failure is DiskFull. On any other refusal
// nothing of the channel has moved but the host's position, which is then
// not known; what the host may have taken is written over by the next try.
void writeAt(FileChannel& ch, std::int64_t at, const unsigned char* data, std::size_t size) {
    if (ch.hostAt != at) {
        const HostStatus status = hostSeek(ch.file, at);
        if (status != HostStatus::Ok) {
            ch.hostAt = -1;
            raise(transferFailure(status));
        }
        ch.hostAt = at;
    }
    std::size_t written = 0;
    const HostStatus status = hostWrite(ch.file, data, size, written);
    const std::int64_t reached = at + static_cast<std::int64_t>(size);
    ch.changedTo = std::max(ch.changedTo, reached);
    if (status == HostStatus::Ok && written == size) {
        ch.hostAt = reached;
        return;
    }
    ch.hostAt = -1;
    if (status == HostStatus::Ok || status == HostStatus::DiskFull) {
        const std::int64_t valid =
            at + (status == HostStatus::Ok ? static_cast<std::int64_t>(written) : 0);
        giveUpChannel(ch, valid);
        raise(FailureCode::DiskFull);
    }
    raise(transferFailure(status));
}

// What the buffer holds goes out, and the channel moves on past it.
void writeBuffer(FileChannel& ch) {
    if (ch.fill == 0) return;
    writeAt(ch, ch.bufferAt, ch.buffer, ch.fill);
    ch.bufferAt += ch.fill;
    ch.fill = 0;
    settleWholes(ch);
}

// A write call's bytes as they go. The block being filled is at first the
// channel's own buffer, behind the bytes it holds, which stay as they were
// until the call is done; once that block has gone out, the call's own.
struct CallStream {
    unsigned char* block;           // the block being filled
    std::uint16_t fill;             // bytes held in it
    std::int64_t bufferAt;          // where block[0] goes
    unsigned char own[channelBufferSize];
};

// Puts bytes behind the call's: a block they fill goes out, and a rest of
// a block or more after it goes out at once.
void putBytes(FileChannel& ch, CallStream& call, std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    if (size == 0) return;  // an empty view may have no data at all
    const std::size_t room = channelBufferSize - call.fill;
    if (size < room) {
        std::memcpy(call.block + call.fill, data, size);
        call.fill = static_cast<std::uint16_t>(call.fill + size);
        return;
    }
    std::memcpy(call.block + call.fill, data, room);
    writeAt(ch, call.bufferAt, call.block, channelBufferSize);
    call.block = call.own;
    call.bufferAt += channelBufferSize;
    call.fill = 0;
    data += room;
    size -= room;
    if (size >= static_cast<std::size_t>(channelBufferSize)) {
        writeAt(ch, call.bufferAt, data, size);
        call.bufferAt += static_cast<std::int64_t>(size);
        return;
    }
    std::memcpy(call.block, data, size);
    call.fill = static_cast<std::uint16_t>(size);
}

// Bytes that fit in the room the buffer has left.
void keepInBuffer(FileChannel& ch, std::string_view text) {
    if (text.empty()) return;
    std::memcpy(ch.buffer + ch.fill, text.data(), text.size());
    ch.fill = static_cast<std::uint16_t>(ch.fill + text.size());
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
        ch.hostAt = -1;
        ch.wholeEnds.clear();
    }
    ch.wholeAt = -1;
}

// A file that the host closed with an error. The channel stays open, its
// file's fate unknown, so that every later close tells of it until the
// channel is discarded; a full disk closes it as ever.
[[noreturn]] void closedWithError(FileChannel& ch, HostStatus status) {
    if (status == HostStatus::DiskFull) {
        forgetChannel(ch);
        raise(FailureCode::DiskFull);
    }
    ch.lost = true;
    ch.lostCode = transferFailure(status);
    raise(ch.lostCode);
}

// The file closed, with its status.
void closeHostFile(FileChannel& ch) {
    HostStatus status = hostClose(ch.file);
    ch.file = noHostFile;
    if (status != HostStatus::Ok) closedWithError(ch, status);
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
        writeBuffer(ch);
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
            closedWithError(ch, status);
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
}  // namespace

void writeToChannel(FileChannel& ch, std::string_view text, std::string_view end) {
    const std::int64_t callAt = streamEnd(ch);
    // Old data that ends inside a line (a crash mid-write, a file edited by
    // hand) gets its line ended first, as part of what is written now.
    const bool endOldLine =
        ch.oldEndsInLine && callAt == ch.appendAt && (!text.empty() || !end.empty());
    const std::string_view lead = endOldLine ? "\r\n" : "";
    const std::size_t size = lead.size() + text.size() + end.size();
    if (size < static_cast<std::size_t>(channelBufferSize - ch.fill)) {
        // Most calls only add to the buffer, which cannot fail.
        keepInBuffer(ch, lead);
        keepInBuffer(ch, text);
        keepInBuffer(ch, end);
    } else {
        CallStream call;
        call.block = ch.buffer;
        call.fill = ch.fill;
        call.bufferAt = ch.bufferAt;
        putBytes(ch, call, lead);
        putBytes(ch, call, text);
        putBytes(ch, call, end);
        // Every write went out: the channel takes the call's stream.
        if (call.block != ch.buffer) std::memcpy(ch.buffer, call.block, call.fill);
        ch.fill = call.fill;
        ch.bufferAt = call.bufferAt;
        settleWholes(ch);
    }
    if (ch.wholeAt < 0) endWholeHere(ch);
}

void beginChannelWhole(FileChannel& ch) {
    dropWhole(ch);
    ch.wholeAt = streamEnd(ch);
}

void endChannelWhole(FileChannel& ch) {
    if (ch.wholeAt < 0) return;
    ch.wholeAt = -1;
    endWholeHere(ch);
}

void beginSave() {
    partLeft = false;
}

bool resultsMayEndInPart() {
    return partLeft;
}

void closeWriting(FileChannel& ch) {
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
    writeBuffer(ch);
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

void discardWriting(FileChannel& ch) {
    if (ch.lost) {
        // Its fate is unknown already: the handles alone are given back.
        if (ch.file != noHostFile) hostClose(ch.file);
        if (ch.held != noHostFile) hostClose(ch.held);
        forgetChannel(ch);
        return;
    }
    dropWhole(ch);
    giveUpChannel(ch, ch.bufferAt);
}

}  // namespace tt
