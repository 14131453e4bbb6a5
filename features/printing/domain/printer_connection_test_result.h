#pragma once

#include <QString>

#include <optional>

namespace printing {

// The outcome of every printer operation, handed to screens instead of an exception.
struct PrinterConnectionTestResult {
    bool success = false;
    QString message{};            // French, shown unchanged
    std::optional<QString> code{}; // machine code; absent on plain successes
    int attempts = 0;             // attempts made, or a queued job's retry count

    friend bool operator==(const PrinterConnectionTestResult &, const PrinterConnectionTestResult &) = default;
};

} // namespace printing
