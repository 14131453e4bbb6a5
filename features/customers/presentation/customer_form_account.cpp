/*
 * Builds an account from a form's properties, read by name; one that is missing reads as empty
 * text. The display name comes first because without it there is no account, and the other fields
 * are then copied.
 */
#include "customer_form_account.h"

namespace customers {

std::optional<orders::CustomerAccount> customerAccountOfForm(const QObject &form)
{
    const auto text = [&form](const char *name) { return form.property(name).toString(); };
    orders::CustomerAccount account;
    // Trimmed for the display name only: a company name of spaces counts as empty here, while the
    // fields below keep the text as typed.
    account.displayName = orders::customerDisplayName({.civility = text("civility"),
                                                       .companyName = text("companyName").trimmed(),
                                                       .contactName = text("contactName").trimmed(),
                                                       .firstName = text("firstName").trimmed(),
                                                       .lastName = text("lastName").trimmed()});
    if (account.displayName.isEmpty())
        return std::nullopt;
    // A form without this property gives an individual, since an invalid variant converts to
    // false.
    account.type = form.property("business").toBool() ? orders::CustomerAccountType::business
                                                       : orders::CustomerAccountType::individual;
    account.civility = text("civility");
    account.firstName = text("firstName");
    account.lastName = text("lastName");
    account.companyName = text("companyName");
    account.contactName = text("contactName");
    account.phone = text("phone");
    account.email = text("email");
    account.address = text("address");
    // A blank country becomes France; any other text is kept with its spaces.
    account.country = text("country").trimmed().isEmpty() ? QStringLiteral("France") : text("country");
    account.taxId = text("taxId");
    account.vatNumber = text("vatNumber");
    account.notes = text("notes");
    return account;
}

} // namespace customers
