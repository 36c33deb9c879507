// Numbered sequential file channels: open a DOS-style name for input,
// output or append, read fields, write texts and lines, close. Every failure
// is raised (base/failure.h), never returned.
//
// Layer files: the channels, DOS names, the host file system behind
// host.h, the configuration file and the setup dialog. It may use base and
// console.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tt {

constexpr int channelBufferSize = 512;

void openInput(std::string_view name, int channel);
void openOutput(std::string_view name, int channel);
void openAppend(std::string_view name, int channel);

// The next field: up to a comma or a line end, quotes and trimming applied.
std::string readField(int channel);

// The same field as far as its first `most` characters, for a reader that
// looks at no more of it: the rest of a longer field is passed over, not
// kept, so a field of any length costs no more memory than that. The text
// is a view into the channel's buffer, or into a text the channel keeps,
// valid until the channel is next read, tested or closed.
std::string_view readField(int channel, std::size_t most);

// The bytes that a reader acts on when a field begins with them: its first
// byte after any blanks and tabs, as the field's text has it.
using FieldStarts = std::array<bool, 256>;

// What readWantedField did: the fields it passed over, and the field after
// them when it read that one too.
struct WantedField {
    std::size_t passed = 0;  // fields read and dropped unlooked-at
    bool taken = false;      // the next field was read: `text` is its text
    std::string_view text;   // as readField(channel, most) gives it, as long valid
};

// Passes over the fields ahead that a reader would test for the end, read
// and drop unlooked-at: those whose first byte is none of `wanted`, empty
// ones included, as many as lie whole in the buffer with their comma or
// line end. The field after them is read too when it lies so, unquoted.
// Each field goes by as its end test and its read would, two step
// boundaries with it: none once a break or an end signal is up, nor where
// one of those boundaries would look at the keyboard. What is not passed
// or read here is left for the reader to test and read by the rules in
// full. Nothing on a channel that is not open for input.
WantedField readWantedField(int channel, const FieldStarts& wanted, std::size_t most);

// True when no more data can be read.
bool atEnd(int channel);

// True when a readField now would find only blanks before the end of the
// data. Passes over those blanks, which readField would skip anyway.
bool atEndOfFields(int channel);

// Each write call goes to the channel whole or, when it fails and the
// channel stays open, leaves it as it was before the call: a step that
// writes with one call can run again and writes nothing twice.
void writeText(int channel, std::string_view text);
void writeLine(int channel, std::string_view text);

// A whole: what is written between beginWhole and endWhole (a report, a
// configuration) lies in the file all together or not at all. Outside a
// whole, each write call is one. A whole that cannot be written whole is
// taken back: on a full disk the file is cut back to the end of the last
// whole that lies entirely in it; a channel closed or discarded with its
// whole unfinished drops that whole, and an output channel then keeps the
// old file as it was. Appending never takes away what the file held before
// it was opened: old bytes written over are put back. beginWhole while a
// whole is unfinished takes that one back first.
void beginWhole(int channel);
void endWhole(int channel);

// Writes out what is buffered (an unfinished whole dropped) and closes the
// file. An output channel on a plain file has written a new file beside the
// old one; it is put on the disk and takes the old one's place in one step
// here. On a full disk the channel is closed and the failure is DiskFull.
// Any other refusal leaves the channel open as it was, so that the close can
// run again and carries on where it failed; a file that the host closed
// with an error (its data in doubt) keeps the channel open, and every later
// close raises that failure again, until the channel is discarded.
// An append channel's file is put on the disk here, once, and when the
// open made it, its directory too.
void closeChannel(int channel);
void closeAll();

// True once a file could not be cut back to its whole records (a full disk
// that then refused the cut-back too, every try): it may end in part of a
// report.
bool resultsMayEndInPart();

// Closes the channel without writing what is still buffered, for an ending
// that gives up on a save. The file keeps only its whole records as above;
// an output channel leaves the old file as it was and removes the new one
// (and a file made only because the name was free). Never raises; a channel
// that is not open is passed over.
void discardChannel(int channel);
void discardAll();

// For a file named on the command line as the shell names it: from now on
// an open for input of `name` opens the host file at `path` as it stands,
// with none of the DOS name rules. An empty name takes it back.
void readNameAsHostPath(std::string_view name, std::string path);

// From now on an open for input of `name` reads standard input (a pipe, a
// file, the null device) through the same buffer as any file. An empty
// name takes it back.
void readNameAsStandardInput(std::string_view name);

// True when standard input is a terminal (a console on Windows), which is
// never read as a log: it would wait for typed lines.
bool standardInputIsTerminal();

// True once a read of an input channel has found the end of its file (an
// end mark does not count): a field read last that ran into it had no comma
// or line end of its own, so the file's writer may still be writing it.
bool fileEndRead(int channel);

// True when an input channel's data, as far as read, held LF bytes but no
// CR: lines ended the Unix way, which the field rules do not take as line
// ends.
bool lineEndsInLineFeedOnly(int channel);

// The last `most` bytes (fewer when the file holds fewer) of what an append
// channel's file held before the place where appending began, read while
// the channel holds the file.
std::string oldDataBefore(int channel, std::size_t most);

// True while the channel number is open.
bool channelOpen(int channel);

// The lowest channel number that is not open.
int freeChannel();

}  // namespace tt
