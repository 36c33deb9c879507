// Names between the program and the host's directories. A name part is code
// page 437 bytes, as on the PC (é is 82h); the host keeps the names of its
// entries in a character set of its own. This seam converts one into the
// other, tells whether an entry stands under an exact name, and reads a
// directory's list, so that the lookup of dosnames.cpp reads no list when
// the name typed is there as it stands. Each platform adds one file:
// hostnames_posix.cpp converts through the locale's character set (UTF-8
// when the locale names none but ASCII); hostnames_windows.cpp passes names
// unchanged, as the Windows host converts whole paths itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace tt {

// The host's bytes for a name part of code page 437 bytes; false when the
// host's character set has no form for one of its characters.
bool hostNameOf(std::string_view part, std::string& host);

// The code page 437 bytes of a host entry's name; false when a character of
// it has no code page 437 form: such an entry stands for no typed name, and
// only a name written in the host's own bytes reaches it.
bool dosNameOf(std::string_view host, std::string& part);

// True when an entry (of any kind, a dangling link too) stands at this host
// path under exactly these bytes. The directory's list is not read.
bool hostHasEntry(const std::string& path);

// The host names of the entries of a directory, "." and ".." left out
// (hostListDirectory, counted).
HostListing listHostEntries(const std::string& dir, std::vector<std::string>& names);

// How many directory lists listHostEntries was asked for since the start:
// in a directory of many thousand entries each one is dear.
extern std::size_t hostListingsRead;

// The character set of host names, read again from the locale that the
// environment names (LC_ALL, LC_CTYPE, LANG); the first conversion reads it
// by itself. ASCII, or a locale that cannot be had, means UTF-8.
void readHostCharset();

// Host names in the named character set; false when there is no conversion
// to it (the one in use stays).
bool useHostCharset(const std::string& charset);

// The character set in use, by its system name ("UTF-8", "ISO-8859-1").
std::string hostCharset();

}  // namespace tt
