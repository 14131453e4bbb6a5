/*
 * Turns a day's reservations into plain French text: a subject, and a body made of a title line, a
 * blank line and one bullet per reservation. The caller picks the reservations; `day` only words
 * the titles and is not compared with them.
 */
#include "reservations_share_service.h"

#include "features/reservations/domain/agenda_rules.h"

namespace reservations {

namespace {

const QString kDash = QStringLiteral(" — ");

QString statusWord(ReservationStatus status)
{
    switch (status) {
    case ReservationStatus::arrived: return QStringLiteral("Arrivé");
    case ReservationStatus::cancelled: return QStringLiteral("Annulé");
    // Planned leaves the switch and shares the return below with any value outside the
    // enumeration.
    case ReservationStatus::planned: break;
    }
    return QStringLiteral("Prévu");
}

} // namespace

QString ReservationsShareService::buildShareSubject(const QDate &day) const
{
    return m_restaurantName + QStringLiteral(" - Réservations du ") + frenchDayLabel(day);
}

QString ReservationsShareService::buildDayReservationsShareText(const QList<Reservation> &reservations,
                                                                const QDate &day) const
{
    QStringList lines{m_restaurantName + QStringLiteral(" — Réservations du ") + frenchDayLabel(day), QString()};
    for (const auto &r : sortReservationsChronologically(reservations)) {
        // A blank name prints as "Client" and a blank phone drops its dash too: "• 19:30 — Client
        // — 4 pers (Prévu)".
        const QString name = r.customerName.trimmed();
        QString line = QStringLiteral("• ") + r.reservedAt.toLocalTime().toString(QStringLiteral("HH:mm")) + kDash
            + (name.isEmpty() ? QStringLiteral("Client") : name) + kDash + QString::number(r.guests)
            + QStringLiteral(" pers");
        const QString phone = r.phone.trimmed();
        if (!phone.isEmpty())
            line += kDash + phone;
        line += QStringLiteral(" (") + statusWord(r.status) + QLatin1Char(')');
        lines << line;
    }
    // With no reservations the text would end in a line break; trimming leaves the title alone.
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace reservations
