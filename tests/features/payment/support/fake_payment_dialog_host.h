/*
 * Stands in for the real payment dialogs so a test can script a whole payment flow. A dialog
 * method first adds a text line to shownDialogs, then, if it has an answer to give, takes it from
 * the front of the matching queue. The test fills the queues in the order the flow will ask, and
 * reads the recorded lines, snack bars and captured actions afterwards. Apart from a held method
 * picker, the dialogs answer without waiting for the event loop.
 */
#pragma once

#include "features/payment/application/payment_dialog_host.h"

#include <QCoroTimer>

#include <QStringList>

#include <chrono>
#include <deque>

namespace paymenttest {

// Answers every dialog from queues filled by the test (an empty queue dismisses),
// writes down what each dialog was shown, and can hold the method picker open.
class FakePaymentDialogHost final : public payment::PaymentDialogHost {
public:
    // The dialog methods do not look at this flag: they answer even when it is false.
    bool shown = true;
    // Read again on each poll in askPaymentMethod, so clearing it releases a picker that is
    // already open.
    bool holdMethodPicker = false;
    // Stays above zero while a picker is held, so a test can wait for it before acting behind the
    // open dialog.
    int methodPickersOpen = 0;

    // A queued std::nullopt is a dismissal that uses up one turn: {nullopt, x} dismisses the first
    // picker and answers x to the second.
    std::deque<std::optional<payment::CashPaymentMethod>> methods;
    std::deque<std::optional<double>> amounts;
    std::deque<std::optional<QString>> reasons;
    std::deque<std::optional<payment::DiscountPercentKind>> percentKinds;
    std::deque<std::optional<double>> cashReceived;
    // A bool has no separate dismissed state, so an empty queue reads as a refusal; push true to
    // let the flow go on.
    std::deque<bool> changeConfirmations;
    // Shared by the quantity sheet and the checkbox sheet, so entries must follow the order in
    // which the two are shown.
    std::deque<std::optional<payment::LineQuantities>> lineQuantities;
    std::deque<std::optional<orders::CustomerAccount>> customers;
    std::deque<bool> accountConfirmations;

    // One line per dialog shown, in order ("method 42.30 / 0.00", "received 50.00 / 42.30" ...).
    QStringList shownDialogs;
    QStringList snackBars;
    // Overwritten by each snack bar; one without an action resets it to nullopt.
    std::optional<payment::SnackBarAction> lastSnackAction;
    QList<QList<payment::CashPaymentMethod>> offeredMethods;
    // Kept because the sheet's task finishes at once; a test uses the actions from here
    // afterwards.
    std::optional<payment::PaymentFinalizationActions> finalization;

    bool isShown() const override { return shown; }

    QCoro::Task<std::optional<payment::CashPaymentMethod>> askPaymentMethod(
        QList<payment::CashPaymentMethod> offered, std::optional<double> amount,
        std::optional<double> remainingAfter) override
    {
        offeredMethods.append(offered);
        shownDialogs << QStringLiteral("method %1 / %2").arg(money(amount), money(remainingAfter));
        ++methodPickersOpen;
        // Sleeping hands control back to the event loop, which lets the test change the flag; a
        // loop without it would block the thread.
        while (holdMethodPicker)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        --methodPickersOpen;
        // The answer is taken after the hold ends, so it may be queued while the picker is open.
        co_return next(methods);
    }
    QCoro::Task<std::optional<double>> askPaymentAmount(QString title, std::optional<double> initialValue) override
    {
        // arg() with several arguments substitutes in one pass, so a title that contains "%2" is
        // kept as it is.
        shownDialogs << QStringLiteral("amount %1 [%2]").arg(title, money(initialValue));
        co_return next(amounts);
    }
    QCoro::Task<std::optional<QString>> askDiscountReason() override
    {
        shownDialogs << QStringLiteral("reason");
        co_return next(reasons);
    }
    QCoro::Task<std::optional<payment::DiscountPercentKind>> askDiscountPercentKind() override
    {
        shownDialogs << QStringLiteral("percent kind");
        co_return next(percentKinds);
    }
    QCoro::Task<std::optional<double>> showCashReceivedAmountSheet(double initialReceived, double due) override
    {
        shownDialogs << QStringLiteral("received %1 / %2").arg(money(initialReceived), money(due));
        co_return next(cashReceived);
    }
    QCoro::Task<bool> showCashChangeSheet(double change, double received, double due) override
    {
        shownDialogs << QStringLiteral("change %1 (%2 / %3)").arg(money(change), money(received), money(due));
        if (changeConfirmations.empty())
            co_return false;
        const bool confirmed = changeConfirmations.front();
        changeConfirmations.pop_front();
        co_return confirmed;
    }
    QCoro::Task<void> showTipInfo(QString text) override
    {
        shownDialogs << QStringLiteral("tip ") + text;
        co_return;
    }
    QCoro::Task<std::optional<payment::LineQuantities>> showPaymentLineQuantitySheet(
        payment::PaymentLineQuantityRequest request) override
    {
        shownDialogs << QStringLiteral("quantities ") + request.title;
        co_return next(lineQuantities);
    }
    QCoro::Task<std::optional<payment::LineQuantities>> showPaymentLineCheckboxSheet(
        QList<orders::RoomOrderLine>) override
    {
        shownDialogs << QStringLiteral("checkboxes");
        co_return next(lineQuantities);
    }
    QCoro::Task<void> showOrderItemsViewSheet(orders::RoomTableState) override
    {
        shownDialogs << QStringLiteral("items");
        co_return;
    }
    QCoro::Task<std::optional<orders::CustomerAccount>> askCustomerAccount() override
    {
        shownDialogs << QStringLiteral("customers");
        co_return next(customers);
    }
    QCoro::Task<bool> confirmAccountCharge(orders::CustomerAccount account, double amount, bool closesTicket) override
    {
        // The suffix carries its own leading space, so "confirm Ana 12.00" has no trailing blank
        // when the ticket stays open.
        shownDialogs << QStringLiteral("confirm %1 %2%3").arg(account.displayName, money(amount),
                                                               closesTicket ? QStringLiteral(" closes") : QString());
        co_return next(accountConfirmations);
    }
    QCoro::Task<void> showPaymentFinalizationSheet(payment::PaymentFinalizationActions actions) override
    {
        shownDialogs << QStringLiteral("finalization");
        finalization = std::move(actions);
        co_return;
    }
    void showSnackBar(QString message, std::optional<int>, std::optional<payment::SnackBarAction> action) override
    {
        snackBars << message;
        lastSnackAction = std::move(action);
    }

private:
    template <typename T>
    static T next(std::deque<T> &queue)
    {
        // front() on an empty deque is undefined, so this case must leave first; T{} is nullopt
        // for the optionals and false for bool.
        if (queue.empty())
            return T{};
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
    // Plain doubles convert to the optional, so one helper serves both: 42.3 gives "42.30", a
    // missing amount gives "-".
    static QString money(std::optional<double> value)
    {
        return value ? QString::number(*value, 'f', 2) : QStringLiteral("-");
    }
};

} // namespace paymenttest
