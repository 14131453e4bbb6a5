#pragma once

#include "features/payment/domain/cash_register_settings.h"

#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace payment {

// The cash-register settings of one restaurant, as the pages and the other areas reach
// them; the data layer keeps the document.
class CashRegisterSettingsStore {
public:
    virtual ~CashRegisterSettingsStore() = default;

    virtual const QString &restaurantId() const = 0;

    // One value per snapshot, metadata changes included; a missing document gives the defaults.
    virtual state::Stream<CashRegisterSettings> watch() const = 0;
    // Server and cache, then the cache alone on the fall-back codes; the defaults when
    // neither answers. Other errors and malformed documents reach the caller.
    virtual QCoro::Task<CashRegisterSettings> fetch() = 0;
    // A merge of the whole settings map: keys it does not hold are left alone.
    virtual QCoro::Task<void> save(CashRegisterSettings settings) = 0;
};

} // namespace payment
