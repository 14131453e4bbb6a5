#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace payment {

// How other screens (the order page) start the payment of a session without knowing
// the payment screens: they call these, and the payment sheet host placed once in
// the application's window opens the sheet.
class PaymentFlowEntry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The end-of-order actions: "Paiement" and "Creer un devis".
    void showEndOrderActionsSheet(const QString &tableId) { emit endOrderActionsRequested(tableId); }
    void showPaymentFlowSheet(const QString &tableId) { emit paymentFlowRequested(tableId); }

signals:
    void endOrderActionsRequested(const QString &tableId);
    void paymentFlowRequested(const QString &tableId);
};

// One for the application.
extern const state::Provider<std::shared_ptr<PaymentFlowEntry>> paymentFlowEntryProvider;

// Where "Creer un devis" of the end-of-order sheet goes: quotes are made by an area above
// this one, so the application binds this to that area's quote creation. Unbound, nothing.
using QuoteCreationRequest = std::function<void(const QString &tableId)>;
extern const state::Provider<QuoteCreationRequest> quoteCreationRequestProvider;

} // namespace payment
