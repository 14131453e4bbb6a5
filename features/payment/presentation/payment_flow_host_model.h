#pragma once

#include "core/widgets/view_model/scoped_view_model.h"

#include <QMetaObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace payment {

// Placed once in the window: opens the end-of-order sheet and the payment sheet when
// another screen asks through paymentFlowEntryProvider.
class PaymentFlowHostModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using ScopedViewModel::ScopedViewModel;
    ~PaymentFlowHostModel() override;

    // {found, quoteAllowed, showQuoteHint} of the end-of-order sheet for that session.
    Q_INVOKABLE QVariantMap endOrderState(const QString &tableId) const;
    // "Creer un devis": runs the quote creation the application bound.
    Q_INVOKABLE void requestQuote(const QString &tableId);

signals:
    void endOrderActionsRequested(const QString &tableId);
    void paymentFlowRequested(const QString &tableId);

protected:
    void scopeAttached() override;

private:
    QList<QMetaObject::Connection> m_connections;
};

} // namespace payment
