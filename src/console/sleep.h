// The one sleep, of the console model and of every terminal backend. The
// model's default backend sleeps with it before a terminal is open; the
// platform's terminal file (terminal/terminal_posix.cpp and its Windows
// twin) defines it, as only the platform knows what may cut it short.
#pragma once

namespace tt {

// Waits about this long, and only the break or an end signal cuts it short
// (the caller then looks at the signal flags).
void sleepMicroseconds(int microseconds);

}  // namespace tt
