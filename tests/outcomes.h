// How a piece of the program ended, for the unit tests: the failure it
// raised, or the exit status its end gave as the whole program runs it.
#pragma once

#include <optional>
#include <utility>

#include "base/ends.h"
#include "base/failure.h"
#include "control/program.h"

namespace tt::testing {

// The failure code `body` raises, or nothing when it raises none.
template <class Body>
std::optional<FailureCode> failureOf(Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const Failure& failure) {
        return failure.code;
    }
    return std::nullopt;
}

// Runs `body` as the whole program runs (a break, an end signal or a
// failure outside any step gets its ending); the exit status of the end it
// came to, or -1 when it returned without ending the program.
template <class Body>
int endingStatus(Body&& body) {
    try {
        runWithEndings(std::forward<Body>(body));
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

}  // namespace tt::testing
