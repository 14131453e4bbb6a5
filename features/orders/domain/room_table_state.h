#pragma once

#include "features/orders/domain/article_discount.h"
#include "features/orders/domain/room_order_line.h"
#include "features/orders/domain/room_payment_entry.h"
#include "features/orders/domain/session_enums.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orders {

// One order session: a dine-in table or a takeaway order. Immutable; every change is a copy.
struct RoomTableState {
    QString id{};
    QString label{};
    qint64 displayNumber = 0;
    qint64 continuousNumber = 0;
    qint64 dailyNumber = 0;
    OrderSessionKind sessionKind = OrderSessionKind::room;
    QString serviceKey{};
    QString dailyNumberScope{};
    qint64 covers = 0;
    QList<RoomOrderLine> lines{};
    bool isOpen = false;
    bool isClosed = false;
    qint64 revision = 0;
    std::optional<QString> tableNote{};
    std::optional<QString> customerName{};
    std::optional<QString> customerPhone{};
    std::optional<QDateTime> deliveryAt{};
    QStringList deliveryLineIds{};
    std::optional<QDateTime> deliveredAt{};
    std::optional<QString> deliveredByDeviceId{};
    std::optional<QDateTime> suiteClaimedAt{};
    // Each key: two session ids joined by "::", the lower one first.
    QStringList reviewedDuplicatePairKeys{};
    std::optional<QString> mergedIntoTableId{};
    std::optional<QDateTime> mergedAt{};
    std::optional<QDateTime> openedAt{};
    std::optional<QString> openedByDeviceId{};
    // The installation id of the device that opened it (the id its print jobs and presence
    // carry); absent on sessions opened before it was kept.
    std::optional<QString> openedOnDeviceId{};
    std::optional<QDateTime> updatedAt{};
    std::optional<QDateTime> closedAt{};
    std::optional<QString> quoteId{};
    std::optional<QDateTime> quotedAt{};
    bool isPaid = false;
    std::optional<RoomPaymentMethod> paymentMethod{};
    std::optional<QString> paymentMethodKey{};
    std::optional<QString> paymentMethodLabel{};
    std::optional<QDateTime> paidAt{};
    QList<RoomPaymentEntry> payments{};
    // As entered; totals use effectiveDiscountAmount().
    double discountAmount = 0.0;
    std::optional<QString> discountLabel{};
    std::optional<QDateTime> discountedAt{};
    // What of the discount was given on chosen articles, by their VAT rate; the rest is on
    // the whole ticket. Absent from sessions stored before it: all of it is then shared.
    QList<ArticleDiscount> articleDiscounts{};

    // The stored document without the keys the store adds; numbers, method and
    // delivery ids are written resolved, derived figures for other readers.
    docdb::Map toMap() const;
    // The same with the stored form of the lines given (linesToArray(lines), remembered).
    docdb::Map toMap(const docdb::Array &storedLines) const;
    // Throws StoredTypeError when a number or list key holds another kind of value.
    static RoomTableState fromMap(const QString &id, const docdb::Map &map);
    // The same with the lines given (linesFromMap(map), remembered).
    static RoomTableState fromMap(const QString &id, const docdb::Map &map, QList<RoomOrderLine> lines);
    static docdb::Array linesToArray(const QList<RoomOrderLine> &lines);
    static QList<RoomOrderLine> linesFromMap(const docdb::Map &map);

    // A clear flag wins over a value given beside it. id, sessionKind and
    // openedByDeviceId never change.
    struct Changes {
        std::optional<QString> label{};
        std::optional<qint64> displayNumber{};
        std::optional<qint64> continuousNumber{};
        std::optional<qint64> dailyNumber{};
        std::optional<QString> serviceKey{};
        std::optional<QString> dailyNumberScope{};
        std::optional<qint64> covers{};
        std::optional<QList<RoomOrderLine>> lines{};
        std::optional<bool> isOpen{};
        std::optional<bool> isClosed{};
        std::optional<qint64> revision{};
        std::optional<QString> tableNote{};
        bool clearTableNote = false;
        std::optional<QString> customerName{};
        bool clearCustomerName = false;
        std::optional<QString> customerPhone{};
        bool clearCustomerPhone = false;
        std::optional<QDateTime> deliveryAt{};
        bool clearDeliveryAt = false;
        std::optional<QStringList> deliveryLineIds{};
        std::optional<QDateTime> deliveredAt{};
        bool clearDeliveredAt = false;
        std::optional<QString> deliveredByDeviceId{};
        bool clearDeliveredByDeviceId = false;
        std::optional<QDateTime> suiteClaimedAt{};
        std::optional<QStringList> reviewedDuplicatePairKeys{};
        std::optional<QString> mergedIntoTableId{};
        std::optional<QDateTime> mergedAt{};
        std::optional<QDateTime> openedAt{};
        std::optional<QDateTime> updatedAt{};
        std::optional<QDateTime> closedAt{};
        bool clearClosedAt = false;
        std::optional<QString> quoteId{};
        bool clearQuoteId = false;
        std::optional<QDateTime> quotedAt{};
        bool clearQuotedAt = false;
        std::optional<bool> isPaid{};
        std::optional<RoomPaymentMethod> paymentMethod{};
        std::optional<QString> paymentMethodKey{};
        std::optional<QString> paymentMethodLabel{};
        // Clears method, key and label together.
        bool clearPaymentMethod = false;
        std::optional<QDateTime> paidAt{};
        bool clearPaidAt = false;
        std::optional<QList<RoomPaymentEntry>> payments{};
        std::optional<double> discountAmount{};
        std::optional<QString> discountLabel{};
        bool clearDiscountLabel = false;
        std::optional<QDateTime> discountedAt{};
        bool clearDiscountedAt = false;
        std::optional<QList<ArticleDiscount>> articleDiscounts{};
    };
    RoomTableState copyWith(const Changes &changes) const;

    // Identity.
    QString orderType() const; // "takeaway" or "dine_in"
    qint64 trackingNumber() const;
    bool hasAssignedNumbers() const;
    QString displayLabel() const;
    bool hasTableNote() const;
    bool hasLines() const;
    bool hasPendingLines() const;
    bool hasMeaningfulData() const;
    bool isCancelledEmptySession() const;
    // Left the service as a quote: its lines live on only in the quote's copy, never to be sent.
    bool isTurnedIntoQuote() const;
    // Lines waiting to be sent that the service can still send (none once turned into a quote).
    int pendingLineCount() const;

    // Delivery.
    QList<RoomOrderLine> deliveryTrackableLines() const;
    QSet<QString> normalizedDeliveryLineIds() const;
    int deliveredLineCount() const;
    int deliveryTotalLineCount() const;
    bool isFullyDelivered() const;
    RoomDeliveryStatus deliveryStatus() const;
    std::optional<QString> deliveryTimeLabel() const; // "HH:mm"
    std::optional<QString> deliveryDateLabel() const; // "dd/MM/yyyy"
    bool hasDeliveryTracking() const;

    // Settlement; money compared with kMoneyTolerance.
    double total() const;
    double effectiveDiscountAmount() const;
    bool hasDiscount() const;
    double payableTotal() const;
    double paidTotal() const;
    double remainingTotal() const;
    double tipTotal() const;
    bool isPartiallyPaid() const;
    bool isSettled() const;
    RoomSettlementStatus settlementStatus() const;
    std::optional<QString> resolvedPaymentMethodKey() const;
    std::optional<QString> resolvedPaymentMethodLabel() const;
    double accountChargeTotal() const;
    double actualCollectedTotal() const;
    bool hasCustomerAccountCharge() const;
    bool isSettledOnCustomerAccount() const;
    bool isPartlySettledOnCustomerAccount() const;
    QString accountingSettlementLabel() const;

    // Payment screens.
    // More than one distinct method key (trimmed, lower case, empty ones left out).
    bool hasMixedPayments() const;
    // Quantities allocated by every payment, per line id.
    QMap<QString, qint64> paidQuantitiesByLineId() const;
    // The next share of a split by covers; the last share takes the exact rest.
    std::optional<double> nextShareAmount() const;
    // Nothing of the ticket was charged to a customer account.
    bool canBeMarkedUnpaid() const;

    friend bool operator==(const RoomTableState &, const RoomTableState &) = default;
};

} // namespace orders
