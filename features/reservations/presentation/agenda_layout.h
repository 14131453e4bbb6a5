#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace reservations {

// The agenda's size rules for the header and the cards.
class AgendaLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double scale(double windowWidth) const;
    // {side, icon, radius} of each of `count` status buttons sharing `availableWidth`.
    Q_INVOKABLE QVariantMap actionButtonSize(double availableWidth, int count) const;
};

} // namespace reservations
