#pragma once

#include "order_action_bar.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orders {

// The session's own actions above the lines: its buttons, when arrows frame the strip,
// and the action chosen for the page to run.
class OrderSessionBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")
    // {label, action, icon, enabled, filled}
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)

public:
    using QObject::QObject;

    QVariantList buttons() const { return m_buttons; }
    void show(const QList<ActionBarButton> &buttons, bool takeaway);

    Q_INVOKABLE bool showsArrows(double width, double offset, double maxExtent) const;
    Q_INVOKABLE bool canScrollLeft(double offset) const;
    Q_INVOKABLE bool canScrollRight(double offset, double maxExtent) const;
    Q_INVOKABLE void trigger(const QString &action) { emit actionChosen(action); }

signals:
    void changed();
    void actionChosen(const QString &action);

private:
    QVariantList m_buttons;
    bool m_takeaway = false;
};

} // namespace orders
