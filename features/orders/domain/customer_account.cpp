/*
 * Turns customer accounts into stored document maps and back, and builds the name shown for a
 * customer. Writing trims each text, while reading keeps texts as stored, so stray spaces in an
 * old document go away at its next save. Both directions replace a blank country with France. The
 * id travels beside the map, so callers must pass it to fromMap themselves. The key texts are
 * repeated in toMap and fromMap and have to stay equal, or a field is lost on the way back.
 */
#include "customer_account.h"

#include "core/format/iso_date_time.h"
#include "features/orders/domain/stored_fields.h"

#include <QStringList>

namespace orders {

namespace {

const QString kFrance = QStringLiteral("France");

// A store timestamp as its date; any other value through its text form.
std::optional<QDateTime> readAccountDate(const docdb::Map &map, const QString &key)
{
    // A null pointer means the key is absent, which gives no date rather than a default one.
    const auto *value = stored::find(map, key);
    if (!value)
        return std::nullopt;
    // Timestamps are brought to local time.
    if (value->isTimestamp())
        return value->toTimestamp().toLocalDateTime();
    return core::parseIsoDateTime(value->toText());
}

} // namespace

QString storageValue(CustomerAccountType value)
{
    // Only these two words are ever written, although the reader accepts more.
    return value == CustomerAccountType::business ? QStringLiteral("business") : QStringLiteral("individual");
}

CustomerAccountType customerAccountTypeFromStorageValue(const QString &text)
{
    // Trimming and lowering make " Company " read as business. The next save then writes it as
    // "business", so the synonyms disappear from documents over time.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("business") || t == QLatin1String("professional") || t == QLatin1String("company"))
        return CustomerAccountType::business;
    return CustomerAccountType::individual;
}

QString CustomerAccountTypeLabel::label(CustomerAccountType value)
{
    // These labels are for display and must not be stored: "Professionnel" is none of the words
    // the reader knows and would come back as individual.
    return value == CustomerAccountType::business ? QStringLiteral("Professionnel") : QStringLiteral("Particulier");
}

CustomerAccountType CustomerAccountTypeLabel::fromStorageValue(const std::optional<QString> &text)
{
    return customerAccountTypeFromStorageValue(text.value_or(QString()));
}

docdb::Map CustomerAccount::toMap() const
{
    // Trimmed once because the result is both tested for emptiness and stored.
    const QString trimmedCountry = country.trimmed();
    docdb::Map map;
    map.insert(QStringLiteral("type"), storageValue(type));
    map.insert(QStringLiteral("displayName"), displayName.trimmed());
    map.insert(QStringLiteral("civility"), civility.trimmed());
    map.insert(QStringLiteral("firstName"), firstName.trimmed());
    map.insert(QStringLiteral("lastName"), lastName.trimmed());
    map.insert(QStringLiteral("companyName"), companyName.trimmed());
    map.insert(QStringLiteral("contactName"), contactName.trimmed());
    map.insert(QStringLiteral("phone"), phone.trimmed());
    map.insert(QStringLiteral("email"), email.trimmed());
    map.insert(QStringLiteral("address"), address.trimmed());
    // A country of spaces only is stored as France, the same fallback fromMap applies.
    map.insert(QStringLiteral("country"), trimmedCountry.isEmpty() ? kFrance : trimmedCountry);
    map.insert(QStringLiteral("taxId"), taxId.trimmed());
    map.insert(QStringLiteral("vatNumber"), vatNumber.trimmed());
    map.insert(QStringLiteral("notes"), notes.trimmed());
    map.insert(QStringLiteral("active"), active);
    // Both date keys are inserted even when the account has no date; dateValue decides what stands
    // for the absence.
    map.insert(QStringLiteral("createdAt"), stored::dateValue(createdAt));
    map.insert(QStringLiteral("updatedAt"), stored::dateValue(updatedAt));
    return map;
}

CustomerAccount CustomerAccount::fromMap(const QString &id, const docdb::Map &map)
{
    CustomerAccount a;
    a.id = id;
    a.type = customerAccountTypeFromStorageValue(stored::text(map, QStringLiteral("type")));
    a.displayName = stored::text(map, QStringLiteral("displayName"));
    a.civility = stored::text(map, QStringLiteral("civility"));
    a.firstName = stored::text(map, QStringLiteral("firstName"));
    a.lastName = stored::text(map, QStringLiteral("lastName"));
    a.companyName = stored::text(map, QStringLiteral("companyName"));
    a.contactName = stored::text(map, QStringLiteral("contactName"));
    a.phone = stored::text(map, QStringLiteral("phone"));
    a.email = stored::text(map, QStringLiteral("email"));
    a.address = stored::text(map, QStringLiteral("address"));
    const QString country = stored::text(map, QStringLiteral("country"));
    // Trimming serves the emptiness test only: " Spain " is kept with its spaces.
    a.country = country.trimmed().isEmpty() ? kFrance : country;
    a.taxId = stored::text(map, QStringLiteral("taxId"));
    a.vatNumber = stored::text(map, QStringLiteral("vatNumber"));
    a.notes = stored::text(map, QStringLiteral("notes"));
    const auto *active = stored::find(map, QStringLiteral("active"));
    // Only a stored boolean false deactivates the account. An absent key, or a value of another
    // type such as the text "false", leaves it active.
    a.active = !(active && active->isBool() && !active->toBool());
    a.createdAt = readAccountDate(map, QStringLiteral("createdAt"));
    a.updatedAt = readAccountDate(map, QStringLiteral("updatedAt"));
    return a;
}

CustomerAccount CustomerAccount::copyWith(const Changes &changes) const
{
    CustomerAccount copy = *this;
    // An unset change keeps the current value, while a set but empty name does replace it. For
    // updatedAt this means a copy can move the date but not clear it.
    if (changes.displayName)
        copy.displayName = *changes.displayName;
    if (changes.updatedAt)
        copy.updatedAt = changes.updatedAt;
    return copy;
}

QString customerDisplayName(const CustomerNameParts &parts)
{
    QStringList words;
    // Blank parts are skipped before joining, so no double or trailing space appears: "Mme",
    // "Durand" and a blank first name give "Mme Durand".
    for (const QString &word : {parts.civility, parts.lastName, parts.firstName}) {
        if (!word.trimmed().isEmpty())
            words.append(word.trimmed());
    }
    // The first non-empty candidate wins, so the order of this list is the order of preference.
    for (const QString &candidate : {words.join(QLatin1Char(' ')), parts.companyName.trimmed(), parts.contactName.trimmed()}) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

} // namespace orders
