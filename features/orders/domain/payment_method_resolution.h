#pragma once

#include "features/orders/domain/room_payment_entry.h"
#include "features/orders/domain/room_table_state.h"
#include "features/orders/domain/session_enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orders {

// The method a payment is recorded under.
struct ResolvedPaymentMethod {
    // None for a key that is not a stored method ("account", a custom key): the session keeps its own.
    std::optional<RoomPaymentMethod> method{};
    QString key{};
    QString label{};
};

// The method whose stored value equals the key exactly; the label trimmed, else
// "Paiement"; the key trimmed, else the method's stored value, else "other".
ResolvedPaymentMethod resolvePaymentMethod(const QString &methodKey, const QString &methodLabel);

// The session with the entry appended: paid once the payments reach the payable
// total, mixed when their keys differ, paidAt and updatedAt set to `at`.
RoomTableState withPaymentEntry(const RoomTableState &state, const RoomPaymentEntry &entry,
                                const ResolvedPaymentMethod &method, const QDateTime &at);

// A charge on a customer account that settles the session closes it "sur compte": it is
// refused, as closing is, while articles wait to be sent to production.
bool accountChargeClosesWithPendingLines(const RoomTableState &state, double amount);
inline const QString kPendingLinesCloseRefusal =
    QStringLiteral("Impossible de cloturer tant que des articles ne sont pas envoyes.");

// Two decimals with a point, as messages show money ("12.50").
QString moneyText(double amount);

} // namespace orders
