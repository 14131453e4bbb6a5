#include "package_info.h"

namespace core {

PackageInfo PackageInfo::fromProductVersion(const QString &productVersion)
{
    const QString text = productVersion.trimmed();
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return {text, QString()};
    return {text.left(plus), text.mid(plus + 1)};
}

} // namespace core
