#include "package_info.h"

namespace core {

PackageInfo PackageInfo::fromProductVersion(const QString &productVersion)
{
    const QString text = productVersion.trimmed();
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return {text, QString()};
    // "1.0.6+43+7": a second "+" and what follows it are not part of the build.
    return {text.left(plus), text.mid(plus + 1).section(QLatin1Char('+'), 0, 0)};
}

} // namespace core
