#pragma once

#include "features/payment/domain/cash_payment_method.h"

#include "platform/docdb/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace payment {

// Restaurant-wide options of the cash register: payment methods, discount switches,
// the network cash drawer. Read through fromMap, the methods always start with the
// six system methods and hold at least one enabled method.
struct CashRegisterSettings {
    QList<CashPaymentMethod> paymentMethods = CashPaymentMethod::systemMethods();
    bool discountsEnabled = false;
    bool discountPercentEnabled = true;
    bool discountAmountEnabled = true;
    double maxDiscountPercent = 100.0; // 1..100
    bool cashDrawerEnabled = false;
    QString cashDrawerIp;
    // Kept as stored even out of 1..65535: the drawer command picks another port then.
    qint64 cashDrawerPort = 9100;
    QString cashDrawerKickHex = QStringLiteral("1B700019FA");

    static const CashRegisterSettings &defaults();

    struct Changes {
        std::optional<QList<CashPaymentMethod>> paymentMethods{};
        std::optional<bool> discountsEnabled{};
        std::optional<bool> discountPercentEnabled{};
        std::optional<bool> discountAmountEnabled{};
        std::optional<double> maxDiscountPercent{};
        std::optional<bool> cashDrawerEnabled{};
        std::optional<QString> cashDrawerIp{};
        std::optional<qint64> cashDrawerPort{};
        std::optional<QString> cashDrawerKickHex{};
    };
    CashRegisterSettings copyWith(const Changes &changes) const;

    // No map reads as the defaults; a list or number key holding another kind of
    // value throws orders::StoredTypeError.
    static CashRegisterSettings fromMap(const std::optional<docdb::Map> &map);
    docdb::Map toMap() const;

    // Enabled methods with a label, in list order.
    QList<CashPaymentMethod> enabledPaymentMethods() const;

    friend bool operator==(const CashRegisterSettings &, const CashRegisterSettings &) = default;

private:
    static QList<CashPaymentMethod> mergeWithDefaults(const QList<CashPaymentMethod> &stored);
};

} // namespace payment
