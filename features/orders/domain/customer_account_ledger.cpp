/*
 * Keeps running totals of a customer's movements and prepares what a movement's transaction merges
 * on the customer document. The two customerLedgerAfter functions read the ledger with ofCustomer,
 * apply the change to a copy and pass it to ledgerWrite. When no ledger can be read, only the
 * write count moves.
 */
#include "customer_account_ledger.h"

#include <algorithm>

namespace orders {

namespace {

// Shared by toMap and ofCustomer: renaming a key makes ledgers already stored read as none.
const QString kDebit = QStringLiteral("debitTotal");
const QString kCredit = QStringLiteral("creditTotal");
const QString kTicketless = QStringLiteral("ticketlessDebitTotal");
const QString kCount = QStringLiteral("movementCount");

docdb::Map ledgerWrite(const docdb::Map &customer, const std::optional<CustomerAccountLedger> &ledger)
{
    // The count rises even without a ledger, since a rebuild in progress relies on it to notice
    // this write. A stored count of 4 gives 5.
    docdb::Map merged{{QLatin1String(kCustomerLedgerWritesKey), customerLedgerWrites(customer) + 1}};
    // Without a ledger the key is left out: totals started from this one movement would miss the
    // earlier ones.
    if (ledger)
        merged.insert(QLatin1String(kCustomerLedgerKey), ledger->toMap());
    return merged;
}

} // namespace

double CustomerAccountLedger::openTicketTotal() const
{
    // Credits pay ticketless debits first. With debits 100, ticketless 30 and credits 50, 20
    // remain for tickets and 100 - 30 - 20 = 50 stays open.
    const double available = std::max(creditTotal - ticketlessDebitTotal, 0.0);
    // With credits of 120 the difference would be -20, hence the floor at 0.
    return std::max(debitTotal - ticketlessDebitTotal - available, 0.0);
}

CustomerAccountLedger CustomerAccountLedger::adding(const CustomerAccountMovement &movement) const
{
    CustomerAccountLedger next = *this;
    if (movement.type == CustomerAccountMovementType::credit) {
        next.creditTotal += movement.amount;
    } else {
        next.debitTotal += movement.amount;
        // This amount is in debitTotal as well, which is why openTicketTotal subtracts it.
        if (movement.ticketId.trimmed().isEmpty())
            next.ticketlessDebitTotal += movement.amount;
    }
    ++next.movementCount;
    return next;
}

CustomerAccountLedger CustomerAccountLedger::correctingCredit(double from, double to) const
{
    CustomerAccountLedger next = *this;
    // From 50 to 30 adds -20. The movement count stays, as no movement is added.
    next.creditTotal += to - from;
    return next;
}

CustomerAccountLedger CustomerAccountLedger::of(const QList<CustomerAccountMovement> &movements)
{
    CustomerAccountLedger ledger;
    for (const auto &movement : movements)
        ledger = ledger.adding(movement);
    return ledger;
}

docdb::Map CustomerAccountLedger::toMap() const
{
    return {{kDebit, debitTotal}, {kCredit, creditTotal}, {kTicketless, ticketlessDebitTotal}, {kCount, movementCount}};
}

std::optional<CustomerAccountLedger> CustomerAccountLedger::ofCustomer(const docdb::Map &customer)
{
    const docdb::Value stored = customer.value(QLatin1String(kCustomerLedgerKey));
    if (!stored.isMap())
        return std::nullopt;
    const docdb::Map map = stored.toMap();
    // One missing or non-numeric total rejects the whole ledger, as partial totals would give a
    // wrong balance.
    for (const QString &key : {kDebit, kCredit, kTicketless, kCount})
        if (!map.value(key).isNumber())
            return std::nullopt;
    return CustomerAccountLedger{.debitTotal = map.value(kDebit).toDouble(),
                                 .creditTotal = map.value(kCredit).toDouble(),
                                 .ticketlessDebitTotal = map.value(kTicketless).toDouble(),
                                 .movementCount = static_cast<qint64>(map.value(kCount).toDouble())};
}

qint64 customerLedgerWrites(const docdb::Map &customer)
{
    // An absent count reads 0, so the first write stores 1.
    const docdb::Value writes = customer.value(QLatin1String(kCustomerLedgerWritesKey));
    return writes.isNumber() ? static_cast<qint64>(writes.toDouble()) : 0;
}

docdb::Map customerLedgerAfterMovement(const docdb::Map &customer, const CustomerAccountMovement &movement)
{
    const auto ledger = CustomerAccountLedger::ofCustomer(customer);
    return ledgerWrite(customer, ledger ? std::optional(ledger->adding(movement)) : std::nullopt);
}

docdb::Map customerLedgerAfterCreditCorrection(const docdb::Map &customer, double from, double to)
{
    const auto ledger = CustomerAccountLedger::ofCustomer(customer);
    return ledgerWrite(customer, ledger ? std::optional(ledger->correctingCredit(from, to)) : std::nullopt);
}

} // namespace orders
