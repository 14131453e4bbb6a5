#pragma once

#include "features/printing/domain/printer_buzzer_pin_mode.h"

#include "platform/docdb/value.h"

#include <optional>

namespace printing {

// The RJ11 buzzer hanging on a role's printer. The three numbers always stay in
// range: whatever enters through fromMap or copyWith is clamped.
struct PrinterBuzzerSettings {
    bool enabled = false;
    PrinterBuzzerPinMode pinMode = PrinterBuzzerPinMode::pin2;
    int pulseDurationMs = 120;       // 50..500
    int repeatCount = 1;             // 1..5
    int pauseBetweenPulsesMs = 120;  // 50..500

    struct Changes {
        std::optional<bool> enabled{};
        std::optional<PrinterBuzzerPinMode> pinMode{};
        std::optional<qint64> pulseDurationMs{};
        std::optional<qint64> repeatCount{};
        std::optional<qint64> pauseBetweenPulsesMs{};
    };
    PrinterBuzzerSettings copyWith(const Changes &changes) const;

    // No map gives the default buzzer; a wrong kind of value throws orders::StoredTypeError.
    static PrinterBuzzerSettings fromMap(const std::optional<docdb::Map> &map);
    docdb::Map toMap() const;

    friend bool operator==(const PrinterBuzzerSettings &, const PrinterBuzzerSettings &) = default;
};

} // namespace printing
