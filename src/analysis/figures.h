// The figures of reported runs in forms that other programs read: rows of
// comma-separated values under a header row, or one JSON object a line.
// The texts go out in UTF-8, each byte as the glyph the screen shows for it.
#pragma once

#include <string>
#include <string_view>

#include "analysis/report.h"

namespace tt {

enum class FiguresForm { Csv, Json };

// The header row of the CSV form with its line end; nothing for JSON Lines.
std::string_view figuresHeader(FiguresForm form);

// Appends the row of one run, with its line end ("\n"):
//   CSV   09/28/92,14:02:30,14:12:00,9.500,57,6.000,1992-09-28T14:02:30,1992-09-28T14:12:00,0
//   JSON  {"date":"09/28/92","start":"14:02:30","stop":"14:12:00",
//          "elapsed_minutes":9.500,"tossed":57,"rate":6.000,
//          "start_iso":"1992-09-28T14:02:30","stop_iso":"1992-09-28T14:12:00","carried":0}
// A run without a rate has an empty rate field, or null; one without ISO
// times empty start_iso and stop_iso fields, or null.
void appendFigures(std::string& out, FiguresForm form, const ReportedRun& run);

// The same row by the general rules alone, without the quick paths for
// printable ASCII texts and whole counts, for the figures fuzz target to
// set against appendFigures: both must give the same bytes for every run.
void appendGeneralFigures(std::string& out, FiguresForm form, const ReportedRun& run);

// A run has ISO times when its start field has a date and its start time
// is a clock time hh:mm:ss.
bool hasIsoTimes(const ReportedRun& run);

// 1992-09-21T02:20:37, or nothing without ISO times (and for the stop, when
// the stop time is no clock time). The stop lies on the next day when the
// report counts it so.
std::string isoStartText(const ReportedRun& run);
std::string isoStopText(const ReportedRun& run);

// A text cell of the CSV form, quoted when it must be, and a JSON string.
void appendCsvText(std::string& out, std::string_view text);
void appendJsonText(std::string& out, std::string_view text);

// A picture value written plainly: the thousandths the "###.###" picture
// rounds to, without its blanks and its "%", and with every digit where the
// picture has no room for them ("12345678.000", not "% 12.346E+06").
std::string thousandthsText(float value);

// The message count: a whole count with all its digits; a fractional one
// (a count of 2.5 read from the log) to the seven digits of the report's
// plain form, with "0" before a leading point.
std::string countText(float value);

// A code page 437 text as UTF-8, each byte as its screen glyph: control
// bytes as the PC glyphs (01h a smiling face, 09h a circle, 7Fh a house),
// 00h as a blank, so no control character is ever written.
void appendGlyphText(std::string& out, std::string_view text);

}  // namespace tt
