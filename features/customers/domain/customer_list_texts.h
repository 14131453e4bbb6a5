#pragma once

#include "features/orders/domain/customer_account.h"

#include <QList>
#include <QString>

namespace customers {

enum class CustomerVisibility { active, inactive, all };

// The accounts of a visibility whose display name, phone, e-mail, company or contact name
// holds the trimmed query in any case; the stream's order is kept.
QList<orders::CustomerAccount> filterCustomerAccounts(const QList<orders::CustomerAccount> &accounts,
                                                      CustomerVisibility visibility, const QString &query);
// "Aucun client actif.", "Aucun client desactive." or "Aucun client pour le moment.".
QString emptyCustomerListText(CustomerVisibility visibility);
// "Professionnel" or "Particulier", "Desactive", the phone and the e-mail, joined by " - ".
QString customerCardSubtitle(const orders::CustomerAccount &account);
// Whether the balance counts: further than 0.0001 from zero.
bool hasCustomerBalance(double balance);
// "Du 12.50 EUR" or "Credit 3.00 EUR".
QString customerBalanceChipText(double balance);
// How a balance is marked on its card; the theme gives each its colour (balanceTones).
enum class CustomerBalanceTone { none = 0, owed = 1, credit = 2 };
CustomerBalanceTone customerBalanceTone(double balance);

} // namespace customers
