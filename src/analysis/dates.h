// The calendar of the runs: the start field's date as a day of its own, read
// with four-digit years where the log has them and two-digit ones through a
// pivot, and the days written as ISO 8601 dates and as the report's MM/DD/YY.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tt {

// A day as a count of days from 1970-01-01 (negative before it), so that
// the next day is one more and days sort as numbers.
using DayNumber = long;

// Two-digit years from this one up are of the 1900s, those below it of the
// 2000s: 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to 2079. FidoNet logs
// begin in the 1980s.
constexpr int twoDigitYearPivot = 80;

struct CivilDate {
    int year = 1970;  // 1 to 9999
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to the length of the month
};

// The day of a real calendar date; nothing for a month or day out of range.
std::optional<DayNumber> dayOf(const CivilDate& date);
CivilDate civilDateOf(DayNumber day);

// The date of a start field: the month and day at positions 24-28
// ("09/21"), the year from the four digits at 30-33 when they are all
// digits, else from the two at 30-31 through the pivot. Nothing when the
// field has no such date.
std::optional<DayNumber> startFieldDay(std::string_view startField);

// A time text of exactly hh:mm:ss with hours 00-23 and minutes and seconds
// 00-59: the only time texts that have an ISO form.
bool isClockTime(std::string_view time);

// The hour of a clock time (isClockTime): 0 to 23.
int clockHour(std::string_view time);

// 1992-09-21, 1992-09, 09/21/92.
std::string isoDateText(DayNumber day);
std::string isoMonthText(DayNumber day);
std::string reportDateText(DayNumber day);

// The first day of the month of `day`, and of the month after it.
DayNumber monthStart(DayNumber day);
DayNumber nextMonthStart(DayNumber day);

// A day as typed on the command line: an ISO date (1992-09-21), or today or
// yesterday, which are counted from the day the program runs on.
struct DateChoice {
    bool fromToday = false;  // true: `day` is an offset from today (0, -1)
    DayNumber day = 0;
};

// Nothing when the text is none of these.
std::optional<DateChoice> readDateChoice(std::string_view text);

DayNumber resolveDate(const DateChoice& choice, DayNumber today);

}  // namespace tt
