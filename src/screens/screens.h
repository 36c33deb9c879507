// The fixed screens: the title banner, the centred header, the menu.
#pragma once

#include <string_view>

namespace tt {

// The boxed title banner in bright white on red, ending with its pause;
// leaves the cursor on row 24.
void showBanner();

// The program's title and version centred on rows 2 and 3, in the caller's
// colours; leaves the cursor on row 4.
void showHeader();

// The menu in yellow on green, naming the Wildmail directory where item 3
// saves; leaves colour 11 on 2 set.
void showMenu(std::string_view dirPath);

}  // namespace tt
