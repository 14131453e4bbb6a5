/*
 * Turns the phone number of a reservation into a call or SMS link, hands it to the launcher and
 * falls back to the copy callback. An empty result means that the link was opened or that there
 * was no number, so only non-empty texts are worth showing.
 */
#include "reservation_card_actions.h"

#include "reservation_contact_links.h"

#include <exception>

namespace reservations {

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The launcher is not owned and may be null; copy must hold a callable, since it is invoked
// without a check.
ReservationCardActions::ReservationCardActions(plugins::UrlLauncherPlugin *launcher, CopyText copy)
    : m_launcher(launcher), m_copy(std::move(copy))
{
}

QString ReservationCardActions::callClient(const Reservation &reservation) const
{
    const QString phone = contactlinks::sanitizedPhone(reservation.phone);
    if (phone.isEmpty())
        return {};
    try {
        // A null launcher and a launchUrl that returns false both fall through to the copy below.
        if (m_launcher && m_launcher->launchUrl(contactlinks::callLink(phone)))
            return {};
    } catch (const std::exception &error) {
        return QStringLiteral("Erreur lors de l’appel : ") + errorText(error);
    }
    m_copy(phone);
    return QStringLiteral("Impossible d’ouvrir l’appel. Numéro copié.");
}

QString ReservationCardActions::deliverSmsOrCopy(const Reservation &reservation, const QString &text) const
{
    const QString phone = contactlinks::sanitizedPhone(reservation.phone);
    if (phone.isEmpty())
        return {};
    try {
        if (m_launcher && m_launcher->launchUrl(contactlinks::smsLink(phone, text)))
            return {};
    } catch (const std::exception &error) {
        m_copy(text);
        return QStringLiteral("Erreur SMS. Message copié. (") + errorText(error) + QLatin1Char(')');
    }
    m_copy(text);
    return QStringLiteral("Impossible d’ouvrir le SMS. Message copié.");
}

} // namespace reservations
