/*
 * Reads and writes the reservations of one restaurant. The live streams and the single reads share
 * orderedQuery() and daysQuery(), except the change stream, which selects by updatedAt. A new
 * reservation is built by buildAppReservationCreateData() and stored under a fresh id. An edit
 * first reads the stored document, because the form of its custom values decides how they are
 * written; a status change writes without reading.
 */
#include "reservations_repository.h"

#include "core/session/cache_fallback_read.h"
#include "platform/docdb/document_path.h"
#include "core/session/document_watch.h"

#include <QRegularExpression>

namespace reservations {

namespace {

// The caller reads the clock once per snapshot, so all documents of one list are converted with
// the same `now`.
QList<Reservation> reservationsOf(const docdb::QuerySnapshot &snapshot, const QDateTime &now)
{
    QList<Reservation> list;
    list.reserve(snapshot.docs.size());
    for (const auto &doc : snapshot.docs)
        list.append(Reservation::fromFirestore(doc.data, doc.id(), now));
    return list;
}

docdb::Value timestampOf(const QDateTime &dateTime)
{
    return docdb::Timestamp::fromDateTime(dateTime);
}

// A key that a field path can name without being split.
bool isPlainKey(const QString &key)
{
    // `allergies` passes, while `a.b` would address `b` inside `a`; an empty key cannot be named
    // at all.
    return !key.isEmpty() && !key.contains(QLatin1Char('.'));
}

// The custom values of an edit: key by key into an existing map, or one whole map when the
// document keeps them elsewhere (the older custom_fields) or under a key a path cannot name.
void addCustomFieldUpdates(docdb::Map &fields, const docdb::Map &stored, const ShownCustomFieldValues &shown)
{
    // One shown id that a path cannot name is enough to send the whole edit to the single map
    // below; the two ways are never mixed.
    const docdb::Value current = stored.value(QStringLiteral("customFields"));
    bool keyByKey = current.isMap();
    for (auto it = shown.cbegin(); it != shown.cend() && keyByKey; ++it)
        keyByKey = isPlainKey(it.key());
    if (keyByKey) {
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const QString text = it.value().trimmed();
            // Only shown keys are named here, so the other custom values stay as stored. The text
            // " 4 " is written as "4", and a blank one deletes its key.
            fields.insert(QStringLiteral("customFields.") + it.key(),
                          text.isEmpty() ? docdb::Value::deleteField() : docdb::Value(text));
        }
        return;
    }
    // Writing customFields whole replaces what is there, so the map starts from the stored values;
    // a key not copied here would be lost. The older custom_fields is used only when customFields
    // is null or absent.
    docdb::Map whole;
    if (const auto *map = current.asMap())
        whole = *map;
    else if (current.isNull())
        whole = stored.value(QStringLiteral("custom_fields")).toMap();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const QString text = it.value().trimmed();
        if (text.isEmpty())
            whole.remove(it.key());
        else
            whole.insert(it.key(), text);
    }
    fields.insert(QStringLiteral("customFields"), whole);
}

} // namespace

ReservationsRepository::ReservationsRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId,
                                               std::optional<core::AppSession> session,
                                               std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_session(std::move(session)),
      m_clock(std::move(clock))
{
}

QString ReservationsRepository::collectionPath() const
{
    using docdb::paths::child;
    return child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("reservations"));
}

docdb::Query ReservationsRepository::orderedQuery() const
{
    return docdb::Query{collectionPath()}.orderedBy(QStringLiteral("reservedAt"));
}

QString ReservationsRepository::normalizePhone(const QString &phone)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return phone.trimmed().replace(spaces, QStringLiteral(" "));
}

state::Stream<QList<Reservation>> ReservationsRepository::watch(docdb::Query query) const
{
    // The lambda holds the clock itself and not `this`, so the stream does not need the repository
    // to stay alive.
    return core::watchQuery(m_store, std::move(query), [clock = m_clock](const docdb::QuerySnapshot &snapshot) {
        return reservationsOf(snapshot, clock->now());
    });
}

state::Stream<QList<Reservation>> ReservationsRepository::watchReservations() const
{
    return watch(orderedQuery());
}

docdb::Query ReservationsRepository::daysQuery(const QDate &first, const QDate &last) const
{
    // The range includes its start and excludes its end. For 3 to 5 May it runs from the start of
    // 3 May up to, but not including, the start of 6 May, so a booking in the last second of 5 May
    // still counts.
    docdb::Query query = orderedQuery().where(QStringLiteral("reservedAt"), docdb::FilterOp::GreaterOrEqual,
                                              timestampOf(first.startOfDay()));
    // The end comes from the calendar, not from adding 24 hours, because a day on which the clocks
    // change is shorter or longer.
    if (last.isValid())
        query = query.where(QStringLiteral("reservedAt"), docdb::FilterOp::Less, timestampOf(last.addDays(1).startOfDay()));
    return query;
}

state::Stream<QList<Reservation>> ReservationsRepository::watchReservationsOfDays(QDate first, QDate last) const
{
    return watch(daysQuery(first, last));
}

state::Stream<QList<Reservation>> ReservationsRepository::watchChangedSince(QDateTime since) const
{
    // Selects by the time of writing and not by the day booked. updateReservation() and
    // updateReservationStatus() both set updatedAt, which is what brings their changes into this
    // stream.
    const docdb::Query query = docdb::Query{collectionPath()}.where(
        QStringLiteral("updatedAt"), docdb::FilterOp::GreaterOrEqual, timestampOf(since));
    return core::watchQuery(
        m_store, query,
        [clock = m_clock](const docdb::QuerySnapshot &snapshot) {
            // Built from changedDocs, not docs: the options below ask for changes only, so a value
            // must not be taken for the full list.
            QList<Reservation> changed;
            const QDateTime now = clock->now();
            for (const auto &doc : snapshot.changedDocs)
                changed.append(Reservation::fromFirestore(doc.data, doc.id(), now));
            return changed;
        },
        docdb::ListenOptions{.includeMetadataChanges = false, .changesOnly = true});
}

QCoro::Task<QList<Reservation>> ReservationsRepository::fetchReservationsOfDay(QDate day) const
{
    // The same day at both ends gives the range of that one day.
    const auto snapshot = co_await core::readWithCacheFallback(*m_store, daysQuery(day, day));
    co_return reservationsOf(snapshot, m_clock->now());
}

QCoro::Task<QList<Reservation>> ReservationsRepository::fetchReservations() const
{
    const auto snapshot = co_await core::readWithCacheFallback(*m_store, orderedQuery());
    co_return reservationsOf(snapshot, m_clock->now());
}

QCoro::Task<void> ReservationsRepository::addReservation(NewReservation reservation) const
{
    const QDateTime now = m_clock->now();
    // Must come before the document is built, since buildAppReservationCreateData() stores the
    // phone as it receives it. " 06  12 " becomes "06 12".
    reservation.phone = normalizePhone(reservation.phone);
    const docdb::Map data = buildAppReservationCreateData(reservation, m_restaurantId, m_session, now);
    co_await m_store->set(docdb::paths::child(collectionPath(), docdb::paths::autoId()), data);
}

docdb::Map ReservationsRepository::editFields(const docdb::Map &stored, const ReservationEdit &edit) const
{
    // Normalised once for both phone keys, so they cannot differ after an edit.
    const QString phone = normalizePhone(edit.phone);
    // Holds only what an edit may change. Status, creation time and source are not named, so the
    // update leaves them as stored.
    docdb::Map fields{
        {QStringLiteral("customerName"), edit.customerName.trimmed()},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("customerPhone"), phone},
        {QStringLiteral("guests"), edit.guests},
        {QStringLiteral("reservedAt"), timestampOf(edit.reservedAt)},
        {QStringLiteral("notes"), edit.notes.trimmed()},
        {QStringLiteral("updatedAt"), timestampOf(m_clock->now())},
        {QStringLiteral("restaurantId"), m_restaurantId},
    };
    addCustomFieldUpdates(fields, stored, edit.customFields);
    return fields;
}

QCoro::Task<void> ReservationsRepository::updateReservation(QString reservationId, ReservationEdit edit) const
{
    const QString path = docdb::paths::child(collectionPath(), reservationId);
    // The stored document is needed for addCustomFieldUpdates(), which must see the existing
    // custom values.
    const auto stored = co_await core::readWithCacheFallback(*m_store, path);
    // An unknown id ends in a notFound error before anything is written.
    if (!stored.exists)
        throw docdb::CloudError::refusal(docdb::codes::notFound, QStringLiteral("Réservation introuvable."));
    const docdb::Map fields = editFields(stored.data, edit);
    co_await m_store->update(path, fields);
}

QCoro::Task<void> ReservationsRepository::updateReservationStatus(QString reservationId, ReservationStatus status) const
{
    // updatedAt goes with the status so that the change also reaches watchChangedSince().
    const docdb::Map fields{{QStringLiteral("status"), storageName(status)},
                            {QStringLiteral("updatedAt"), timestampOf(m_clock->now())}};
    co_await m_store->update(docdb::paths::child(collectionPath(), reservationId), fields);
}

} // namespace reservations
