/*
 * Pushes the order page or the article picker onto the app's root navigator, naming the page by
 * link and passing its properties as a map.
 */
#include "order_screens.h"

#include "core/widgets/navigation/navigator_key.h"
#include "core/widgets/navigation/page_link.h"

#include <QUrl>
#include <QVariantMap>

namespace ordering {

void pushRoomOrderPage(QObject *scope, const QString &tableId)
{
    // The scope goes in as a plain pointer, so the QVariant does not keep it alive.
    navigation::appRootNavigatorKey().push(
        QVariant(navigation::pageLink("Ordering", "RoomOrderPage")),
        {{QStringLiteral("scope"), QVariant::fromValue(scope)}, {QStringLiteral("tableId"), tableId}});
}

void OrderScreens::openCatalogPage(const QVariantMap &properties) const
{
    navigation::appRootNavigatorKey().push(
        QVariant(navigation::pageLink("Ordering", "RoomOrderCatalogPage")), properties);
}

} // namespace ordering
