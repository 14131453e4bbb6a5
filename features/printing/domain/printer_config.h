#pragma once

#include "features/printing/domain/printer_buzzer_settings.h"
#include "features/printing/domain/printer_connection_type.h"
#include "features/printing/domain/printer_paper_width.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace printing {

// One role's printer. The default value is the empty configuration, which stands
// for every role without a stored entry.
struct PrinterConfig {
    QString name{};
    QString ip{};
    int port = 9100;
    PrinterConnectionType connectionType = PrinterConnectionType::lan;
    PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
    PrinterBuzzerSettings buzzer{};
    std::optional<QString> detectedModel{};
    std::optional<QString> detectedSerial{};
    std::optional<QString> detectedVersion{};
    std::optional<QString> hostDeviceId{};
    std::optional<QString> hostDeviceName{};
    bool enabled = false;
    std::optional<QDateTime> updatedAt{};
    // Learned by the connection test: the printer answers a status request sent after a
    // ticket, so a send can wait for that answer. Unknown (false) until a test showed it.
    bool answersStatusRequests = false;

    // Embedded always; a network printer needs a non-blank IP and a port above 0.
    bool hasConnectionDetails() const;
    // Tickets go to the role only when it is enabled and reachable.
    bool isConfigured() const { return enabled && hasConnectionDetails(); }

    // Fields the host binding and the pages change; name, address, type, paper
    // and buzzer are always carried over.
    struct Changes {
        std::optional<bool> enabled{};
        std::optional<QString> detectedModel{};
        std::optional<QString> detectedSerial{};
        std::optional<QString> detectedVersion{};
        std::optional<QString> hostDeviceId{};
        std::optional<QString> hostDeviceName{};
        std::optional<bool> answersStatusRequests{};
    };
    // The copy always takes updatedAt (callers pass the current time).
    PrinterConfig copyWith(const QDateTime &updatedAt, const Changes &changes) const;
    PrinterConfig copyWith(const QDateTime &updatedAt) const;

    // No map gives the empty configuration; a wrong kind of value under a known key
    // throws orders::StoredTypeError.
    static PrinterConfig fromMap(const std::optional<docdb::Map> &map);
    // All fourteen keys, the buzzer under "attachedPeripherals".
    docdb::Map toMap() const;

    friend bool operator==(const PrinterConfig &, const PrinterConfig &) = default;
};

} // namespace printing
