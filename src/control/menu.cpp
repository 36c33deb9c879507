// Start-up and the main menu: the outline of the whole program.
#include "control/menu.h"

#include "analysis/scanner.h"
#include "base/ends.h"
#include "base/state.h"
#include "console/console.h"
#include "control/trap.h"
#include "files/channels.h"
#include "files/config.h"
#include "files/setup.h"
#include "numbers/numbers.h"
#include "screens/screens.h"

namespace tt {

namespace {

void closeChannels() {
    runStep(Step::CloseChannels, [] { closeAll(); });
}

// The value of an accepted answer, or 0 when the bell must sound: exactly
// one character, its value from 1 to 4 (compared in double precision).
double checkedAnswer(const std::string& answer) {
    if (answer.size() != 1) return 0;
    double value = runStep(Step::MenuAnswer, [&] { return numericValue(answer); });
    if (value < 1.0 || value > 4.0) return 0;
    return value;
}

// Item 3's analysis: TOSSTIME.LOG opened for appending, the scan with every
// report saved, every channel closed. A results file that cannot be opened
// ends the item at once.
void saveResults() {
    if (tryStep(Step::OpenResults, [] { openAppend("TOSSTIME.LOG", 2); })) {
        runMode = RunMode::SavingResults;
        scanLog();
        runMode = RunMode::Normal;
    }
    closeChannels();
}

void quit() {
    showBanner();
    setColor(14, 4);
    printLine("        Thanks for using my program. Your suggestions are welcomed.");
    printLine("");
    endProgram(0);
}

void runItem(int item) {
    switch (item) {
        case 1:
            runMode = RunMode::Revising;
            setupDialog();
            runMode = RunMode::Normal;
            break;
        case 2:
            scanLog();
            closeChannels();
            break;
        case 3:
            saveResults();
            break;
        default:
            quit();
    }
}

}  // namespace

void menuLoop() {
    for (;;) {
        showMenu(config.dirPath);
        locate(17, 15);
        printText("Enter your selection (1-4) ");
        setColor(14, 2);
        std::string answer = inputLine("");
        double value = checkedAnswer(answer);
        if (value == 0) {
            beep();
            continue;
        }
        menuChoice = store(value);
        runItem(static_cast<int>(menuChoice));
    }
}

void startUp() {
    hideKeyLine();
    // The trap is in place from here on: every step below runs under it.
    installTrap();
    loadConfig();
    showBanner();
    menuLoop();
}

}  // namespace tt
