#pragma once

#include "features/printing/domain/printer_config.h"
#include "features/printing/domain/printer_ticket_layout_config.h"

#include "platform/docdb/value.h"

#include <optional>

namespace printing {

// Every printer setting of a restaurant: the document restaurants/{id}/settings/printers.
struct PrinterSettings {
    PrinterConfig caisse{};
    PrinterConfig bar{};
    PrinterConfig cuisine{};
    PrinterTicketLayoutConfig caisseLayout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::caisse);
    PrinterTicketLayoutConfig barLayout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar);
    PrinterTicketLayoutConfig cuisineLayout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::cuisine);

    const PrinterConfig &configFor(PrinterRole role) const;
    const PrinterTicketLayoutConfig &layoutFor(PrinterRole role) const;

    // Empty configurations and default layouts for every role.
    static PrinterSettings empty() { return {}; }
    // No document gives empty(); a value of the wrong kind under a known key
    // throws orders::StoredTypeError, missing keys take the defaults.
    static PrinterSettings fromMap(const std::optional<docdb::Map> &map);

    friend bool operator==(const PrinterSettings &, const PrinterSettings &) = default;
};

} // namespace printing
