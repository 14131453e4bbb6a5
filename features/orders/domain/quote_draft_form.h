#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/quote_draft.h"
#include "features/orders/domain/room_table_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orders {

// The fields of the quote draft dialog, as typed; `draft()` is what "Creer" hands over.
struct QuoteDraftForm {
    QString customerName{};
    QString phone{};
    QString email{};
    QString address{};
    QString taxId{};
    QString vatNumber{};
    QString eventLabel{};
    QString depositText{};
    QString conditions{};
    QDateTime validUntil{};
    std::optional<QDateTime> eventDate{};
    QString linkedCustomerId{};

    // Prefilled from the session's customer and table note; valid 30 days from now.
    static QuoteDraftForm forOrder(const orders::RoomTableState &order, const QDateTime &now);

    // Links the account and takes its name and contact details; later edits keep the link.
    void applyCustomer(const orders::CustomerAccount &account);
    // "Nouveau": a starting account made of the fields.
    orders::CustomerAccount startingAccount() const;
    orders::QuoteDraft draft() const;

    // "150,5" gives 150.5; empty or unreadable text 0.
    static double depositFrom(const QString &text);
};

// The picker's list: every customer for a blank query, else those whose display name, phone,
// e-mail, company or contact name holds the trimmed query in any case.
QList<orders::CustomerAccount> filterQuoteCustomers(const QList<orders::CustomerAccount> &customers,
                                                    const QString &query);

} // namespace orders
