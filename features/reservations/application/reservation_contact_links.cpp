/*
 * Turns a reservation into French texts, fills message templates with them and builds the tel: and
 * sms: links. Dates and times go through the machine's local time zone. The link builders clean
 * the phone number themselves, so callers may pass it raw or already cleaned.
 */
#include "reservation_contact_links.h"

#include "features/reservations/domain/agenda_rules.h"

#include <QLocale>

namespace reservations::contactlinks {

QString sanitizedPhone(const QString &phone)
{
    return keepDigitsAndPlus(phone.trimmed());
}

QString customerLabel(const Reservation &reservation)
{
    const QString name = reservation.customerName.trimmed();
    return name.isEmpty() ? QStringLiteral("Client") : name;
}

QString dateLabel(const Reservation &reservation)
{
    // The locale is fixed so that day and month names are French whatever the system language. A
    // reservation at 22:30 UTC on 12 June reads "13 juin" on a machine two hours ahead, matching
    // the 00:30 of timeLabel.
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toString(reservation.reservedAt.toLocalTime().date(), QStringLiteral("dddd d MMMM"));
}

QString timeLabel(const Reservation &reservation)
{
    return reservation.reservedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString interpolate(const QString &text, const Reservation &reservation, const QString &restaurantName)
{
    QString result = text;
    result.replace(QStringLiteral("{nom}"), customerLabel(reservation));
    result.replace(QStringLiteral("{date}"), dateLabel(reservation));
    result.replace(QStringLiteral("{heure}"), timeLabel(reservation));
    result.replace(QStringLiteral("{personnes}"), QString::number(reservation.guests));
    result.replace(QStringLiteral("{restaurant}"), restaurantName);
    return result;
}

QString encodeQueryComponent(const QString &text)
{
    // "é" becomes "%C3%A9" and a space "%20"; the output is plain ASCII, which fromLatin1 carries
    // over unchanged.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("-_.~", QByteArray()));
}

QUrl callLink(const QString &phone)
{
    return QUrl(QStringLiteral("tel:") + sanitizedPhone(phone), QUrl::StrictMode);
}

QUrl smsLink(const QString &phone, const QString &body)
{
    return QUrl(QStringLiteral("sms:") + sanitizedPhone(phone) + QStringLiteral("?body=") + encodeQueryComponent(body),
                QUrl::StrictMode);
}

} // namespace reservations::contactlinks
