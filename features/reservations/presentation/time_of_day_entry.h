#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace reservations {

// What the time picker does with a typed time and with one step of its wheels.
class TimeOfDayEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "20:15", "20h15" or "20h": {valid: true, hour, minute}; anything else
    // {valid: false, error} with the French reason.
    Q_INVOKABLE QVariantMap read(const QString &text) const;
    // The value one step of `step` away in `direction` (+1 or -1) on a wheel of `count`
    // values, landing on a multiple of the step (a typed 20:17 goes to 20:20 or 20:15).
    Q_INVOKABLE int stepped(int value, int direction, int step, int count) const;
};

} // namespace reservations
