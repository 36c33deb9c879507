// The setup dialog: drive, path and log file name, each confirmed, then
// TOSSTIME.CFG written into the Wildmail directory.
#include "files/setup.h"

#include <string>
#include <string_view>

#include "base/ends.h"
#include "console/console.h"
#include "files/config.h"

namespace tt {

namespace {

// Asks on the console for the drive, path and log file name, stores them in the program-wide
// config and has saveConfig write them out. setupDialog runs the steps in a fixed order:
// introduction, askDirectory, askLogName, createFile. They hand data on through config, so
// createFile has to come after both questions. A false from askDirectory or createFile leads back
// to the drive question, and only a refused drive answer brings the introduction back. When
// revising, the dialog returns to its caller; otherwise it leaves by throwing ProgramEnd.
enum class Answer { Yes, No, Other };

// The confirmation words, compared byte for byte.
Answer confirmation(const std::string& text) {
    // The whole reply has to match a listed word. An empty reply or one with an extra blank, such
    // as "Y ", matches neither list and comes out as Other.
    for (std::string_view no : {"N", "n", "No", "no", "nO", "NO"})
        if (text == no) return Answer::No;
    for (std::string_view yes : {"Y", "y", "Yes", "yes", "yES", "YES"})
        if (text == yes) return Answer::Yes;
    return Answer::Other;
}

void introduction() {
    setColor(15, 5);
    clearScreen();
    printLine("        TOSSTIME.EXE requires that you have TOSSTIME.CFG file created. This");
    printLine("     tells the program where everything's located and the name of your");
    printLine("     Wildmail *.LOG file. Thus, in order to run TOSSTIME.EXE, you will");
    printLine("     now need to complete the configuration routine. Relax, this is");
    printLine("     painless!");
    printLine("");
    printLine("        TOSSTIME.EXE will now prompt you for the path and name of the");
    printLine("     Wildmail *.LOG file. Please note that, because of variances in the");
    printLine("     earlier versions of Wildmail's *.LOG file, this version of TOSSTIME.EXE");
    printLine("     is only valid with versions 2.02, 2.03 or 2.04 of Wildmail. If you do");
    printLine("     NOT have version 2.02, 2.03 or 2.04 of Wildmail, TOSSTIME w-i-l-l give");
    printLine("     you erroneous information. ");
    printLine("");
}

// The drive and path questions with the path confirmation, into
// `answers.dirPath`. False when the drive answer was refused and the dialog
// starts over from the introduction.
bool askDirectory(Config& answers) {
    for (;;) {
        setColor(11, 5);
        printText("Which drive do you have the Wildmail program stored in (C, D, E, etc.)? ");
        setColor(14, 5);
        std::string drive = inputLine("");
        if (drive.size() != 1) {
            setColor(15, 4);
            beep();
            printLine("");
            printLine("DO NOT ADD THE COLON, JUST THE DRIVE LETTER!");
            pauseLoop(4000);
            return false;
        }
        setColor(11, 5);
        printLine("");
        printText("On Drive ");
        printText(drive);
        printLine(":, what is the path to the Wildmail *.LOG file");
        printText("and the WM.EXE file (such as \\WC30\\WM)? ");
        setColor(14, 5);
        std::string path = inputLine("");
        answers.dirPath = drive + ":" + path + "\\";
        printLine("");
        for (;;) {
            setColor(11, 5);
            printText("Is ");
            printText(answers.dirPath);
            printText(" the correct and complete path (Y/N)? ");
            setColor(14, 5);
            Answer answer = confirmation(inputLine(""));
            if (answer == Answer::Yes) return true;
            if (answer == Answer::No) break;
            beep();
        }
        clearScreen();
    }
}

void askLogName(Config& answers) {
    for (;;) {
        setColor(11, 5);
        clearScreen();
        printLine("What is the c-o-m-p-l-e-t-e name of the Wildmail log file (such as");
        printText("WM.LOG or WILDMAIL.LOG or what have you)? ");
        setColor(14, 5);
        answers.logName = inputLine("");
        printLine("");
        setColor(11, 5);
        printText("Is ");
        printText(answers.logName);
        printText(" the correct log file name (Y/N)? ");
        Answer answer = confirmation(inputLine(""));
        if (answer == Answer::Yes) return;
        if (answer == Answer::Other) beep();
    }
}

// Hands the answers to the configuration's owner, which writes the file;
// false when the directory given cannot take it (the operator has been
// told), so the drive is asked for again.
bool createFile(const Config& answers) {
    setColor(11, 5);
    clearScreen();
    printText("Now creating the ");
    printText(answers.dirPath + "TOSSTIME.CFG");
    printLine(" configuration file. Standby.");
    if (!saveConfig(answers)) return false;
    printLine("");
    return true;
}

// The questions until the file is written; the configuration in effect is
// then the one asked for.
void askAndWrite() {
    Config answers;
    bool introduce = true;
    for (;;) {
        if (introduce) introduction();
        if (!askDirectory(answers)) {
            introduce = true;
            continue;
        }
        askLogName(answers);
        if (createFile(answers)) break;
        setColor(11, 5);
        clearScreen();
        introduce = false;
    }
}

}  // namespace

void setupDialog() {
    askAndWrite();
    setColor(15, 5);
    clearScreen();
    locate(12, 20);
    printLine("The TOSSTIME.CFG file has been revised.");
    pauseLoop(3000);
}

void setupThenEnd() {
    askAndWrite();
    setColor(15, 5);
    printLine("The TOSSTIME.CFG file has been created. The program will now terminate. If");
    printText("you have not already copied TOSSTIME.EXE to the ");
    printText(config.dirPath);
    printLine(" subdirectory,");
    printText("you should do so at this time. Then change to ");
    printText(config.dirPath);
    printLine(" and type");
    printLine("TOSSTIME to activate the program and perform the analysis. Thanks for your");
    printLine("patience during this initial setup time.");
    locate(20, 1);
    endProgram(0);
}

}  // namespace tt
