// The calendar of the runs: start fields read as days, days written back,
// and the days typed on the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analysis/dates.h"

namespace {

using tt::DayNumber;

// Puts the date behind the same label and clock time for each row, so those rows differ in the
// date text alone. The rows that lack a date part altogether spell out the whole field instead.
std::string startField(const std::string& date) {
    return "Start Time:  02:20:37  " + date;
}

TEST(Dates, StartFieldsReadAsDays) {
    const struct {
        // Owns its text, because startField returns a temporary: a pointer into it would dangle
        // once the table is built.
        std::string field;
        const char* iso;  // nullptr: no date
    } cases[] = {
        {startField("09/21/1992  Mon"), "1992-09-21"},
        {startField("12/31/1999"), "1999-12-31"},
        {startField("01/01/2000  Sat"), "2000-01-01"},
        {startField("02/29/2000"), "2000-02-29"},  // 2000 is a leap year
        {startField("02/29/1900"), nullptr},       // 1900 is none
        {startField("02/29/1996"), "1996-02-29"},
        {startField("02/29/1997"), nullptr},
        {startField("04/31/1992"), nullptr},
        {startField("13/01/1992"), nullptr},
        {startField("00/10/1992"), nullptr},
        {startField("09/00/1992"), nullptr},
        // Two-digit years through the pivot: 80 to 99 in the 1900s, the rest
        // in the 2000s. What follows the two digits does not matter.
        {startField("09/21/92  Mon"), "1992-09-21"},
        {startField("09/21/92"), "1992-09-21"},
        {startField("01/01/80"), "1980-01-01"},
        {startField("12/31/79"), "2079-12-31"},
        {startField("01/01/00"), "2000-01-01"},
        {startField("12/31/99 x"), "1999-12-31"},
        {startField("09/21/9 "), nullptr},
        {startField("09/21/"), nullptr},
        {startField("9/21/1992"), nullptr},
        {startField("ab/cd/1992"), nullptr},
        {"Start Time:  02:20:37", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<DayNumber> day = tt::startFieldDay(c.field);
        // Split on nullptr first, so that a null iso is never compared as text.
        if (c.iso == nullptr) {
            EXPECT_FALSE(day.has_value()) << c.field;
        } else {
            // ASSERT leaves the test here, since dereferencing an empty optional below would be
            // undefined. The rows after a failing one are then not run.
            ASSERT_TRUE(day.has_value()) << c.field;
            EXPECT_EQ(tt::isoDateText(*day), c.iso) << c.field;
        }
    }
}

TEST(Dates, DaysFollowTheCalendar) {
    // Day numbers count from 1970-01-01 as 0. An empty optional never equals a number, so this
    // also fails if the date is refused.
    EXPECT_EQ(tt::dayOf({1970, 1, 1}), 0);
    EXPECT_EQ(tt::dayOf({2000, 3, 1}), *tt::dayOf({2000, 2, 29}) + 1);
    EXPECT_EQ(tt::dayOf({2000, 1, 1}), *tt::dayOf({1999, 12, 31}) + 1);
    // 1900 divides by 100 but not by 400, so March 1 comes directly after February 28.
    EXPECT_EQ(tt::dayOf({1900, 3, 1}), *tt::dayOf({1900, 2, 28}) + 1);
    // Every day from year 1 to 9999 written and read back is itself, and the
    // next day is the next date.
    const DayNumber first = *tt::dayOf({1, 1, 1}), last = *tt::dayOf({9999, 12, 31});
    // Holds the date of the day before the one being checked, which is why the loop starts at
    // first + 1.
    tt::CivilDate previous = tt::civilDateOf(first);
    for (DayNumber day = first + 1; day <= last; ++day) {
        const tt::CivilDate date = tt::civilDateOf(day);
        // The walk covers about 3.65 million days; ASSERT stops at the first bad one instead of
        // reporting each that follows.
        ASSERT_EQ(tt::dayOf(date), day) << date.year << "-" << date.month << "-" << date.day;
        const bool nextDay = date.day == previous.day + 1 && date.month == previous.month;
        // Either the 1st of the following month, or the turn of the year: 1999-12-31 to 2000-01-01
        // goes from month 12 to 1 with the year one higher.
        const bool nextMonth = date.day == 1 && (date.month == previous.month + 1 ||
                                                 (date.month == 1 && previous.month == 12 &&
                                                  date.year == previous.year + 1));
        ASSERT_TRUE(nextDay || nextMonth) << date.year << "-" << date.month << "-" << date.day;
        previous = date;
    }
    // One day beyond either end of the walk gives no day number.
    EXPECT_FALSE(tt::dayOf({10000, 1, 1}).has_value());
    EXPECT_FALSE(tt::dayOf({0, 12, 31}).has_value());
}

TEST(Dates, WrittenInEachForm) {
    // Month and day have one digit and differ, so missing zeros or swapped parts would show in the
    // texts.
    const DayNumber day = *tt::dayOf({2005, 1, 9});
    EXPECT_EQ(tt::isoDateText(day), "2005-01-09");
    EXPECT_EQ(tt::isoMonthText(day), "2005-01");
    EXPECT_EQ(tt::reportDateText(day), "01/09/05");
    EXPECT_EQ(tt::monthStart(day), *tt::dayOf({2005, 1, 1}));
    EXPECT_EQ(tt::nextMonthStart(day), *tt::dayOf({2005, 2, 1}));
    // December has to carry into January of the next year.
    EXPECT_EQ(tt::nextMonthStart(*tt::dayOf({1999, 12, 31})), *tt::dayOf({2000, 1, 1}));
}

TEST(Dates, ClockTimes) {
    const struct {
        const char* time;
        bool clock;
    } cases[] = {
        {"00:00:00", true}, {"23:59:59", true},  {"24:00:00", false}, {"12:60:00", false},
        {"12:00:60", false}, {"2:20:37", false}, {"02:20:37 ", false}, {"02-20-37", false},
        {"", false},         {"0a:00:00", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tt::isClockTime(c.time), c.clock) << c.time;
    // The hour is cut off, not rounded: one second before eight is still 7.
    EXPECT_EQ(tt::clockHour("07:59:59"), 7);
}

TEST(Dates, DaysAsTyped) {
    // A fixed day passed to resolveDate keeps the expected dates independent of when the test
    // runs: "yesterday" is 2027-01-02.
    const DayNumber today = *tt::dayOf({2027, 1, 3});
    const struct {
        const char* text;
        const char* iso;  // nullptr: refused
    } cases[] = {
        {"1992-09-21", "1992-09-21"}, {"2000-02-29", "2000-02-29"}, {"today", "2027-01-03"},
        {"yesterday", "2027-01-02"},  {"2001-02-29", nullptr},      {"1992-9-21", nullptr},
        {"1992-09-21T00:00", nullptr}, {"09/21/1992", nullptr},     {"Today", nullptr},
        {"tomorrow", nullptr},        {"", nullptr},                {"19920921", nullptr},
        {"+992-09-21", nullptr},
    };
    for (const auto& c : cases) {
        // Reading gets no current day; "today" and "yesterday" become dates only in resolveDate.
        const std::optional<tt::DateChoice> choice = tt::readDateChoice(c.text);
        if (c.iso == nullptr) {
            EXPECT_FALSE(choice.has_value()) << c.text;
        } else {
            ASSERT_TRUE(choice.has_value()) << c.text;
            EXPECT_EQ(tt::isoDateText(tt::resolveDate(*choice, today)), c.iso) << c.text;
        }
    }
}

}  // namespace
