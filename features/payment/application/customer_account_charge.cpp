// Putting a part of a ticket on a customer's account, and the receipt of that debit.
#include "payment_flow_core.h"

#include "features/orders/application/payment_actions.h"
#include "features/orders/domain/money.h"
#include "features/orders/domain/payment_method_resolution.h"
#include "features/orders/domain/room_table_state_labels.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace payment {

using orders::RoomTableState;

// Checks the ticket, has the customer picked and confirmed, records the charge, then looks for it
// in the session. Each exit before the recording leaves the ticket unwritten. The answer is true
// only when the entry was found; false after the recording can also mean that the sheet was closed
// meanwhile, in which case the outcome is not looked up.
QCoro::Task<bool> PaymentFlowCore::recordPartOnCustomerAccount(QList<orders::RoomPaymentLineAllocation> allocations,
                                                               double amount)
{
    // Held in the coroutine frame so that the core outlives every wait, even if its owner lets go
    // while a dialog is open.
    const auto self = shared_from_this();
    PaymentDialogHost &host = *self->m_host;
    // A snapshot from before the charge: it gives the amount still due for the checks and the
    // ticket label for the receipt.
    const auto before = self->session();
    if (!before) {
        host.showSnackBar(QStringLiteral("Commande introuvable."));
        co_return false;
    }
    const double remaining = before->remainingTotal();
    if (remaining <= orders::kMoneyTolerance) {
        host.showSnackBar(QStringLiteral("Cette commande est deja reglee."));
        co_return false;
    }
    // Caps the charge at what is due: 50.00 asked with 30.00 remaining becomes 30.00.
    amount = std::min(amount, remaining);
    // The negated comparison also refuses NaN, which std::min lets through here and for which a
    // plain "<=" test would be false.
    if (!(amount > orders::kMoneyTolerance)) {
        host.showSnackBar(QStringLiteral("Montant de paiement invalide."));
        co_return false;
    }
    // Refused before the picker: a charge that settles the ticket closes it.
    if (orders::accountChargeClosesWithPendingLines(*before, amount)) {
        host.showSnackBar(orders::kPendingLinesCloseRefusal);
        co_return false;
    }
    auto picking = host.askCustomerAccount();
    const auto account = co_await picking;
    if (!account || !host.isShown())
        co_return false;
    // The last argument tells the dialog whether the charge settles the ticket: 30.00 of 30.00
    // does, 10.00 of 30.00 does not.
    auto confirming = host.confirmAccountCharge(*account, amount, amount >= remaining - orders::kMoneyTolerance);
    const bool confirmed = co_await confirming;
    if (!confirmed || !host.isShown())
        co_return false;

    // The id is drawn before the recording so that the same value can identify the entry in the
    // session afterwards.
    const QString paymentId = self->m_services.newPaymentId();
    orders::PaymentActions payments(self->m_services.controller);
    auto recording = payments.recordCustomerAccountPayment(self->m_tableId, account->id, account->displayName,
                                                           allocations, paymentId, amount);
    const QString message = co_await recording;
    if (!host.isShown())
        co_return false;

    // The controller's answer alone does not tell a written charge: look for it.
    const auto after = self->session();
    // Points into the payments of the session copy above, so it must not be used beyond that
    // copy's life.
    const orders::RoomPaymentEntry *charged = nullptr;
    if (after) {
        const auto found = std::find_if(after->payments.begin(), after->payments.end(),
                                        [&](const auto &entry) { return entry.id == paymentId; });
        if (found != after->payments.end())
            charged = &*found;
    }
    if (!charged) {
        host.showSnackBar(message);
        co_return false;
    }
    // The receipt states the amount found in the recorded entry, not the one requested; NaN counts
    // as zero.
    const double chargedAmount = std::isnan(charged->amount) ? 0.0 : orders::sanitizedAmount(charged->amount);
    const QString receipt = buildAccountDebitReceipt(*account, *before, chargedAmount, self->m_services.now());
    // The snack bar has no time limit and may outlive the core. The weak pointer avoids keeping
    // the core alive for it; once the core is gone, or without a share service, the button does
    // nothing.
    const std::weak_ptr<PaymentFlowCore> weak = self;
    host.showSnackBar(account->displayName + QStringLiteral(" : ") + message, std::nullopt,
                      SnackBarAction{QStringLiteral("Envoyer"), [weak, receipt] {
                                         if (const auto core = weak.lock(); core && core->m_services.share)
                                             core->m_services.share(receipt, QString());
                                     }});
    co_return true;
}

// One entry per line; the empty one leaves a blank line before the closing sentence. An amount of
// 12.5 is written "12.50 EUR".
QString PaymentFlowCore::buildAccountDebitReceipt(const orders::CustomerAccount &account,
                                                  const RoomTableState &session, double amount, const QDateTime &now)
{
    return QStringList{
        QStringLiteral("Justificatif compte client"),
        QStringLiteral("Date : ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
        QStringLiteral("Client : ") + account.displayName,
        QStringLiteral("Ticket : ") + orders::kitchenLabel(session),
        QStringLiteral("Montant mis sur compte : ") + QString::number(amount, 'f', 2) + QStringLiteral(" EUR"),
        QStringLiteral("Type : Debit client"),
        QString(),
        QStringLiteral("Ce montant a ete ajoute au compte client."),
    }
        .join(QLatin1Char('\n'));
}

} // namespace payment
