/*
 * Judges form input at two levels: validate returns a French message for input that is refused,
 * while hoursWarningFor picks a warning the user may still confirm, worded by warningTitle and
 * warningText. An unreadable guest count becomes 0 in parseGuests, which the 1 to 20 range in
 * validate then refuses.
 */
#include "reservation_form_rules.h"

#include "agenda_rules.h"

#include "features/restaurant/domain/service_schedule.h"

namespace reservations::formrules {

bool looksLikePhone(const QString &text)
{
    // Spaces and dashes do not count: "06 12 34 56" keeps 8 characters and passes, "06-12-34"
    // keeps 6 and fails.
    return keepDigitsAndPlus(text).size() >= 8;
}

int parseGuests(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<QString> validate(const QString &name, int guests, const QString &phone)
{
    if (name.trimmed().size() < 2)
        return QStringLiteral("Veuillez saisir un nom valide.");
    if (guests < 1 || guests > 20)
        return QStringLiteral("Le nombre de personnes doit être compris entre 1 et 20.");
    // The phone is optional: a blank one passes, and a filled one has to look like a number.
    if (!phone.trimmed().isEmpty() && !looksLikePhone(phone.trimmed()))
        return QStringLiteral("Veuillez saisir un numéro de téléphone valide.");
    return std::nullopt;
}

HoursWarning hoursWarningFor(const restaurant::RestaurantProfile &profile, const QDateTime &reservedAt)
{
    // Tested before the hours, so a date that fails both tests gets the closing-day text.
    if (restaurant::isClosedDay(profile, reservedAt.date()))
        return HoursWarning::closedDay;
    if (!restaurant::isWithinAnyOpeningRange(profile, reservedAt))
        return HoursWarning::outsideHours;
    return HoursWarning::none;
}

QString warningTitle(HoursWarning warning)
{
    switch (warning) {
    case HoursWarning::closedDay: return QStringLiteral("Jour de fermeture");
    case HoursWarning::outsideHours: return QStringLiteral("Hors horaires d’ouverture");
    case HoursWarning::none: break;
    }
    return {};
}

QString warningText(HoursWarning warning)
{
    switch (warning) {
    case HoursWarning::closedDay:
        return QStringLiteral("Le restaurant est fermé ce jour-là. Voulez-vous quand même confirmer cette réservation ?");
    case HoursWarning::outsideHours:
        return QStringLiteral("L’heure choisie est en dehors des horaires définis. Voulez-vous quand même confirmer "
                              "cette réservation ?");
    case HoursWarning::none: break;
    }
    return {};
}

} // namespace reservations::formrules
