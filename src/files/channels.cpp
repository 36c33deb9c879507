// The channel table: at most one channel per number, opened on a named file
// in one of three modes and closed by number or all together. The table
// finds the channel a call names and hands it to the field reader
// (fields.cpp) or to the saves (saves.cpp); opening, and closing an input
// channel, are its own.
#include "files/channels.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "files/channel.h"
#include "files/dosnames.h"
#include "host/host.h"

namespace tt {

namespace {

constexpr int maxChannel = 255;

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

FileChannel& writableChannel(int channel) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode == ChannelMode::Input) raise(FailureCode::BadFileMode);
    if (ch.lost || ch.newClosed) raise(ch.lost ? ch.lostCode : FailureCode::BadFileMode);
    return ch;
}

FileChannel& readableChannel(int channel, FailureCode wrongMode) {
    FileChannel& ch = openChannel(channel);
    if (ch.mode != ChannelMode::Input) raise(wrongMode);
    return ch;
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
    beginSave();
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
    ch.hostAt = end.position;
    ch.changedTo = end.position;
    ch.lastWholeInFile = end.position;
}

std::string_view readField(int channel, std::size_t most) {
    return readChannelField(readableChannel(channel, FailureCode::InputPastEnd), most);
}

std::string readField(int channel) {
    return std::string(readField(channel, std::string::npos));
}

WantedField readWantedField(int channel, const FieldStarts& wanted, std::size_t most) {
    // A channel that cannot be read is left to the read that follows, which
    // fails inside its step.
    if (!validNumber(channel) || channelTable[channel].mode != ChannelMode::Input) return {};
    return readWantedChannelField(channelTable[channel], wanted, most);
}

bool atEnd(int channel) {
    return channelAtEnd(readableChannel(channel, FailureCode::BadFileMode));
}

bool atEndOfFields(int channel) {
    return channelAtEndOfFields(readableChannel(channel, FailureCode::BadFileMode));
}

void writeText(int channel, std::string_view text) {
    writeToChannel(writableChannel(channel), text, {});
}

void writeLine(int channel, std::string_view text) {
    writeToChannel(writableChannel(channel), text, "\r\n");
}

void beginWhole(int channel) {
    beginChannelWhole(writableChannel(channel));
}

void endWhole(int channel) {
    endChannelWhole(writableChannel(channel));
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
    closeWriting(ch);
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
    if (ch.mode == ChannelMode::Input) {
        hostClose(ch.file);
        forgetChannel(ch);
        return;
    }
    discardWriting(ch);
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
