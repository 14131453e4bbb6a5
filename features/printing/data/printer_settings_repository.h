#pragma once

#include "features/printing/application/printer_settings_store.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>

namespace printing {

// The only access to restaurants/{restaurantId}/settings/printers.
class PrinterSettingsRepository : public PrinterSettingsStore {
public:
    PrinterSettingsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId);

    const QString &restaurantId() const override { return m_restaurantId; }
    QString documentPath() const;

    // Server and cache, then the cache alone on the fall-back codes; empty settings
    // when the cache cannot answer either. Other errors, and a malformed
    // document's orders::StoredTypeError, reach the caller.
    QCoro::Task<PrinterSettings> fetch() override;
    // One value per snapshot, metadata changes included; a missing document gives
    // the empty settings; read errors and malformed documents arrive as errors.
    state::Stream<PrinterSettings> watch() const override;
    // Merges only that role's configuration; other roles and the layouts stay.
    QCoro::Task<void> saveRoleConfig(PrinterConfig config, PrinterRole role) override;
    // Merges only that role's layout under "layouts".
    QCoro::Task<void> saveRoleLayout(PrinterTicketLayoutConfig layout, PrinterRole role) override;

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
};

} // namespace printing
