#pragma once

#include "features/payment/application/cash_register_settings_store.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>

namespace payment {

// The only access to restaurants/{restaurantId}/settings/cash_register.
class CashRegisterSettingsRepository : public CashRegisterSettingsStore {
public:
    CashRegisterSettingsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId);

    const QString &restaurantId() const override { return m_restaurantId; }
    QString documentPath() const;

    // One value per snapshot, metadata changes included; a missing document gives the defaults.
    state::Stream<CashRegisterSettings> watch() const override;
    // Server and cache, then the cache alone on the fall-back codes; the defaults when
    // neither answers. Other errors and malformed documents reach the caller.
    QCoro::Task<CashRegisterSettings> fetch() override;
    // A merge of the whole settings map: keys it does not hold are left alone.
    QCoro::Task<void> save(CashRegisterSettings settings) override;

private:
    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
};

} // namespace payment
