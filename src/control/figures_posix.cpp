// Standard output and the clock on POSIX systems: every byte passes as it
// is; today is the local date of the time zone TZ names.
#include <ctime>

#include "control/figures_run.h"

namespace tt {

void rawStandardOutput() {}

DayNumber localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return dayOf(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}).value_or(0);
}

}  // namespace tt
