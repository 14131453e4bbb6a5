#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ordering {

// Opens the order page of a session full screen on the root navigator, above the tabs.
// scope: the ProviderScope of the screens.
void pushRoomOrderPage(QObject *scope, const QString &tableId);

class OrderScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void openRoomOrderPage(QObject *scope, const QString &tableId) const
    {
        pushRoomOrderPage(scope, tableId);
    }
    // The article picker, on the root navigator.
    Q_INVOKABLE void openCatalogPage(const QVariantMap &properties) const;
};

} // namespace ordering
