// Days counted from 1970-01-01 by the civil calendar's rules (leap years
// every fourth year, but not in the centuries that 400 does not divide), so
// that a run's next day and the days between two runs need no tables.
#include "analysis/dates.h"

#include <cstdio>

namespace tt {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Tests nothing itself: a caller makes sure of the digits first, and clockHour leaves that to its
// own caller. At most four characters come here, so the int cannot overflow.
int digitsValue(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    // The loop finds no fault in an empty text, which digitsValue would read as 0.
    return !text.empty();
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month) {
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table unchecked, so dayOf tests it for 1 to 12 first.
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Days from 1970-01-01 to a valid date, counted in eras of 400 years that
// begin on March 1st, so that the leap day ends a year.
DayNumber daysFromCivil(int year, int month, int day) {
    // January and February count as the last months of the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero; taking 399 off a negative year makes it round down, so
    // yearOfEra stays 0 to 399.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the days before month m: 0 for March, 31 for
    // April, 61 for May.
    const long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 is the count at 1970-01-01: era 4 and day 135080 of it
    // give 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Two digits at `at` making a number below `limit`.
bool twoDigitsBelow(std::string_view text, std::size_t at, unsigned limit) {
    // A character below '0' wraps to a huge unsigned value, so the one test against 9 refuses both
    // sides of the digits.
    const unsigned tens = static_cast<unsigned char>(text[at]) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned char>(text[at + 1]) - unsigned{'0'};
    return tens <= 9 && ones <= 9 && tens * 10 + ones < limit;
}

}  // namespace

std::optional<DayNumber> dayOf(const CivilDate& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return {};
    if (date.day < 1 || date.day > monthLength(date.year, date.month)) return {};
    return daysFromCivil(date.year, date.month, date.day);
}

// The inverse of daysFromCivil, through the same eras and years from March.
CivilDate civilDateOf(DayNumber day) {
    const long z = day + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. The last term holds day 146096, the
    // era's closing leap day, in year 399; without it the quotient would be 400.
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula: day 30 gives 152 / 153 = 0, still March, and day 31 gives 157 /
    // 153 = 1, April.
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Needs date.month already set, as January and February go back to the following calendar
    // year.
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

std::optional<DayNumber> startFieldDay(std::string_view field) {
    // Positions 24-28 hold mm/dd; the year follows from position 30.
    if (field.size() < 31) return {};
    // Offsets count from 0, so position 24 is offset 23. The size test above keeps each substr
    // within the field.
    const std::string_view month = field.substr(23, 2);
    const std::string_view day = field.substr(26, 2);
    if (!allDigits(month) || !allDigits(day)) return {};
    int year = 0;
    // Four digits are tried first: the two-digit rule would take the "19" of 1992 for 2019.
    if (field.size() >= 33 && allDigits(field.substr(29, 4))) {
        year = digitsValue(field.substr(29, 4));
    } else if (allDigits(field.substr(29, 2))) {
        const int twoDigit = digitsValue(field.substr(29, 2));
        year = twoDigit + (twoDigit >= twoDigitYearPivot ? 1900 : 2000);
    } else {
        return {};
    }
    // dayOf still refuses digits that make no date, such as 02/30.
    return dayOf(CivilDate{year, digitsValue(month), digitsValue(day)});
}

bool isClockTime(std::string_view time) {
    // Asked of every reported run's two times: the positions are tested in
    // place.
    return time.size() == 8 && time[2] == ':' && time[5] == ':' && twoDigitsBelow(time, 0, 24) &&
           twoDigitsBelow(time, 3, 60) && twoDigitsBelow(time, 6, 60);
}

// Holds only for a text that isClockTime accepts.
int clockHour(std::string_view time) {
    return digitsValue(time.substr(0, 2));
}

std::string isoDateText(DayNumber day) {
    const CivilDate date = civilDateOf(day);
    char text[16];
    if (date.year >= 0 && date.year <= 9999) {
        // Every date of a log: its digits put in place, as the summary asks
        // for one a run.
        const char digits[10] = {static_cast<char>('0' + date.year / 1000),
                                 static_cast<char>('0' + date.year / 100 % 10),
                                 static_cast<char>('0' + date.year / 10 % 10),
                                 static_cast<char>('0' + date.year % 10),
                                 '-',
                                 static_cast<char>('0' + date.month / 10),
                                 static_cast<char>('0' + date.month % 10),
                                 '-',
                                 static_cast<char>('0' + date.day / 10),
                                 static_cast<char>('0' + date.day % 10)};
        // The array has no terminating null, so its length is passed along.
        return std::string(digits, sizeof digits);
    }
    // A sign or a fifth year digit does not fit the fixed places above.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string isoMonthText(DayNumber day) {
    return isoDateText(day).substr(0, 7);
}

// The century is dropped: 1992 gives 92 and 2005 gives 05.
std::string reportDateText(DayNumber day) {
    const CivilDate date = civilDateOf(day);
    return twoDigits(date.month) + "/" + twoDigits(date.day) + "/" + twoDigits(date.year % 100);
}

DayNumber monthStart(DayNumber day) {
    const CivilDate date = civilDateOf(day);
    return daysFromCivil(date.year, date.month, 1);
}

DayNumber nextMonthStart(DayNumber day) {
    const CivilDate date = civilDateOf(day);
    // December has no month 13, so it rolls over to January of the next year.
    return date.month == 12 ? daysFromCivil(date.year + 1, 1, 1)
                            : daysFromCivil(date.year, date.month + 1, 1);
}

std::optional<DateChoice> readDateChoice(std::string_view text) {
    if (text == "today") return DateChoice{true, 0};
    if (text == "yesterday") return DateChoice{true, -1};
    // The length is tested first, which makes the two index reads valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return {};
    const std::string_view year = text.substr(0, 4), month = text.substr(5, 2),
                           day = text.substr(8, 2);
    if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return {};
    const std::optional<DayNumber> number =
        dayOf(CivilDate{digitsValue(year), digitsValue(month), digitsValue(day)});
    if (!number) return {};
    return DateChoice{false, *number};
}

// For yesterday the choice holds -1, giving today - 1; a typed date ignores today.
DayNumber resolveDate(const DateChoice& choice, DayNumber today) {
    return choice.fromToday ? today + choice.day : choice.day;
}

}  // namespace tt
