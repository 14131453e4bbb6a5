/*
 * Decides, for each batch of reservations received, which alert text to show and whether to focus
 * one of them. Two entry points share one table of signatures by reservation id: onList takes
 * whole lists and fills the table silently the first time, onChanges takes only recently written
 * reservations. Both compare first and merge the new signatures afterwards, so a change is counted
 * once. Entries are not removed, so a reservation that leaves the list and comes back unchanged
 * raises nothing.
 */
#include "reservation_change_alerts.h"

namespace reservations {

namespace {

QString plural(int count)
{
    return count >= 2 ? QStringLiteral("s") : QString();
}

} // namespace

QString buildAlertText(const ReservationDiffSummary &diff, const ReservationUiSettings &settings)
{
    // With every alert on, 2 new and 1 modified give "Notifications : 2 nouvelles réservations - 1
    // modification".
    QStringList parts;
    if (diff.newCount > 0 && settings.notifyOnCreate)
        parts << QString::number(diff.newCount) + QStringLiteral(" nouvelle") + plural(diff.newCount)
                + QStringLiteral(" réservation") + plural(diff.newCount);
    if (diff.modifiedCount > 0 && settings.notifyOnUpdate)
        parts << QString::number(diff.modifiedCount) + QStringLiteral(" modification") + plural(diff.modifiedCount);
    if (diff.cancelledCount > 0 && settings.notifyOnCancel)
        parts << QString::number(diff.cancelledCount) + QStringLiteral(" annulation") + plural(diff.cancelledCount);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Notifications : ") + parts.join(QStringLiteral(" - "));
}

ReservationChangeAlerts::ReservationChangeAlerts(std::shared_ptr<const ReservationsNotificationService> service)
    : m_service(std::move(service))
{
}

std::optional<Reservation> ReservationChangeAlerts::focusFor(const QList<Reservation> &reservations,
                                                             const QString &routeReservationId)
{
    const QString id = routeReservationId.trimmed();
    // The id last focused is skipped, or each new list would focus the same reservation again.
    if (id.isEmpty() || id == m_lastFocusedId)
        return std::nullopt;
    for (const auto &r : reservations) {
        if (r.id == id) {
            // Remembered only on a match, so an id whose reservation has not arrived yet is tried
            // again with the next list.
            m_lastFocusedId = id;
            return r;
        }
    }
    return std::nullopt;
}

ReservationListOutcome ReservationChangeAlerts::onList(const QList<Reservation> &reservations,
                                                       const ReservationUiSettings &settings,
                                                       const QString &routeReservationId)
{
    ReservationListOutcome outcome;
    if (!settings.pushNotificationsEnabled)
        return outcome;
    outcome.focus = focusFor(reservations, routeReservationId);
    if (!m_baselineTaken) {
        // Merged: the changes of other days heard meanwhile stay known.
        for (const auto &r : reservations)
            m_baseline.insert(r.id, m_service->buildReservationSignature(r));
        m_baselineTaken = true;
        return outcome;
    }
    ReservationDiffSummary diff = m_service->computeDiff(m_baseline, reservations);
    // Merged whatever the settings say: a change whose alert is off is recorded too, and is not
    // told later when that alert is turned on.
    m_baseline.insert(diff.signatures);
    const QString text = buildAlertText(diff, settings);
    if (!text.isEmpty())
        outcome.alertText = text;
    return outcome;
}

ReservationListOutcome ReservationChangeAlerts::onChanges(const QList<Reservation> &changed,
                                                          const ReservationUiSettings &settings, const QDateTime &since)
{
    ReservationListOutcome outcome;
    if (!settings.pushNotificationsEnabled)
        return outcome;
    QList<Reservation> known;
    ReservationDiffSummary unknown;
    for (const auto &r : changed) {
        if (m_baseline.contains(r.id)) {
            known.append(r);
            continue;
        }
        // With no earlier signature to compare, the dates decide. For since at 10:00, a
        // reservation created at 10:05 is new even if already cancelled, and one created at 09:00
        // is a cancellation or a change. An invalid createdAt counts as new.
        if (!r.createdAt.isValid() || r.createdAt >= since)
            ++unknown.newCount;
        else if (r.status == ReservationStatus::cancelled)
            ++unknown.cancelledCount;
        else
            ++unknown.modifiedCount;
        // Stored at once, so a second entry with the same id in this batch is compared instead of
        // being counted as unknown again.
        m_baseline.insert(r.id, m_service->buildReservationSignature(r));
    }
    // The ids in known are all in the baseline, so this diff finds no new ones; new reservations
    // come from the unknown counts alone.
    ReservationDiffSummary diff = m_service->computeDiff(m_baseline, known);
    m_baseline.insert(diff.signatures);
    diff.newCount += unknown.newCount;
    diff.modifiedCount += unknown.modifiedCount;
    diff.cancelledCount += unknown.cancelledCount;
    const QString text = buildAlertText(diff, settings);
    if (!text.isEmpty())
        outcome.alertText = text;
    return outcome;
}

} // namespace reservations
