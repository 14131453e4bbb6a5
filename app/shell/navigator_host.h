#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace shell {

// Lets a StackView serve as one of the two named navigators: it relays the pages pushed
// through the navigator's key.
class NavigatorHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Navigator navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)

public:
    enum Navigator { None, Root, Shell };
    Q_ENUM(Navigator)

    using QObject::QObject;

    Navigator navigator() const { return m_navigator; }
    void setNavigator(Navigator navigator);

signals:
    void navigatorChanged();
    void pushRequested(const QVariant &page, const QVariantMap &properties);
    void popRequested();

private:
    Navigator m_navigator = None;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_popConnection;
};

} // namespace shell
