// DOS-style file names on the host: the drives and their current
// directories are the host's (host/host.h), every name part is an
// upper-case 8.3 part of code page 437 bytes, and a part finds the host
// entry of its own name, or one that is a DOS name itself, never a
// neighbour that merely shapes alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tt {

// One component of a resolved name, from the host root down.
struct NamePart {
    std::string text;   // host directory name as the host has it, or the shaped 8.3 part
    bool typed;         // true: a part of the given name, looked up without regard to case
    std::string given;  // a typed part as it was typed, before upper case and shaping
};

// A name resolved in DOS terms: drive, current directory, upper case,
// "." and ".." gone, every typed part in 8.3 shape.
struct ResolvedName {
    std::string root;             // the drive's host prefix ("" for a single POSIX root)
    std::vector<NamePart> parts;  // empty for the root itself
};

// Longest resolved name a program or operator may give, drive included.
constexpr std::size_t maxNameLength = 129;

// Resolves a DOS-style name against the current drive and directory. Raises
// BadFileNameOrNumber (empty name), DeviceUnavailable (a drive the host does
// not have, or an unreadable current directory) and BadFileName (forbidden
// character, wildcard, second dot in a part, name too long, ".." above the
// root).
ResolvedName resolveDosName(std::string_view name);

// The 8.3 shape of one upper-cased name part: a part running past 8
// characters without a dot gets one before its 9th character; the extension
// is cut to 3. Raises BadFileName for a dot after the 8th character or a
// second dot.
std::string shapePart(std::string_view part);

// True when a host entry is a DOS name as it stands: 1 to 8 characters, at
// most one dot and at most 3 after it, no forbidden character.
bool isDosName(std::string_view entry);

// The host name of the entry of host directory `dir` that a typed part
// denotes. A part is code page 437 bytes; the host's names are compared in
// that form (host/hostnames.h), and one that has none is never matched.
// By these rules only: an entry whose whole name equals the part as typed,
// without regard to case (the one equal byte for byte, else the first in
// byte order); else an entry that is itself a DOS name equal to the shaped
// part (the same preference); else an entry whose host bytes equal the
// part's own bytes without regard to case, for a name written in the host's
// characters; else the shaped part in the host's characters, a file to be
// created or one that is missing. An entry of the name as typed is found
// without reading the directory's list, which is read at most once. In a
// directory that may be searched but not read, only the names as typed, in
// upper and in lower case, and the shaped part in both cases are looked for,
// in that order, converted before as they stand.
std::string matchEntry(const std::string& dir, std::string_view given, std::string_view shaped);

// The absolute host path of a resolved name, typed parts looked up in turn.
std::string hostPath(const ResolvedName& name);

// Both steps: the host path that a DOS-style name denotes.
std::string hostPathOf(std::string_view name);

}  // namespace tt
