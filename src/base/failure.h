// The numbered failures of the program. Every failing operation raises one
// as a `Failure` exception, and the step it runs in (console/steps.h) hands
// it to the error trap (control/trap.h). One raised outside every step ends
// the program with the failure report (control/program.h). Elsewhere a
// failure is caught only where it must not stop what follows: the closing
// of every channel goes on past a channel that fails, and the program's last
// close gives up what cannot be written.
//
// Layer base: the failures, the steps' locations and the trap's hook
// (step.h), the program-wide values (state.h) and the ends the lower layers
// raise (ends.h). Every folder may use it; it uses nothing of the program's
// own.
#pragma once

namespace tt {

enum class FailureCode : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIOError = 57,
    DiskFull = 61,
    InputPastEnd = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// What is thrown. Carries nothing but the number: the trap decides the rest.
struct Failure {
    FailureCode code;
};

[[noreturn]] void raise(FailureCode code);

// The message text of a failure number, "Unprintable error" for a number
// without one.
const char* failureMessage(int number);

}  // namespace tt
