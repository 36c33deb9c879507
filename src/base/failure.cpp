// Failure numbers and their message texts.
#include "base/failure.h"

namespace tt {

// Failures travel as a thrown number and become words only on request: raise wraps the code in a
// Failure that unwinds to the nearest catch, such as the one in runStep, while failureMessage
// looks up the text and throws nothing.
void raise(FailureCode code) {
    throw Failure{code};
}

// Takes a plain int, so a number outside FailureCode may be passed. The returned text is a string
// literal: it stays valid for the whole program and must not be freed or modified.
const char* failureMessage(int number) {
    // The cast is well defined for every int because the enum's underlying type is fixed as int.
    // There is no default label, so a compiler can warn when a new enumerator has no case here.
    switch (static_cast<FailureCode>(number)) {
        case FailureCode::IllegalFunctionCall:
            return "Illegal function call";
        case FailureCode::Overflow:
            return "Overflow";
        case FailureCode::OutOfMemory:
            return "Out of memory";
        case FailureCode::DivisionByZero:
            return "Division by zero";
        case FailureCode::TypeMismatch:
            return "Type mismatch";
        case FailureCode::OutOfStringSpace:
            return "Out of string space";
        case FailureCode::BadFileNameOrNumber:
            return "Bad file name or number";
        case FailureCode::FileNotFound:
            return "File not found";
        case FailureCode::BadFileMode:
            return "Bad file mode";
        case FailureCode::FileAlreadyOpen:
            return "File already open";
        case FailureCode::DeviceIOError:
            return "Device I/O error";
        case FailureCode::DiskFull:
            return "Disk full";
        case FailureCode::InputPastEnd:
            return "Input past end of file";
        case FailureCode::BadFileName:
            return "Bad file name";
        case FailureCode::TooManyFiles:
            return "Too many files";
        case FailureCode::DeviceUnavailable:
            return "Device unavailable";
        case FailureCode::PermissionDenied:
            return "Permission denied";
        case FailureCode::DiskNotReady:
            return "Disk not ready";
        case FailureCode::DiskMediaError:
            return "Disk-media error";
        case FailureCode::PathFileAccessError:
            return "Path/File access error";
        case FailureCode::PathNotFound:
            return "Path not found";
    }
    // Reached when no case matches, so the result is never null: 11 gives "Division by zero", but
    // 12 ends up here.
    return "Unprintable error";
}

}  // namespace tt
