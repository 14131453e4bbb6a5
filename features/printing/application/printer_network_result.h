#pragma once

#include <QString>

#include <optional>

namespace printing {

// What the network transport reports for one send or test.
struct PrinterNetworkResult {
    bool success = false;
    QString message{};
    std::optional<QString> code{}; // absent on success
    int attempts = 0;              // the attempt that produced this result; 0 when none was tried

    friend bool operator==(const PrinterNetworkResult &, const PrinterNetworkResult &) = default;
};

} // namespace printing
