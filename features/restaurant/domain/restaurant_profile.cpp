/*
 * Converts the whole profile between stored maps and the struct, and applies partial changes. One
 * table of text fields drives reading, writing and copying, while numbers, sales modes and opening
 * hours are handled by hand in each of the three. Reading first flattens the nested profile under
 * the top-level keys, then lays the stored days over the default week, then fills the texts and
 * those that derive from others. Unreadable capacities and rates are replaced by fallbacks, but a
 * bad invoice number or day throws.
 */
#include "restaurant_profile.h"

#include "stored_numbers.h"

#include "core/format/copy_fields.h"
#include "core/format/iso_date_time.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace restaurant {

namespace {

using Profile = RestaurantProfile;

// How a text field reads when its key is absent or null.
enum class WhenMissing { Empty, Default };

// One row ties a stored key to the profile member and to its counterpart in Changes, so that loops
// can reach all three.
struct TextField {
    const char *key;
    QString Profile::*member;
    std::optional<QString> Profile::Changes::*change;
    WhenMissing whenMissing;
};

// The key is the member's own name, so renaming a member also changes the key it is stored under.
#define ORVANEL_TEXT_FIELD(field, missing) TextField{#field, &Profile::field, &Profile::Changes::field, missing}
constexpr auto E = WhenMissing::Empty;
constexpr auto D = WhenMissing::Default;
// A text field without a row here is neither read, written nor copied with changes. E gives an
// empty text even where the struct has a default of its own, as for latePenaltyTerms.
const std::array textFields = {
    ORVANEL_TEXT_FIELD(name, D),              ORVANEL_TEXT_FIELD(legalName, E),
    ORVANEL_TEXT_FIELD(tradeName, E),         ORVANEL_TEXT_FIELD(logoUrl, E),
    ORVANEL_TEXT_FIELD(address, E),           ORVANEL_TEXT_FIELD(addressLine1, E),
    ORVANEL_TEXT_FIELD(addressLine2, E),      ORVANEL_TEXT_FIELD(postalCode, E),
    ORVANEL_TEXT_FIELD(city, E),              ORVANEL_TEXT_FIELD(country, D),
    ORVANEL_TEXT_FIELD(phone, E),             ORVANEL_TEXT_FIELD(email, E),
    ORVANEL_TEXT_FIELD(billingPhone, E),      ORVANEL_TEXT_FIELD(billingEmail, E),
    ORVANEL_TEXT_FIELD(siren, E),             ORVANEL_TEXT_FIELD(siret, E),
    ORVANEL_TEXT_FIELD(vatNumber, E),         ORVANEL_TEXT_FIELD(legalForm, E),
    ORVANEL_TEXT_FIELD(shareCapital, E),      ORVANEL_TEXT_FIELD(rcsCity, E),
    ORVANEL_TEXT_FIELD(apeCode, E),           ORVANEL_TEXT_FIELD(iban, E),
    ORVANEL_TEXT_FIELD(bic, E),               ORVANEL_TEXT_FIELD(paymentTerms, D),
    ORVANEL_TEXT_FIELD(latePenaltyTerms, E),  ORVANEL_TEXT_FIELD(recoveryIndemnity, D),
    ORVANEL_TEXT_FIELD(invoicePrefix, D),     ORVANEL_TEXT_FIELD(invoiceLegalNotice, E),
    ORVANEL_TEXT_FIELD(currency, D),          ORVANEL_TEXT_FIELD(timezone, D),
    ORVANEL_TEXT_FIELD(locale, D),            ORVANEL_TEXT_FIELD(businessType, D),
    ORVANEL_TEXT_FIELD(managerContactName, E),
};
#undef ORVANEL_TEXT_FIELD

// Flattens the restaurant document; a map without a nested profile, such as the settings document,
// passes unchanged.
docdb::Map normalised(const docdb::Map &map)
{
    const docdb::Value nested = map.value(QStringLiteral("restaurantProfile"));
    if (!nested.isMap())
        return map;
    docdb::Map merged = nested.toMap();
    // Top-level keys are inserted last and win: a nested city "Lyon" under a top-level "Paris"
    // reads as "Paris". A top-level null replaces the nested value too.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

// Accepts a number or a text: "40" gives 40, while "40 places" does not parse and gives 0.
// Negative values are raised to 0.
int readCapacity(const docdb::Value &value)
{
    int capacity = 0;
    if (value.isNumber()) {
        capacity = detail::truncateToInt(value.toDouble());
    } else if (!value.isNull()) {
        bool ok = false;
        const int parsed = value.toText().toInt(&ok);
        capacity = ok ? parsed : 0;
    }
    return std::max(capacity, 0);
}

double readVat(const docdb::Value &value)
{
    constexpr double fallback = 10.0;
    if (value.isNumber())
        return value.toDouble();
    if (value.isNull())
        return fallback;
    bool ok = false;
    const double parsed = value.toText().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // A rate of "nan" or "inf" is never meant; it would poison every total.
    return ok && std::isfinite(parsed) ? parsed : fallback;
}

// Blank entries are dropped. If nothing is left the default modes are used, so a profile read from
// storage has at least one.
QStringList readSalesModes(const docdb::Value &value)
{
    QStringList modes;
    for (const auto &element : value.toArray()) {
        const QString mode = element.toText().trimmed();
        if (!mode.isEmpty())
            modes << mode;
    }
    return modes.isEmpty() ? Profile::defaultSalesModes() : modes;
}

} // namespace

// fromMap relies on this week holding each day from 1 to 7 once, in order.
QList<RestaurantOpeningHours> RestaurantProfile::defaultOpeningHours()
{
    QList<RestaurantOpeningHours> week;
    week.append(RestaurantOpeningHours{.day = 1, .isOpen = false});
    for (int day = 2; day <= 7; ++day) {
        week.append(RestaurantOpeningHours{.day = day,
                                           .isOpen = true,
                                           .lunchStart = QStringLiteral("12:00"),
                                           .lunchEnd = QStringLiteral("14:00"),
                                           .dinnerStart = QStringLiteral("19:00"),
                                           .dinnerEnd = QStringLiteral("21:30")});
    }
    return week;
}

// Accepts an English or French day name in any case, or a number: "Mardi" is at index 1 and gives
// 2, "7" gives 7, and "8" gives nothing.
std::optional<int> RestaurantProfile::dayNumberFromKey(const QString &key)
{
    static const std::array<std::pair<const char *, const char *>, 7> names = {{
        {"monday", "lundi"},
        {"tuesday", "mardi"},
        {"wednesday", "mercredi"},
        {"thursday", "jeudi"},
        {"friday", "vendredi"},
        {"saturday", "samedi"},
        {"sunday", "dimanche"},
    }};
    const QString lower = key.toLower();
    for (int i = 0; i < int(names.size()); ++i) {
        if (lower == QLatin1String(names[i].first) || lower == QLatin1String(names[i].second))
            return i + 1;
    }
    bool ok = false;
    const int number = key.toInt(&ok);
    if (ok && number >= 1 && number <= 7)
        return number;
    return std::nullopt;
}

RestaurantProfile RestaurantProfile::fromMap(const docdb::Map &input)
{
    // Not the same as a map with few keys: there, a missing field marked E becomes empty instead
    // of keeping the struct's default.
    if (input.isEmpty())
        return defaults();
    const docdb::Map map = normalised(input);
    const Profile fallback;
    Profile profile;

    // Stored hours come either as an array of days or as a map keyed by day; both end in this
    // list, still unordered and possibly with duplicates.
    QList<RestaurantOpeningHours> parsed;
    const docdb::Value hours = map.value(QStringLiteral("openingHours"));
    if (hours.isArray()) {
        for (const auto &element : hours.toArray()) {
            if (element.isMap())
                parsed << RestaurantOpeningHours::fromMap(element.toMap());
        }
    } else if (hours.isMap()) {
        const docdb::Map byDay = hours.toMap();
        for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
            const auto day = dayNumberFromKey(it.key());
            if (!day || !it.value().isMap())
                continue;
            // The key supplies the day only when the entry has none. An entry under "lundi" with
            // day 3 counts as Wednesday.
            docdb::Map entry = it.value().toMap();
            if (!entry.contains(QStringLiteral("day")))
                entry.insert(QStringLiteral("day"), *day);
            parsed << RestaurantOpeningHours::fromMap(entry);
        }
    }
    // Walking the default week, not the stored list, keeps seven days with Monday first. A day not
    // stored keeps its default hours, the first of two entries for one day wins, and a day outside
    // 1 to 7 is dropped.
    for (auto &day : profile.openingHours) {
        const auto found = std::find_if(parsed.cbegin(), parsed.cend(),
                                        [&day](const RestaurantOpeningHours &h) { return h.day == day.day; });
        if (found != parsed.cend())
            day = *found;
    }

    for (const auto &field : textFields) {
        const docdb::Value value = map.value(QString::fromLatin1(field.key));
        if (!value.isNull())
            profile.*field.member = value.toText();
        else
            profile.*field.member = field.whenMissing == WhenMissing::Default ? fallback.*field.member : QString();
    }
    // Tests the stored value, not the text: an absent or null trade name takes the name, but a
    // stored empty one stays empty. This has to follow the loop, which sets the name.
    if (map.value(QStringLiteral("tradeName")).isNull())
        profile.tradeName = profile.name;
    // Here an empty text is enough, so a stored blank first line is also filled from the address.
    if (profile.addressLine1.isEmpty())
        profile.addressLine1 = profile.address;

    // A stored 0 or -3 becomes 1, so numbering never starts below 1.
    profile.nextInvoiceNumber =
        std::max(detail::readWholeNumber(map.value(QStringLiteral("nextInvoiceNumber")), QStringLiteral("nextInvoiceNumber"), 1), 1);
    profile.capacity = readCapacity(map.value(QStringLiteral("capacity")));
    profile.defaultVatOnSite = readVat(map.value(QStringLiteral("defaultVatOnSite")));
    profile.defaultVatTakeaway = readVat(map.value(QStringLiteral("defaultVatTakeaway")));
    profile.enabledSalesModes = readSalesModes(map.value(QStringLiteral("enabledSalesModes")));
    return profile;
}

// Writes every field, empty texts included, so that merging the map into a document also
// overwrites a text that has been cleared.
docdb::Map RestaurantProfile::toMap() const
{
    docdb::Map map;
    for (const auto &field : textFields)
        map.insert(QString::fromLatin1(field.key), this->*field.member);
    docdb::Array modes;
    for (const auto &mode : enabledSalesModes)
        modes << mode;
    docdb::Array week;
    for (const auto &day : openingHours)
        week << day.toMap();
    map.insert(QStringLiteral("nextInvoiceNumber"), nextInvoiceNumber);
    map.insert(QStringLiteral("enabledSalesModes"), modes);
    map.insert(QStringLiteral("defaultVatOnSite"), defaultVatOnSite);
    map.insert(QStringLiteral("defaultVatTakeaway"), defaultVatTakeaway);
    map.insert(QStringLiteral("capacity"), capacity);
    map.insert(QStringLiteral("openingHours"), week);
    // No member holds this value and fromMap ignores it, so two calls on equal profiles can give
    // different maps; compare profiles, not maps.
    map.insert(QStringLiteral("updatedAt"), core::toLocalIsoText(QDateTime::currentDateTime()));
    return map;
}

// Values are taken as given: the lower bounds and fallbacks of fromMap are not applied here.
RestaurantProfile RestaurantProfile::copyWith(const Changes &changes) const
{
    using core::copying::assignIfGiven;
    Profile copy = *this;
    for (const auto &field : textFields)
        assignIfGiven(copy.*field.member, changes.*field.change);
    assignIfGiven(copy.nextInvoiceNumber, changes.nextInvoiceNumber);
    assignIfGiven(copy.enabledSalesModes, changes.enabledSalesModes);
    assignIfGiven(copy.defaultVatOnSite, changes.defaultVatOnSite);
    assignIfGiven(copy.defaultVatTakeaway, changes.defaultVatTakeaway);
    assignIfGiven(copy.capacity, changes.capacity);
    assignIfGiven(copy.openingHours, changes.openingHours);
    return copy;
}

} // namespace restaurant
