/*
 * Filters the customer list and supplies its texts: the empty-list message, the card subtitle, and
 * the balance chip with its tone. An account is kept when it passes both the visibility choice and
 * the search. The balance helpers share one threshold, so a chip and its tone agree on what counts
 * as zero as long as hasCustomerBalance is asked first.
 */
#include "customer_list_texts.h"

#include <cmath>

namespace customers {

namespace {

constexpr double balanceEpsilon = 0.0001;

bool visible(const orders::CustomerAccount &account, CustomerVisibility visibility)
{
    switch (visibility) {
    case CustomerVisibility::active:
        return account.active;
    case CustomerVisibility::inactive:
        return !account.active;
    case CustomerVisibility::all:
        break;
    }
    return true;
}

// The query must already be trimmed and in lower case, since only the fields are lowered here.
// Each field is searched alone, so a query spanning a name and a phone number finds nothing, and
// "0612" does not match "06 12".
bool matches(const orders::CustomerAccount &account, const QString &query)
{
    if (query.isEmpty())
        return true;
    for (const QString *field : {&account.displayName, &account.phone, &account.email, &account.companyName,
                                 &account.contactName})
        if (field->toLower().contains(query))
            return true;
    return false;
}

} // namespace

QList<orders::CustomerAccount> filterCustomerAccounts(const QList<orders::CustomerAccount> &accounts,
                                                      CustomerVisibility visibility, const QString &query)
{
    // Prepared once for the whole list; a query of spaces becomes empty and keeps each visible
    // account. The input order is preserved.
    const QString needle = query.trimmed().toLower();
    QList<orders::CustomerAccount> kept;
    for (const auto &account : accounts)
        if (visible(account, visibility) && matches(account, needle))
            kept << account;
    return kept;
}

QString emptyCustomerListText(CustomerVisibility visibility)
{
    switch (visibility) {
    case CustomerVisibility::active:
        return QStringLiteral("Aucun client actif.");
    case CustomerVisibility::inactive:
        return QStringLiteral("Aucun client desactive.");
    case CustomerVisibility::all:
        break;
    }
    return QStringLiteral("Aucun client pour le moment.");
}

// An inactive business with only a phone gives "Professionnel - Desactive - " followed by the
// number; blank contacts leave no stray separator.
QString customerCardSubtitle(const orders::CustomerAccount &account)
{
    QStringList parts{account.type == orders::CustomerAccountType::business ? QStringLiteral("Professionnel")
                                                                            : QStringLiteral("Particulier")};
    if (!account.active)
        parts << QStringLiteral("Desactive");
    for (const QString &contact : {account.phone.trimmed(), account.email.trimmed()})
        if (!contact.isEmpty())
            parts << contact;
    return parts.join(QStringLiteral(" - "));
}

bool hasCustomerBalance(double balance)
{
    return std::abs(balance) > balanceEpsilon;
}

// Meant for balances that pass hasCustomerBalance: 0 would read "Credit 0.00 EUR". The sign goes
// into the wording, so -12.5 gives "Credit 12.50 EUR".
QString customerBalanceChipText(double balance)
{
    if (balance > 0)
        return QStringLiteral("Du ") + QString::number(balance, 'f', 2) + QStringLiteral(" EUR");
    return QStringLiteral("Credit ") + QString::number(std::abs(balance), 'f', 2) + QStringLiteral(" EUR");
}

// A balance of exactly 0.0001 either way still has the tone none, matching the strict comparison
// in hasCustomerBalance.
CustomerBalanceTone customerBalanceTone(double balance)
{
    if (balance > balanceEpsilon)
        return CustomerBalanceTone::owed;
    if (balance < -balanceEpsilon)
        return CustomerBalanceTone::credit;
    return CustomerBalanceTone::none;
}

} // namespace customers
