// The entry point: the terminal around the program, and the one place where
// every end of the program arrives to close the files and give the terminal
// back.
#include <cstdio>
#include <new>

#include "console/console.h"
#include "console/terminal.h"
#include "control/failure.h"
#include "control/menu.h"
#include "control/program.h"
#include "control/trap.h"
#include "files/channels.h"

int main() {
    tt::openTerminal();
    int status = 0;
    try {
        try {
            tt::startUp();
        } catch (const tt::Failure& failure) {
            // A failure outside any step still ends with the report.
            tt::failureReport(failure.code, tt::Step::Console);
        } catch (const std::bad_alloc&) {
            tt::failureReport(tt::FailureCode::OutOfMemory, tt::Step::Console);
        }
    } catch (const tt::ProgramEnd& end) {
        status = end.status;
    }
    // A function-key line shown with Ctrl-T does not outlive the program.
    tt::hideKeyLine();
    try {
        tt::closeAll();
    } catch (const tt::Failure&) {
        // Buffered output that cannot be written any more is lost either way.
        status = status == 0 ? 255 : status;
    }
    tt::closeTerminal();
    return status;
}
