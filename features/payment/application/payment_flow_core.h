#pragma once

#include "features/payment/application/payment_dialog_host.h"
#include "features/payment/application/payment_flow_services.h"

#include "features/orders/domain/room_payment_line_allocation.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace payment {

// Takes the money of one order session: every way of paying ends in one guarded
// routine that asks for the method, runs the cash sheets or the account charge,
// turns a surplus into a tip and records the payment through the order controller.
// After every wait it stops quietly when the sheet is gone.
class PaymentFlowCore : public std::enable_shared_from_this<PaymentFlowCore> {
public:
    PaymentFlowCore(QString tableId, PaymentFlowServices services, std::shared_ptr<PaymentDialogHost> host);

    const QString &tableId() const { return m_tableId; }
    std::optional<orders::RoomTableState> session() const;
    CashRegisterSettings configuredSettings() const;
    QList<CashPaymentMethod> configuredPaymentMethods() const;
    // True while a payment is being chosen and recorded.
    bool isBusy() const { return m_busy; }

    // The tiles of the actions panel.
    QCoro::Task<void> settleRemaining();
    QCoro::Task<void> openKeyboardPayment();
    QCoro::Task<void> openItemSelection();
    QCoro::Task<void> openSharePayment();
    QCoro::Task<void> openViewList();

    // The discount tiles; the settings are tested again when they start.
    QCoro::Task<void> openDiscountAmount();
    QCoro::Task<void> openDiscountPercentChoice();
    QCoro::Task<void> openItemPercentDiscount();
    QCoro::Task<void> openGiftDiscount();

    // Does nothing while another payment runs.
    QCoro::Task<void> chooseMethodAndRecord(orders::RoomTableState order, double amount,
                                            QList<orders::RoomPaymentLineAllocation> allocations = {});
    QCoro::Task<void> afterPaymentRecorded();
    QCoro::Task<void> showFinalization(orders::RoomTableState order);
    // The finalization sheet's share action: "Ticket copie pour envoi." when the text
    // went to the clipboard instead.
    std::optional<QString> shareTicket(const orders::RoomTableState &fallback) const;

    // True when the charge is found in the session afterwards.
    QCoro::Task<bool> recordPartOnCustomerAccount(QList<orders::RoomPaymentLineAllocation> allocations,
                                                  double amount);
    static QString buildAccountDebitReceipt(const orders::CustomerAccount &account,
                                            const orders::RoomTableState &session, double amount,
                                            const QDateTime &now);

    const PaymentFlowServices &services() const { return m_services; }
    PaymentDialogHost &host() const { return *m_host; }

private:
    // Why nothing may be paid here any more: the session left the open list (closed,
    // here or elsewhere, or removed). Nothing when it is still open.
    QCoro::Task<std::optional<QString>> paymentRefusal() const;
    QCoro::Task<void> chooseMethodAndRecordOnce(QList<orders::RoomPaymentLineAllocation> allocations,
                                                orders::RoomTableState order, double typed);
    bool amountDiscountAllowed() const;
    bool percentDiscountAllowed() const;
    void showDiscountDisabledMessage() const;
    // The reason of a discount above 0; none when the user gave none.
    QCoro::Task<std::optional<QString>> askReason();
    // A typed percentage cut to 0..max, with its reason when above 0.
    struct PercentEntry {
        double typed = 0.0;
        double percent = 0.0;
        std::optional<QString> reason{};
    };
    QCoro::Task<std::optional<PercentEntry>> askPercent(QString title, double max);
    orders::RoomTableState currentOr(const orders::RoomTableState &fallback) const;
    static QCoro::Task<QString> closeSession(std::weak_ptr<PaymentFlowCore> weak);
    static QCoro::Task<QString> printReceipt(std::weak_ptr<PaymentFlowCore> weak, orders::RoomTableState fallback);
    static QCoro::Task<std::optional<QString>> readyShare(std::optional<QString> message);

    QString m_tableId;
    PaymentFlowServices m_services;
    std::shared_ptr<PaymentDialogHost> m_host;
    bool m_busy = false;
};

} // namespace payment
