// Start-up and the main menu loop.
#pragma once

namespace tt {

// The whole program: the key line hidden, the configuration loaded, the
// banner, the menu. Never returns: the program ends by endProgram.
[[noreturn]] void startUp();

[[noreturn]] void menuLoop();

// The run for scripts and cron: item 3 without the menu or any screen. The
// configuration is loaded from the current directory and the reports are
// appended to TOSSTIME.LOG; status 0 only when every report was saved. A
// failure that stays (after the spaced-out tries of one that can go away)
// ends it with one line on standard error and status 1, never a dialog.
// Ends by endProgram.
[[noreturn]] void appendResults();

}  // namespace tt
