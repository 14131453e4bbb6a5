/*
 * Checks how a release document is read and how it is compared with the running build.
 * AppReleaseInfo::fromMap() accepts several keys for one value, refuses malformed numbers and
 * cleans up texts; labels and ids are then derived from the result. AppVersionStatus sets that
 * release against the package information of the running program, with fallbacks for parts it
 * cannot read.
 */
#include "features/general_settings/domain/app_release_info.h"
#include "features/general_settings/domain/app_version_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using general_settings::AppReleaseInfo;
using general_settings::AppVersionStatus;
using docdb::Map;

namespace {

TEST(AppReleaseInfoTest, BuildNumberComesFromTheFirstKeyThatIsNotNull)
{
    // A null value counts as absent, so the second case moves on to buildNumber and gives 40.
    // Fractions are cut, not rounded: 43.9 gives 43. With no key at all the build is 0.
    const struct {
        Map document;
        int build;
    } cases[] = {
        {{{"targetBuildNumber", 44}, {"buildNumber", 40}}, 44},
        {{{"targetBuildNumber", nullptr}, {"buildNumber", 40}}, 40},
        {{{"buildNumber", 43.9}}, 43},
        {{}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppReleaseInfo::fromMap(c.document).buildNumber, c.build);
}

TEST(AppReleaseInfoTest, AnythingButAFiniteNumberUnderANumberKeyFailsTheRead)
{
    // A null is skipped, but any other value that is not a number stops the read: in the fourth
    // case the search passes the null and fails on true. A valid build number does not make up for
    // a bad file size, as the fifth case shows.
    const Map documents[] = {
        {{"buildNumber", "43"}},
        {{"targetBuildNumber", std::numeric_limits<double>::quiet_NaN()}},
        {{"buildNumber", std::numeric_limits<double>::infinity()}},
        {{"targetBuildNumber", nullptr}, {"buildNumber", true}},
        {{"buildNumber", 44}, {"apkFileSize", "12 Mo"}},
        {{"fileSize", -std::numeric_limits<double>::infinity()}},
    };
    for (const auto &document : documents)
        EXPECT_THROW(AppReleaseInfo::fromMap(document), std::invalid_argument);
}

TEST(AppReleaseInfoTest, TextKeysFallBackAndOptionalTextsAreTrimmed)
{
    // Each value here tries one rule: a null key gives way to the next, blank optional texts
    // become nullopt, and apkSha256 wins over sha256.
    const auto release = AppReleaseInfo::fromMap({{"targetVersion", nullptr},
                                                  {"versionName", " 1.0.7 "},
                                                  {"release", "  "},
                                                  {"apkSha256", "  ABCDEF  "},
                                                  {"sha256", "123456"},
                                                  {"fileSize", 1024.7},
                                                  {"downloadUrl", " https://exemple.fr/a.apk "},
                                                  {"notes", ""},
                                                  {"buildNumber", 44}});
    // The version name keeps its spaces, unlike the optional texts; trimming is left to the labels
    // and ids made from it.
    EXPECT_EQ(release.versionName, QStringLiteral(" 1.0.7 "));
    EXPECT_EQ(release.releaseId, std::nullopt);
    EXPECT_EQ(release.sha256, QStringLiteral("ABCDEF"));
    EXPECT_EQ(release.fileSize, 1024);
    EXPECT_EQ(release.downloadUrl, QStringLiteral("https://exemple.fr/a.apk"));
    EXPECT_EQ(release.notes, std::nullopt);
    // Without a release id, the id is built from the trimmed version name and the build number. An
    // empty document therefore gives "+0", an empty name followed by build 0.
    EXPECT_EQ(release.normalizedReleaseId(), QStringLiteral("1.0.7+44"));
    EXPECT_EQ(AppReleaseInfo::fromMap({{"releaseId", " r-44 "}}).normalizedReleaseId(), QStringLiteral("r-44"));
    EXPECT_EQ(AppReleaseInfo::fromMap({}).normalizedReleaseId(), QStringLiteral("+0"));
}

TEST(AppReleaseInfoTest, LabelsAndTarget)
{
    // Either a version name that is not blank or a build number is enough for a target. A build of
    // 0 is left out of the label, so "1.0.7" alone stays "1.0.7", while 43 without a name becomes
    // "build 43".
    const struct {
        Map document;
        QString label;
        bool hasTarget;
    } cases[] = {
        {{}, QStringLiteral("Inconnue"), false},
        {{{"versionName", "   "}}, QStringLiteral("Inconnue"), false},
        {{{"buildNumber", 43}}, QStringLiteral("build 43"), true},
        {{{"targetVersion", "1.0.7"}}, QStringLiteral("1.0.7"), true},
        {{{"targetVersionName", " 1.0.6 "}, {"targetBuildNumber", 43}}, QStringLiteral("1.0.6+43"), true},
    };
    for (const auto &c : cases) {
        const auto release = AppReleaseInfo::fromMap(c.document);
        EXPECT_EQ(release.targetLabel(), c.label);
        EXPECT_EQ(release.hasTarget(), c.hasTarget);
    }
}

TEST(AppVersionStatusTest, OnlyAHigherReleaseBuildRequiresAnUpdate)
{
    const core::PackageInfo running{QStringLiteral("1.0.6"), QStringLiteral("43")};
    // Only build numbers are compared, against the running 43: 44 requires an update, 43 does not.
    // Version 9.9.9 without a build number counts as build 0, so it requires none. A document
    // without a target is reported like no document at all.
    const struct {
        std::optional<Map> release;
        bool requiresUpdate;
        QString label;
    } cases[] = {
        {std::nullopt, false, QStringLiteral("Aucune release globale publiee")},
        {Map{{"versionName", "  "}}, false, QStringLiteral("Aucune release globale publiee")},
        {Map{{"buildNumber", 43}}, false, QStringLiteral("Version a jour")},
        {Map{{"buildNumber", 44}}, true, QStringLiteral("Mise a jour requise")},
        {Map{{"targetVersion", "9.9.9"}}, false, QStringLiteral("Version a jour")},
    };
    for (const auto &c : cases) {
        // Stays empty when the case has no document, which keeps "nothing published" apart from a
        // published document with blank content.
        std::optional<AppReleaseInfo> release;
        if (c.release)
            release = AppReleaseInfo::fromMap(*c.release);
        const auto status = AppVersionStatus::fromPackageInfo(running, release);
        EXPECT_EQ(status.requiresUpdate(), c.requiresUpdate);
        EXPECT_EQ(status.statusLabel(), c.label);
        EXPECT_EQ(status.currentLabel(), QStringLiteral("1.0.6+43"));
    }
}

TEST(AppVersionStatusTest, UnreadableVersionInformationTakesTheFallbacks)
{
    // The fallbacks are name 1.0.6 and build 12, and each part falls back on its own: "2.0.0"
    // keeps its name and takes build 12. In "1.0.8+45+x" the build is the part between the two
    // plus signs, 45. A blank name and a build of "abc" take both fallbacks.
    const struct {
        std::optional<core::PackageInfo> info;
        QString name;
        int build;
    } cases[] = {
        {std::nullopt, QStringLiteral("1.0.6"), 12},
        {core::PackageInfo::fromProductVersion(QStringLiteral("1.0.6+43")), QStringLiteral("1.0.6"), 43},
        {core::PackageInfo::fromProductVersion(QStringLiteral("2.0.0")), QStringLiteral("2.0.0"), 12},
        {core::PackageInfo::fromProductVersion(QStringLiteral("1.0.8+45+x")), QStringLiteral("1.0.8"), 45},
        {core::PackageInfo{QStringLiteral(" "), QStringLiteral("abc")}, QStringLiteral("1.0.6"), 12},
    };
    for (const auto &c : cases) {
        const auto status = AppVersionStatus::fromPackageInfo(c.info, std::nullopt);
        EXPECT_EQ(status.versionName, c.name);
        EXPECT_EQ(status.buildNumber, c.build);
    }
}

} // namespace
