// The fixed screens: the title banner, the centred header, the menu.
#pragma once

namespace tt {

// The boxed title banner in yellow on red, ending with its pause; leaves the
// cursor on row 24.
void showBanner();

// The centred program title on the row the cursor stands on.
void showHeader();

// The menu in yellow on green; leaves colour 11 on 2 set.
void showMenu();

}  // namespace tt
