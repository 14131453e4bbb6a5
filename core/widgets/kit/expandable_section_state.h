#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace kit {

// The expanded value of an ExpandableSectionCard: taken from initiallyExpanded when the card
// is created, then changed only by the user's toggling.
class ExpandableSectionState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool initiallyExpanded READ initiallyExpanded WRITE setInitiallyExpanded NOTIFY initiallyExpandedChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)

public:
    using QObject::QObject;

    bool initiallyExpanded() const { return m_initiallyExpanded; }
    void setInitiallyExpanded(bool value);
    bool expanded() const { return m_expanded; }

    Q_INVOKABLE void toggle();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void initiallyExpandedChanged();
    void expandedChanged();

private:
    bool m_initiallyExpanded = false;
    bool m_expanded = false;
};

} // namespace kit
