#pragma once

#include "features/restaurant/domain/restaurant_opening_hours.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace restaurant {

// The editing state of one weekday's opening hours. The four times keep their texts while
// the day is switched off, so that they come back when it is switched on again; an emptied
// time stays an empty text, and a typed one must be a time of day (errorText says which not).
class OpeningHoursDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {day, isOpen, lunchStart, lunchEnd, dinnerStart, dinnerEnd}; an absent time is missing or null.
    Q_PROPERTY(QVariantMap openingHours READ openingHoursMap WRITE setOpeningHoursMap NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isOpen MEMBER m_isOpen NOTIFY changed)
    Q_PROPERTY(QString lunchStart MEMBER m_lunchStart NOTIFY changed)
    Q_PROPERTY(QString lunchEnd MEMBER m_lunchEnd NOTIFY changed)
    Q_PROPERTY(QString dinnerStart MEMBER m_dinnerStart NOTIFY changed)
    Q_PROPERTY(QString dinnerEnd MEMBER m_dinnerEnd NOTIFY changed)
    // Empty when the day can be saved; otherwise why not, in French.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using QObject::QObject;

    void setOpeningHours(const RestaurantOpeningHours &day);
    // The day as saved: the switch, and the four trimmed texts when it is on, none when off.
    RestaurantOpeningHours editedDay() const;

    QVariantMap openingHoursMap() const { return toVariantMap(editedDay()); }
    void setOpeningHoursMap(const QVariantMap &map) { setOpeningHours(fromVariantMap(map)); }
    QString title() const;
    QString errorText() const;

    // "Lundi" to "Dimanche" for days 1 to 7, "Jour" for any other number.
    static QString dayName(int day);
    static QVariantMap toVariantMap(const RestaurantOpeningHours &day);
    static RestaurantOpeningHours fromVariantMap(const QVariantMap &map);

signals:
    void changed();

private:
    int m_day = 1;
    bool m_isOpen = true;
    QString m_lunchStart;
    QString m_lunchEnd;
    QString m_dinnerStart;
    QString m_dinnerEnd;
};

} // namespace restaurant
