#pragma once

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/room_order_line.h"
#include "features/orders/domain/room_table_state.h"
#include "features/payment/domain/cash_payment_method.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace payment {

// Line id -> chosen quantity.
using LineQuantities = QMap<QString, qint64>;

struct PaymentLineQuantityRequest {
    QString actionLabel{};
    QList<orders::RoomOrderLine> lines{};
    QString title{};
    QString actionIcon = QStringLiteral("payments");
    QString leadingIcon = QStringLiteral("dish");
    LineQuantities paidQuantities{};
    bool showBulkActions = false;
};

enum class DiscountPercentKind { global, perArticle };

// The three actions of the finalization sheet; each answers the message to show
// (the share action none when there is nothing to say).
struct PaymentFinalizationActions {
    std::function<QCoro::Task<QString>()> close;
    std::function<QCoro::Task<QString>()> print;
    std::function<QCoro::Task<std::optional<QString>>()> share;
};

// A snack bar's action button.
struct SnackBarAction {
    QString label;
    std::function<void()> run;
};

// Every dialog and sheet the payment flow waits on. The screen implements it in
// QML; tests fake it. Each wait answers none when the dialog was dismissed.
class PaymentDialogHost {
public:
    virtual ~PaymentDialogHost() = default;

    // Whether the payment sheet is still on screen: checked after every wait.
    virtual bool isShown() const = 0;

    virtual QCoro::Task<std::optional<CashPaymentMethod>> askPaymentMethod(QList<CashPaymentMethod> offered,
                                                                          std::optional<double> amount,
                                                                          std::optional<double> remainingAfter) = 0;
    virtual QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initialValue) = 0;
    virtual QCoro::Task<std::optional<QString>> askDiscountReason() = 0;
    virtual QCoro::Task<std::optional<DiscountPercentKind>> askDiscountPercentKind() = 0;
    virtual QCoro::Task<std::optional<double>> showCashReceivedAmountSheet(double initialReceived, double due) = 0;
    // True when confirmed.
    virtual QCoro::Task<bool> showCashChangeSheet(double change, double received, double due) = 0;
    // Waits until the tip alert is closed, however it is closed.
    virtual QCoro::Task<void> showTipInfo(QString text) = 0;
    virtual QCoro::Task<std::optional<LineQuantities>> showPaymentLineQuantitySheet(
        PaymentLineQuantityRequest request) = 0;
    virtual QCoro::Task<std::optional<LineQuantities>> showPaymentLineCheckboxSheet(
        QList<orders::RoomOrderLine> lines) = 0;
    virtual QCoro::Task<void> showOrderItemsViewSheet(orders::RoomTableState session) = 0;
    // The customer picker, with "Ajouter client"; answers the chosen or created account.
    virtual QCoro::Task<std::optional<orders::CustomerAccount>> askCustomerAccount() = 0;
    // Asked once the customer is chosen, before anything is written; true when confirmed.
    virtual QCoro::Task<bool> confirmAccountCharge(orders::CustomerAccount account, double amount,
                                                   bool closesTicket) = 0;
    virtual QCoro::Task<void> showPaymentFinalizationSheet(PaymentFinalizationActions actions) = 0;
    // No duration: the snack bar stays until dismissed.
    virtual void showSnackBar(QString message, std::optional<int> durationMs = 4000,
                              std::optional<SnackBarAction> action = std::nullopt) = 0;
};

} // namespace payment
