/*
 * Builds a release from a loosely typed document map and words it for display. fromMap() looks up
 * each field under one or more keys through the helpers above it, which differ in strictness: text
 * is converted and trimmed, while a malformed number stops the read. The labels and the identifier
 * are computed from the stored fields on demand, with a build below 1 or a blank name counting as
 * absent.
 */
#include "app_release_info.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace general_settings {

namespace {

// The result points into `map` and must not outlive it; keys are tried in the order given.
const docdb::Value *firstPresent(const docdb::Map &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const auto found = map.constFind(key);
        if (found != map.constEnd() && !found->isNull())
            return &*found;
    }
    return nullptr;
}

// The first key that is not null decides alone: a blank "apkSha256" gives none, without a look at
// "sha256".
std::optional<QString> optionalText(const docdb::Map &map, const QStringList &keys)
{
    const docdb::Value *value = firstPresent(map, keys);
    if (!value)
        return std::nullopt;
    const QString text = value->toText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Nulls pass on to the next key; any other non-number stops the read, so that a typo in
// the published document cannot silently turn into "no release".
std::optional<qint64> optionalWholeNumber(const docdb::Map &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const auto found = map.constFind(key);
        if (found == map.constEnd() || found->isNull())
            continue;
        const std::optional<double> number = found->asNumber();
        if (!number || !std::isfinite(*number))
            throw std::invalid_argument(
                QStringLiteral("Release illisible : %1 doit etre un nombre.").arg(key).toStdString());
        // Integers are returned directly, since a double cannot hold every whole number beyond
        // 2^53. Fractions are cut toward zero further down: 43.9 gives 43.
        if (found->isInteger())
            return found->toInteger();
        constexpr double low = double(std::numeric_limits<qint64>::min());
        constexpr double high = double(std::numeric_limits<qint64>::max());
        return qint64(std::clamp(std::trunc(*number), low, high));
    }
    return std::nullopt;
}

// 3000000000 becomes 2147483647; a plain narrowing would wrap to a negative build, which reads as
// no target.
int clampToInt(qint64 number)
{
    return int(std::clamp<qint64>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

AppReleaseInfo AppReleaseInfo::fromMap(const docdb::Map &map)
{
    AppReleaseInfo release;
    // Kept untrimmed, unlike the optional texts; the methods below trim it when they use it.
    const docdb::Value *name =
        firstPresent(map, {QStringLiteral("targetVersionName"), QStringLiteral("targetVersion"), QStringLiteral("versionName")});
    release.versionName = name ? name->toText() : QString();
    // A missing build becomes 0, the value that hasTarget() and the label treat as no build.
    release.buildNumber =
        clampToInt(optionalWholeNumber(map, {QStringLiteral("targetBuildNumber"), QStringLiteral("buildNumber")}).value_or(0));
    release.releaseId = optionalText(map, {QStringLiteral("releaseId"), QStringLiteral("release")});
    release.downloadUrl = optionalText(map, {QStringLiteral("downloadUrl")});
    release.sha256 = optionalText(map, {QStringLiteral("apkSha256"), QStringLiteral("sha256"), QStringLiteral("fileSha256")});
    release.fileSize = optionalWholeNumber(map, {QStringLiteral("apkFileSize"), QStringLiteral("fileSize")});
    release.notes = optionalText(map, {QStringLiteral("notes")});
    return release;
}

QString AppReleaseInfo::targetLabel() const
{
    return versionBuildLabel(buildNumber, versionName);
}

QString AppReleaseInfo::normalizedReleaseId() const
{
    const QString id = releaseId.value_or(QString()).trimmed();
    if (!id.isEmpty())
        return id;
    // Name "1.0.6" with build 43 gives "1.0.6+43"; with neither it is still "+0", so the result is
    // not empty.
    return versionName.trimmed() + QLatin1Char('+') + QString::number(buildNumber);
}

bool AppReleaseInfo::hasTarget() const
{
    return buildNumber > 0 || !versionName.trimmed().isEmpty();
}

QString versionBuildLabel(int buildNumber, const QString &versionName)
{
    const QString name = versionName.trimmed();
    if (name.isEmpty() && buildNumber < 1)
        return QStringLiteral("Inconnue");
    if (name.isEmpty())
        return QStringLiteral("build ") + QString::number(buildNumber);
    if (buildNumber > 0)
        return name + QLatin1Char('+') + QString::number(buildNumber);
    return name;
}

} // namespace general_settings
