/*
 * Holds the fields of a customer form and turns them into an account. Loading an existing account
 * fills the fields and keeps the original, from which submitting takes what the form does not
 * edit. Submitting needs a name that can be displayed; without one there is no account and no
 * signal.
 */
#include "customer_account_form_model.h"

namespace payment {

void CustomerAccountFormModel::setInitial(const orders::CustomerAccount &account)
{
    // The kept copy is the source of the id, active state and creation date in submit, so an edit
    // does not lose them.
    m_initial = account;
    m_business = account.type == orders::CustomerAccountType::business;
    m_civility = account.civility;
    m_firstName = account.firstName;
    m_lastName = account.lastName;
    m_companyName = account.companyName;
    m_contactName = account.contactName;
    m_phone = account.phone;
    m_email = account.email;
    m_address = account.address;
    m_country = account.country.trimmed().isEmpty() ? QStringLiteral("France") : account.country;
    m_taxId = account.taxId;
    m_vatNumber = account.vatNumber;
    m_notes = account.notes;
    // Both signals come after the last assignment, so a handler that reads any field sees the new
    // account in full.
    emit modeChanged();
    emit fieldsChanged();
}

QString CustomerAccountFormModel::title() const
{
    return editMode() ? QStringLiteral("Modifier client") : QStringLiteral("Ajouter client");
}

QString CustomerAccountFormModel::submitLabel() const
{
    return editMode() ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
}

// Builds a fresh account on each call and changes nothing in the form. The name parts are trimmed
// only to compute the display name; the fields themselves are passed on as typed.
std::optional<orders::CustomerAccount> CustomerAccountFormModel::submit() const
{
    const QString name = orders::customerDisplayName({.civility = m_civility,
                                                      .companyName = m_companyName.trimmed(),
                                                      .contactName = m_contactName.trimmed(),
                                                      .firstName = m_firstName.trimmed(),
                                                      .lastName = m_lastName.trimmed()});
    // Spaces alone in the name fields do not count as a name, since they were trimmed above.
    if (name.isEmpty())
        return std::nullopt;
    orders::CustomerAccount account;
    // An account that was not loaded from an existing one has an empty id, is active and has no
    // creation date.
    account.id = m_initial ? m_initial->id : QString();
    account.type = m_business ? orders::CustomerAccountType::business : orders::CustomerAccountType::individual;
    account.civility = m_civility;
    account.displayName = name;
    account.firstName = m_firstName;
    account.lastName = m_lastName;
    account.companyName = m_companyName;
    account.contactName = m_contactName;
    account.phone = m_phone;
    account.email = m_email;
    account.address = m_address;
    // The country can be blanked after loading, so the default is applied here as well as in
    // setInitial.
    account.country = m_country.trimmed().isEmpty() ? QStringLiteral("France") : m_country;
    account.taxId = m_taxId;
    account.vatNumber = m_vatNumber;
    account.notes = m_notes;
    account.active = m_initial ? m_initial->active : true;
    account.createdAt = m_initial ? m_initial->createdAt : std::nullopt;
    account.updatedAt = std::nullopt;
    return account;
}

// The account built here serves only as the validity check and is then dropped; a false result
// means that no name could be formed.
bool CustomerAccountFormModel::trySubmit()
{
    if (!submit())
        return false;
    emit submitted();
    return true;
}

} // namespace payment
