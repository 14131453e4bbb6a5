/*
 * Converts a reservation between its stored map and the Reservation struct. Reading never rejects
 * a document: fromFirestore goes field by field through small helpers that fall back to a default,
 * a second key or the given now. toFirestore writes under the primary keys alone, so a value read
 * from customerPhone, note or custom_fields is stored as phone, notes or customFields. The id and
 * the stored tokens are not written into the map.
 */
#include "reservation.h"

#include "core/format/iso_date_time.h"

namespace reservations {

namespace {

// The token is set just when value is the fallback now, which tells a real time from a substituted
// one.
struct ReadTime {
    QDateTime value;
    std::optional<QString> storedToken;
};

ReadTime readTime(const docdb::Map &data, const QString &key, const QDateTime &now)
{
    const docdb::Value stored = data.value(key);
    if (const auto read = core::readLenientDateTime(stored))
        return {*read, std::nullopt};
    // The type number goes in front so that two stored values of different types with the same
    // text still give different tokens.
    const QString kind = QString::number(int(stored.type()));
    return {now, kind + QLatin1Char(':') + stored.toText()};
}

// Missing and blank values both become nullopt, so toFirestore later leaves such a key out instead
// of storing an empty text.
std::optional<QString> optionalText(const docdb::Map &data, const QString &key)
{
    const QString text = data.value(key).toText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An explicit null counts as missing, which lets the callers move on to their fallback key or
// default.
bool hasValue(const docdb::Map &data, const QString &key)
{
    return data.contains(key) && !data.value(key).isNull();
}

int readGuests(const docdb::Value &value)
{
    // The conversion drops a fraction, and no range is imposed: zero and negative numbers pass
    // through.
    if (const auto number = value.asNumber())
        return int(qint64(*number));
    // A text or another type has no agreed meaning: one guest, as for a missing value,
    // except a text that is a whole number.
    bool ok = false;
    // The text " 4 " gives 4 and "0" gives 0, while "four" leaves ok false and gives 1.
    const int parsed = value.isString() ? value.toString().trimmed().toInt(&ok) : 0;
    return ok ? parsed : 1;
}

docdb::Map mapOrEmpty(const docdb::Value &value)
{
    if (const auto *map = value.asMap())
        return *map;
    return {};
}

docdb::Value timestampOf(const QDateTime &dateTime)
{
    return docdb::Timestamp::fromDateTime(dateTime);
}

} // namespace

Reservation Reservation::fromFirestore(const docdb::Map &data, const QString &id, const QDateTime &now)
{
    Reservation r;
    r.id = id;
    r.customerName = data.value(QStringLiteral("customerName")).toText();
    // The choice depends on presence, not content: an empty phone text still wins over
    // customerPhone. The notes below follow the same rule.
    r.phone = hasValue(data, QStringLiteral("phone")) ? data.value(QStringLiteral("phone")).toText()
                                                       : data.value(QStringLiteral("customerPhone")).toText();
    r.guests = hasValue(data, QStringLiteral("guests")) ? readGuests(data.value(QStringLiteral("guests"))) : 1;
    const ReadTime reservedAt = readTime(data, QStringLiteral("reservedAt"), now);
    r.reservedAt = reservedAt.value;
    r.reservedAtStoredToken = reservedAt.storedToken;
    r.notes = hasValue(data, QStringLiteral("notes")) ? data.value(QStringLiteral("notes")).toText()
                                                       : data.value(QStringLiteral("note")).toText();
    r.status = reservationStatusFromStorage(data.value(QStringLiteral("status")));
    const ReadTime createdAt = readTime(data, QStringLiteral("createdAt"), now);
    r.createdAt = createdAt.value;
    r.createdAtStoredToken = createdAt.storedToken;
    // Unlike the two times above, an unreadable updatedAt stays empty; now is not put in its
    // place.
    r.updatedAt = core::readLenientDateTime(data.value(QStringLiteral("updatedAt")));
    r.source = optionalText(data, QStringLiteral("source"));
    r.sourceLabel = optionalText(data, QStringLiteral("sourceLabel"));
    r.reservationSource = optionalText(data, QStringLiteral("reservationSource"));
    r.channel = optionalText(data, QStringLiteral("channel"));
    r.origin = optionalText(data, QStringLiteral("origin"));
    r.createdBy = optionalText(data, QStringLiteral("createdBy"));
    r.createdByUid = optionalText(data, QStringLiteral("createdByUid"));
    r.createdByEmail = optionalText(data, QStringLiteral("createdByEmail"));
    r.createdByName = optionalText(data, QStringLiteral("createdByName"));
    r.createdByType = optionalText(data, QStringLiteral("createdByType"));
    // A customFields value that is present but not a map yields an empty map; custom_fields is not
    // tried then.
    r.customFields = hasValue(data, QStringLiteral("customFields"))
        ? mapOrEmpty(data.value(QStringLiteral("customFields")))
        : mapOrEmpty(data.value(QStringLiteral("custom_fields")));
    r.metadata = mapOrEmpty(data.value(QStringLiteral("metadata")));
    return r;
}

docdb::Map Reservation::toFirestore() const
{
    docdb::Map map{
        {QStringLiteral("customerName"), customerName},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("guests"), guests},
        {QStringLiteral("reservedAt"), timestampOf(reservedAt)},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("status"), storageName(status)},
        {QStringLiteral("createdAt"), timestampOf(createdAt)},
    };
    if (updatedAt)
        map.insert(QStringLiteral("updatedAt"), timestampOf(*updatedAt));
    // The table points at this object's own members, so the loop reads them without copying the
    // texts.
    const std::pair<const char *, const std::optional<QString> *> texts[] = {
        {"source", &source},           {"sourceLabel", &sourceLabel},   {"reservationSource", &reservationSource},
        {"channel", &channel},         {"origin", &origin},             {"createdBy", &createdBy},
        {"createdByUid", &createdByUid}, {"createdByEmail", &createdByEmail}, {"createdByName", &createdByName},
        {"createdByType", &createdByType},
    };
    for (const auto &[key, value] : texts) {
        // An unset optional adds no key at all, rather than a null.
        if (*value)
            map.insert(QString::fromLatin1(key), **value);
    }
    if (!customFields.isEmpty())
        map.insert(QStringLiteral("customFields"), customFields);
    if (!metadata.isEmpty())
        map.insert(QStringLiteral("metadata"), metadata);
    return map;
}

} // namespace reservations
