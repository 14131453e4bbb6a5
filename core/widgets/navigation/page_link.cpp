/*
 * Fills both names into one fixed resource path, without checking that the page exists.
 */
#include "page_link.h"

#include <QString>

namespace navigation {

QUrl pageLink(const char *module, const char *page)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/%1/%2.qml").arg(QLatin1String(module), QLatin1String(page)));
}

} // namespace navigation
