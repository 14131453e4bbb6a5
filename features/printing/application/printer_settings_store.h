#pragma once

#include "features/printing/domain/printer_settings.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace printing {

// The printers and ticket layouts of one restaurant, as the services and the other areas
// reach them; the data layer keeps the document.
class PrinterSettingsStore {
public:
    virtual ~PrinterSettingsStore() = default;

    virtual const QString &restaurantId() const = 0;

    // Server and cache, then the cache alone on the fall-back codes; empty settings
    // when the cache cannot answer either. Other errors, and a malformed
    // document's orders::StoredTypeError, reach the caller.
    virtual QCoro::Task<PrinterSettings> fetch() = 0;
    // One value per snapshot, metadata changes included; a missing document gives
    // the empty settings; read errors and malformed documents arrive as errors.
    virtual state::Stream<PrinterSettings> watch() const = 0;
    // Merges only that role's configuration; other roles and the layouts stay.
    virtual QCoro::Task<void> saveRoleConfig(PrinterConfig config, PrinterRole role) = 0;
    // Merges only that role's layout under "layouts".
    virtual QCoro::Task<void> saveRoleLayout(PrinterTicketLayoutConfig layout, PrinterRole role) = 0;
};

} // namespace printing
