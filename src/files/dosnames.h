// DOS-style file names on the host: drive C is the host root and the current
// drive, its current directory is the host's working directory, and every
// name part is an upper-case 8.3 part matched against host entries without
// regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tt {

// One component of a resolved name, from the host root down.
struct NamePart {
    std::string text;  // host directory name as it is, or the shaped 8.3 part
    bool typed;        // true: a part of the given name, looked up without regard to case
};

// A name resolved in DOS terms: drive, current directory, upper case,
// "." and ".." gone, every typed part in 8.3 shape.
struct ResolvedName {
    std::vector<NamePart> parts;  // empty for the root itself
};

// Longest resolved name a program or operator may give, drive included.
constexpr std::size_t maxNameLength = 129;

// Resolves a DOS-style name against the current drive and directory. Raises
// BadFileNameOrNumber (empty name), DeviceUnavailable (a drive other than C,
// or an unreadable working directory) and BadFileName (forbidden character,
// wildcard, second dot in a part, name too long, ".." above the root).
ResolvedName resolveDosName(std::string_view name);

// The 8.3 shape of one upper-cased name part: a part running past 8
// characters without a dot gets one before its 9th character; the extension
// is cut to 3. Raises BadFileName for a dot after the 8th character or a
// second dot.
std::string shapePart(std::string_view part);

// The shape a host directory entry is compared under: upper-cased, name cut
// to 8 and extension (up to any further dot) cut to 3. Never fails.
std::string shapeHostName(std::string_view entry);

// The entry of host directory `dir` that the shaped part denotes: one equal
// to the part, else the first in byte order whose shape equals it, else the
// part itself (a file to be created, or one that is missing).
std::string matchEntry(const std::string& dir, std::string_view part);

// The absolute host path of a resolved name, typed parts looked up in turn.
std::string hostPath(const ResolvedName& name);

// Both steps: the host path that a DOS-style name denotes.
std::string hostPathOf(std::string_view name);

}  // namespace tt
