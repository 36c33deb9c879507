// The channel's own value, which the three rooms of the channels share:
// the channel table with its opening and closing (channels.cpp), the field
// reader (fields.cpp) and the saves (saves.cpp). The table calls the other
// two with the channel it found; they work on that value alone and call
// nothing of the table's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "files/channels.h"
#include "host/host.h"

namespace tt {

enum class ChannelMode : std::uint8_t { Closed, Input, Output, Append };

// One open channel. The channel number is its place in the table.
struct FileChannel {
    ChannelMode mode = ChannelMode::Closed;
    HostFile file = noHostFile;
    std::string fileName;            // resolved host path
    HostFileId identity;             // for the already-open test
    std::uint16_t fill = 0;          // bytes held in buffer, 0..512
    std::uint16_t position = 0;      // next byte to hand out (reading) or next free byte (writing)
    bool moreData = false;           // cleared for good at the end of the readable data
    bool fileEndRead = false;        // a read found the end of the file (not an end mark)
    bool sawCarriageReturn = false;  // a CR came in a block read so far
    bool sawLineFeed = false;        // an LF came in a block read so far
    std::string gathered;            // a field that came in pieces, as far as it is kept
    char across[64] = {};            // the kept start of a plain field read across two blocks
    unsigned char buffer[channelBufferSize] = {};
    // Where in the buffer a plain field's run may end, a bit per byte: an
    // index of the block, made as it is read (fields.cpp).
    std::uint64_t stopMap[channelBufferSize / 64] = {};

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
    std::int64_t hostAt = 0;              // the host's write position; -1 when not known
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

constexpr int endOfData = -1;
constexpr unsigned char eofByte = 0x1A;

// A channel made a closed one again, every field as a fresh one has it; its
// files are the caller's.
inline void forgetChannel(FileChannel& ch) {
    ch = FileChannel{};
}

// What a host refusal comes to: of a read, a write or a cut of an open file.
inline FailureCode transferFailure(HostStatus status) {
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

// The same for an open, where a missing file or directory, a full directory
// and a name or drive refused have failures of their own; `otherwise` is
// what the mode counts as any other refusal.
inline FailureCode openFailure(HostStatus status, FailureCode otherwise) {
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
        case HostStatus::NotRegular:
            return FailureCode::PathFileAccessError;
        case HostStatus::NoDrive:
            return FailureCode::DeviceUnavailable;
        case HostStatus::BadName:
            return FailureCode::BadFileName;
        case HostStatus::Ok:
            return otherwise;
        default:
            return transferFailure(status);
    }
}

// --- the field reader (fields.cpp) -----------------------------------------

// The next field of an input channel, kept as far as its first `most`
// characters: a view into the buffer, or into the channel's gathered text,
// valid until the next read or end test.
std::string_view readChannelField(FileChannel& ch, std::size_t most);

// The fields ahead passed over, and the wanted one after them read, as far
// as they lie whole in the buffer (readWantedField).
WantedField readWantedChannelField(FileChannel& ch, const FieldStarts& wanted, std::size_t most);

// No more data can be read (atEnd); only blanks are left before the end of
// the data (atEndOfFields).
bool channelAtEnd(FileChannel& ch);
bool channelAtEndOfFields(FileChannel& ch);

// --- the saves (saves.cpp) --------------------------------------------------

// One write call on a writing channel: the text, then `end`.
void writeToChannel(FileChannel& ch, std::string_view text, std::string_view end);

// The bytes written from here to endChannelWhole are one whole.
void beginChannelWhole(FileChannel& ch);
void endChannelWhole(FileChannel& ch);

// A save begins: what is told of it is about this one alone.
void beginSave();

// The close of a writing channel: what is buffered goes out but an
// unfinished whole, the file is put on the disk, and a new file takes the
// old one's place. A refusal leaves the channel open for the close to run
// again, unless the disk was full.
void closeWriting(FileChannel& ch);

// A writing channel given up: an unfinished whole taken back, the file left
// with its whole records, the channel closed. Nothing is raised.
void discardWriting(FileChannel& ch);

}  // namespace tt
