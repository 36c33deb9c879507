// Start-up and the main menu loop.
#pragma once

namespace tt {

// The whole program: the key line hidden, the configuration loaded, the
// banner, the menu. Never returns: the program ends by endProgram.
[[noreturn]] void startUp();

[[noreturn]] void menuLoop();

}  // namespace tt
