#pragma once

#include "features/orders/domain/room_table_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace payment {

struct PaymentAmountRow {
    QString label;
    double amount = 0.0;
    bool emphasised = false;

    QVariantMap toVariant() const;
    friend bool operator==(const PaymentAmountRow &, const PaymentAmountRow &) = default;
};

// The settlement rows of a session beside the payment actions.
QList<PaymentAmountRow> paymentSummaryRows(const orders::RoomTableState &session);
// The settlement chip, then "Mixte" for mixed payments.
QStringList paymentSummaryChips(const orders::RoomTableState &session);

} // namespace payment
