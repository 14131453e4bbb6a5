#pragma once

namespace testsupport {

// How long a test waits for what comes by itself (an answer, a signal, the next frame, rows
// shown). A wait ends as soon as it is met, so the limit costs nothing when all goes well; it
// is for a small machine running other tests and builds beside this one, where a few seconds
// are passed without anything being wrong.
constexpr int kWaitLimitMs = 30000;

} // namespace testsupport
