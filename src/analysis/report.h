// The toss-run report: elapsed minutes and rate of one run, six lines to
// TOSSTIME.LOG when saving and to the screen always, then the run cleared.
#pragma once

namespace tt {

// Reports the run in tossRun and clears it. False when its results could
// not be saved (the operator has been told): the run is kept, nothing is
// shown, and the analysis is over.
bool reportRun();

}  // namespace tt
