// Numbered sequential file channels: open a DOS-style name for input,
// output or append, read fields, write texts and lines, close. Every failure
// is raised (base/failure.h), never returned.
//
// Layer files: the channels, DOS names, the host file system behind
// host.h, the configuration file and the setup dialog. It may use base and
// console.
#pragma once

#include <string>
#include <string_view>

namespace tt {

constexpr int channelBufferSize = 512;

void openInput(std::string_view name, int channel);
void openOutput(std::string_view name, int channel);
void openAppend(std::string_view name, int channel);

// The next field: up to a comma or a line end, quotes and trimming applied.
std::string readField(int channel);

// The same into `field`, whose buffer is used again: a scan that reads
// field after field into one text allocates nothing per field.
void readField(int channel, std::string& field);

// True when no more data can be read.
bool atEnd(int channel);

// True when a readField now would find only blanks before the end of the
// data. Passes over those blanks, which readField would skip anyway.
bool atEndOfFields(int channel);

void writeText(int channel, std::string_view text);
void writeLine(int channel, std::string_view text);

void closeChannel(int channel);
void closeAll();

// True while the channel number is open.
bool channelOpen(int channel);

// The lowest channel number that is not open.
int freeChannel();

}  // namespace tt
