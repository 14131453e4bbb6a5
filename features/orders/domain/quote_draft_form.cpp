/*
 * Holds the logic behind the quote draft dialog: prefilling from an order, taking over a customer
 * account, and turning the typed texts into a QuoteDraft. Fields stay as typed while the form is
 * edited; trimming and deposit parsing happen when draft() runs. The customer picker's filter is
 * here too.
 */
#include "quote_draft_form.h"

#include <cmath>

namespace orders {

QuoteDraftForm QuoteDraftForm::forOrder(const orders::RoomTableState &order, const QDateTime &now)
{
    QuoteDraftForm form;
    form.customerName = order.customerName.value_or(QString());
    form.phone = order.customerPhone.value_or(QString());
    const QString note = order.tableNote.value_or(QString());
    // A blank note leaves the label empty; another keeps its outer spaces until draft() trims
    // them.
    form.eventLabel = note.trimmed().isEmpty() ? QString() : note;
    form.conditions = QStringLiteral("Devis valable 30 jours. Prix TTC.");
    form.validUntil = now.addDays(30);
    return form;
}

void QuoteDraftForm::applyCustomer(const orders::CustomerAccount &account)
{
    // The contact fields are overwritten even where the account's are empty, so earlier typing
    // does not mix with the chosen account.
    linkedCustomerId = account.id;
    customerName = account.displayName;
    phone = account.phone;
    email = account.email;
    address = account.address;
    taxId = account.taxId;
    vatNumber = account.vatNumber;
}

orders::CustomerAccount QuoteDraftForm::startingAccount() const
{
    orders::CustomerAccount account;
    account.type = orders::CustomerAccountType::individual;
    account.displayName = customerName.trimmed();
    // The form has a single name field, so the whole text serves as both display name and last
    // name.
    account.lastName = customerName.trimmed();
    account.phone = phone;
    account.email = email;
    account.address = address;
    account.taxId = taxId;
    account.vatNumber = vatNumber;
    account.country = QStringLiteral("France");
    account.active = true;
    return account;
}

orders::QuoteDraft QuoteDraftForm::draft() const
{
    orders::QuoteDraft draft;
    draft.customer = {.customerId = linkedCustomerId,
                      .name = customerName.trimmed(),
                      .phone = phone.trimmed(),
                      .email = email.trimmed(),
                      .address = address.trimmed(),
                      .taxId = taxId.trimmed(),
                      .vatNumber = vatNumber.trimmed()};
    draft.validUntil = validUntil;
    draft.eventLabel = eventLabel.trimmed();
    draft.eventDate = eventDate;
    draft.depositAmount = depositFrom(depositText);
    draft.conditions = conditions.trimmed();
    return draft;
}

double QuoteDraftForm::depositFrom(const QString &text)
{
    bool ok = false;
    // Works on a copy, since replace changes the string in place. Grouped numbers do not parse:
    // "1.200,50" becomes "1.200.50" and yields 0.
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QList<orders::CustomerAccount> filterQuoteCustomers(const QList<orders::CustomerAccount> &customers,
                                                    const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return customers;
    QList<orders::CustomerAccount> kept;
    for (const auto &customer : customers) {
        for (const QString &field : {customer.displayName, customer.phone, customer.email, customer.companyName,
                                     customer.contactName}) {
            if (field.toLower().contains(needle)) {
                kept << customer;
                // Stops at the first matching field, so a customer matching by both name and
                // e-mail is listed once.
                break;
            }
        }
    }
    return kept;
}

} // namespace orders
