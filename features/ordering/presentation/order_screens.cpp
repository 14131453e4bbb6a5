#include "order_screens.h"

#include "core/widgets/navigation/navigator_key.h"

#include <QUrl>
#include <QVariantMap>

namespace orders {

void pushRoomOrderPage(QObject *scope, const QString &tableId)
{
    navigation::appRootNavigatorKey().push(
        QVariant(QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/Ordering/RoomOrderPage.qml"))),
        {{QStringLiteral("scope"), QVariant::fromValue(scope)}, {QStringLiteral("tableId"), tableId}});
}

void OrderScreens::openCatalogPage(const QVariantMap &properties) const
{
    navigation::appRootNavigatorKey().push(
        QVariant(QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/Ordering/RoomOrderCatalogPage.qml"))), properties);
}

} // namespace orders
