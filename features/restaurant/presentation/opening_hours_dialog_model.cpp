/*
 * Holds one day's hours as editable texts and converts them to and from the variant map that QML
 * exchanges. A map is read by fromVariantMap and fills the fields through setOpeningHours; reading
 * it back goes through editedDay and toVariantMap. errorText checks the current texts on demand
 * and changes nothing, so editedDay returns a day whether or not its times are valid.
 */
#include "opening_hours_dialog_model.h"

#include <QRegularExpression>
#include <QStringList>

namespace restaurant {

namespace {

const QStringList dayNames{QStringLiteral("Lundi"),    QStringLiteral("Mardi"),  QStringLiteral("Mercredi"),
                           QStringLiteral("Jeudi"),    QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                           QStringLiteral("Dimanche")};

// A missing key and a null value both mean an absent time.
std::optional<QString> optionalTime(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// An absent time becomes an invalid variant, which optionalTime reads back as absent.
QVariant timeValue(const std::optional<QString> &time)
{
    return time ? QVariant(*time) : QVariant();
}

} // namespace

// Only absent times get the suggested hours; a present but empty text stays empty. A day saved as
// closed carries no times, so loading it again brings these suggestions.
void OpeningHoursDialogModel::setOpeningHours(const RestaurantOpeningHours &day)
{
    m_day = day.day;
    m_isOpen = day.isOpen;
    m_lunchStart = day.lunchStart.value_or(QStringLiteral("12:00"));
    m_lunchEnd = day.lunchEnd.value_or(QStringLiteral("14:00"));
    m_dinnerStart = day.dinnerStart.value_or(QStringLiteral("19:00"));
    m_dinnerEnd = day.dinnerEnd.value_or(QStringLiteral("21:30"));
    emit changed();
}

RestaurantOpeningHours OpeningHoursDialogModel::editedDay() const
{
    RestaurantOpeningHours day;
    day.day = m_day;
    day.isOpen = m_isOpen;
    if (m_isOpen) {
        day.lunchStart = m_lunchStart.trimmed();
        day.lunchEnd = m_lunchEnd.trimmed();
        day.dinnerStart = m_dinnerStart.trimmed();
        day.dinnerEnd = m_dinnerEnd.trimmed();
    }
    return day;
}

// Returns the first problem found: the format of each time in order, then the order of each pair.
QString OpeningHoursDialogModel::errorText() const
{
    if (!m_isOpen)
        return {};
    // Accepts "9:05" and "23:59", but not "24:00" or "9:5".
    static const QRegularExpression timeOfDay(QStringLiteral("^([01]?[0-9]|2[0-3]):[0-5][0-9]$"));
    const std::pair<const char *, const QString *> times[] = {{"Début service midi", &m_lunchStart},
                                                              {"Fin service midi", &m_lunchEnd},
                                                              {"Début service soir", &m_dinnerStart},
                                                              {"Fin service soir", &m_dinnerEnd}};
    // -1 marks a time left empty, which skips the comparison for its service.
    int minutes[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        const auto &[label, text] = times[i];
        const QString typed = text->trimmed();
        if (typed.isEmpty())
            continue;
        const QRegularExpressionMatch match = timeOfDay.match(typed);
        if (!match.hasMatch())
            return QStringLiteral("%1 : heure invalide \"%2\". Saisissez une heure entre 00:00 et 23:59 (HH:MM).")
                .arg(QString::fromUtf8(label), typed);
        // "19:30" gives 19 * 60 + 30 = 1170.
        minutes[i] = match.captured(1).toInt() * 60 + typed.section(QLatin1Char(':'), 1).toInt();
    }
    // A service that ends before it starts would never be open (no wrap past midnight).
    const std::pair<const char *, int> services[] = {{"midi", 0}, {"soir", 2}};
    for (const auto &[name, first] : services) {
        const int start = minutes[first], end = minutes[first + 1];
        // Equal times are refused too. A dinner from 19:00 (1140) to 02:00 (120) gives the error.
        if (start >= 0 && end >= 0 && end <= start)
            return QStringLiteral("Service %1 : la fin (%2) doit être après le début (%3).")
                .arg(QString::fromUtf8(name), times[first + 1].second->trimmed(), times[first].second->trimmed());
    }
    return {};
}

QString OpeningHoursDialogModel::title() const
{
    return dayName(m_day);
}

QString OpeningHoursDialogModel::dayName(int day)
{
    return day >= 1 && day <= 7 ? dayNames.at(day - 1) : QStringLiteral("Jour");
}

QVariantMap OpeningHoursDialogModel::toVariantMap(const RestaurantOpeningHours &day)
{
    return {{QStringLiteral("day"), day.day},
            {QStringLiteral("isOpen"), day.isOpen},
            {QStringLiteral("lunchStart"), timeValue(day.lunchStart)},
            {QStringLiteral("lunchEnd"), timeValue(day.lunchEnd)},
            {QStringLiteral("dinnerStart"), timeValue(day.dinnerStart)},
            {QStringLiteral("dinnerEnd"), timeValue(day.dinnerEnd)}};
}

// Without a day the map means Monday, and without isOpen it means an open day.
RestaurantOpeningHours OpeningHoursDialogModel::fromVariantMap(const QVariantMap &map)
{
    RestaurantOpeningHours day;
    day.day = map.value(QStringLiteral("day"), 1).toInt();
    day.isOpen = map.value(QStringLiteral("isOpen"), true).toBool();
    day.lunchStart = optionalTime(map, QStringLiteral("lunchStart"));
    day.lunchEnd = optionalTime(map, QStringLiteral("lunchEnd"));
    day.dinnerStart = optionalTime(map, QStringLiteral("dinnerStart"));
    day.dinnerEnd = optionalTime(map, QStringLiteral("dinnerEnd"));
    return day;
}

} // namespace restaurant
