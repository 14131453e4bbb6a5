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
    // A connection test: whether the printer answered the status request it was sent;
    // none when the connection ended before that could be told.
    std::optional<bool> answersStatusRequests{};

    friend bool operator==(const PrinterNetworkResult &, const PrinterNetworkResult &) = default;
};

} // namespace printing
