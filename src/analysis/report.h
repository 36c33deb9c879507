// The toss-run report: elapsed minutes and rate of one run, six lines to
// TOSSTIME.LOG when saving and to the screen always, then the run cleared.
#pragma once

namespace tt {

void reportRun();

}  // namespace tt
