/*
 * Writes each reservation as one text and counts what differs between two readings.
 * buildReservationSignature joins the fields with bars; computeDiff looks up the earlier text by
 * id, counts the reservation as new, modified or cancelled when needed, and returns the new texts
 * for the caller to keep. The helpers give equal values equal texts: map entries in a set order,
 * numbers in one form, times by their stored token where there is one. Without that, unchanged
 * reservations would count as modified.
 */
#include "reservations_notification_service.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace reservations {

namespace {

void appendNumber(QString &out, qint64 number)
{
    // Room for any qint64, whose longest text has 20 characters. to_chars writes no terminating
    // zero, hence the explicit length below.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    out.append(QLatin1String(digits, end - digits));
}

void appendValueText(QString &out, const docdb::Value &value);

// "key:value" entries joined by commas, in UTF-16 code unit order of the whole entries.
void appendEntries(QString &out, const docdb::Map &map)
{
    // The map's key order is the entries' order unless a key is the start of the next one
    // followed by a character not above ':'; only then are the entries sorted as texts.
    bool keyOrderHolds = true;
    for (auto it = map.cbegin(); it != map.cend() && std::next(it) != map.cend(); ++it) {
        const QString &key = it.key();
        const QString &following = std::next(it).key();
        // Looking at neighbours is enough, since the keys that start with a given key follow it
        // directly. With "table" and "table2", the entry "table2:..." sorts before "table:..."
        // because '2' is below ':', so key order fails. Keys are distinct, so following is longer
        // than key here and at() stays in range.
        if (following.startsWith(key) && following.at(key.size()) <= QLatin1Char(':')) {
            keyOrderHolds = false;
            break;
        }
    }
    if (keyOrderHolds) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out.append(QLatin1Char(','));
            out.append(it.key()).append(QLatin1Char(':'));
            appendValueText(out, it.value());
        }
        return;
    }
    QStringList entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString entry = it.key() + QLatin1Char(':');
        appendValueText(entry, it.value());
        entries << entry;
    }
    entries.sort(); // UTF-16 code unit order
    out.append(entries.join(QLatin1Char(',')));
}

void appendValueText(QString &out, const docdb::Value &value)
{
    switch (value.type()) {
    case docdb::Value::Type::Null: out.append(QLatin1String("null")); return;
    case docdb::Value::Type::Integer: appendNumber(out, value.toInteger()); return;
    case docdb::Value::Type::String: out.append(value.toString()); return;
    case docdb::Value::Type::Double: {
        const double d = value.toDouble();
        // A whole double keeps ".0", so 3.0 differs from the integer 3. isfinite is needed because
        // infinity equals its own floor, and below 1e15 the cast to qint64 is exact. Other values,
        // such as 0.1, take the shortest text that reads back as the same double.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) {
            appendNumber(out, qint64(d));
            out.append(QLatin1String(".0"));
        } else {
            out.append(QString::number(d, 'g', QLocale::FloatingPointShortest));
        }
        return;
    }
    case docdb::Value::Type::Map:
        out.append(QLatin1Char('{'));
        // Nested maps go through the same ordering, at every depth.
        appendEntries(out, value.toMap());
        out.append(QLatin1Char('}'));
        return;
    default: out.append(value.toText()); return;
    }
}

void appendTime(QString &out, const QDateTime &time, const std::optional<QString> &storedToken)
{
    // A time read as "now" moves at every reading; the stored value does not.
    if (storedToken)
        out.append(QLatin1String("stored:")).append(*storedToken);
    else
        appendNumber(out, time.toMSecsSinceEpoch());
}

void appendTrimmed(QString &out, const QString &text)
{
    out.append(QStringView(text).trimmed());
}

ReservationStatus statusOfSignature(const QString &signature)
{
    // Counts on the id and the status being the first two fields. A text without a bar is taken as
    // planned, that is, not cancelled.
    const auto parts = QStringView(signature).split(QLatin1Char('|'));
    if (parts.size() < 2)
        return ReservationStatus::planned;
    return reservationStatusFromStorage(parts[1].toString());
}

} // namespace

QString signatureValueText(const docdb::Value &value)
{
    QString text;
    appendValueText(text, value);
    return text;
}

QString ReservationsNotificationService::buildReservationSignature(const Reservation &r) const
{
    const QChar bar = QLatin1Char('|');
    QString signature;
    signature.reserve(160 + r.customerName.size() + r.notes.size());
    // The status must stay right after the id, where statusOfSignature reads it.
    signature.append(r.id).append(bar).append(storageName(r.status)).append(bar);
    signature.append(r.customerName).append(bar).append(r.phone).append(bar);
    appendNumber(signature, r.guests);
    signature.append(bar);
    appendTime(signature, r.reservedAt, r.reservedAtStoredToken);
    signature.append(bar);
    appendTime(signature, r.createdAt, r.createdAtStoredToken);
    signature.append(bar);
    appendTrimmed(signature, r.notes);
    signature.append(bar);
    appendEntries(signature, r.customFields);
    signature.append(bar);
    appendEntries(signature, r.metadata);
    signature.append(bar);
    bool first = true;
    for (const auto *value : {&r.source, &r.reservationSource, &r.channel, &r.origin, &r.createdBy, &r.createdByName}) {
        // An absent value leaves no empty place, so the number of fields at the end varies.
        if (!*value)
            continue;
        if (!first)
            signature.append(bar);
        appendTrimmed(signature, **value);
        first = false;
    }
    return signature;
}

ReservationDiffSummary ReservationsNotificationService::computeDiff(const QHash<QString, QString> &previous,
                                                                    const QList<Reservation> &reservations) const
{
    ReservationDiffSummary summary;
    summary.signatures.reserve(reservations.size());
    for (const auto &r : reservations) {
        const QString signature = buildReservationSignature(r);
        summary.signatures.insert(r.id, signature);
        const auto found = previous.constFind(r.id);
        // An id without an earlier text is new whatever its status, cancelled included.
        if (found == previous.cend()) {
            ++summary.newCount;
            continue;
        }
        if (*found == signature)
            continue;
        // Only the passage into cancelled is a cancellation. Going from cancelled back to planned,
        // or changing the notes of a reservation already cancelled, counts as a modification.
        const bool nowCancelled = statusOfSignature(signature) == ReservationStatus::cancelled;
        const bool wasCancelled = statusOfSignature(*found) == ReservationStatus::cancelled;
        if (nowCancelled && !wasCancelled)
            ++summary.cancelledCount;
        else
            ++summary.modifiedCount;
    }
    return summary;
}

} // namespace reservations
