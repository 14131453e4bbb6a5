/*
 * Tests the two version pages: the one that requires an update and the one that lists versions and
 * devices. A fixture supplies the installed version, the published release, the known devices and
 * a launcher that records opened links instead of opening them. Tests change the release or the
 * devices on the fixture and read the page texts straight back, without waiting. Link handling is
 * checked on both pages with the same data, since both can open the download.
 */
#include "version_pages_fixture.h"

#include "features/general_settings/presentation/app_update_required_page_model.h"
#include "features/general_settings/presentation/app_version_page_model.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace general_settings;
using generalsettingstest::VersionPagesFixture;

namespace {

// The default build 44 is one above the installed 43, so a release made here counts as newer
// unless a test passes another number.
std::optional<AppReleaseInfo> releaseWithLink(const QString &link, int build = 44)
{
    return AppReleaseInfo{.versionName = QStringLiteral("1.0.7"), .buildNumber = build, .downloadUrl = link};
}

TEST(VersionPagesTest, OnlyAnAbsoluteHttpsLinkWithAHostOpens)
{
    // The first link has spaces around it and must open trimmed. The others each break one
    // condition: another scheme, a network path, plain http, an empty host, or no scheme at all.
    const std::pair<QString, bool> links[] = {
        {QStringLiteral(" https://telechargements.exemple.fr/pos.apk "), true},
        {QStringLiteral("file:///C:/Windows/System32/calc.exe"), false},
        {QStringLiteral("\\\\serveur\\partage\\pos.apk"), false},
        {QStringLiteral("http://telechargements.exemple.fr/pos.apk"), false},
        {QStringLiteral("https:///sans-hote"), false},
        {QStringLiteral("/pos.apk"), false},
    };
    for (const auto &[link, opens] : links) {
        // A fresh fixture for each link, so the launcher's record starts empty.
        VersionPagesFixture fixture;
        fixture.setRelease(releaseWithLink(link));
        AppUpdateRequiredPageModel required;
        required.setScope(&fixture.scope);
        AppVersionPageModel version;
        version.setScope(&fixture.scope);
        // Both pages offer the link even when it will be refused, because the form of the address
        // is judged on opening. The button being visible is therefore no proof that it leads
        // anywhere.
        EXPECT_TRUE(required.hasDownloadLink());
        EXPECT_TRUE(version.offersOpenLink());
        required.openDownloadLink();
        version.openDownloadLink();
        // One opening from each page makes 2; a refused link must leave the record empty.
        EXPECT_EQ(fixture.launcher.opened.size(), opens ? 2 : 0) << link.toStdString();
        if (opens) {
            EXPECT_EQ(fixture.launcher.opened.first(), QUrl(QStringLiteral("https://telechargements.exemple.fr/pos.apk")));
        }
    }
}

TEST(VersionPagesTest, UpdateRequiredPageShowsTheVersionsAndTheWayForward)
{
    VersionPagesFixture fixture;
    AppUpdateRequiredPageModel page;
    page.setScope(&fixture.scope);
    // These values come from the fixture's initial state: 1.0.6+43 installed and 1.0.7+44
    // published with notes.
    EXPECT_EQ(page.currentLabel(), QStringLiteral("1.0.6+43"));
    EXPECT_EQ(page.targetLine(), QStringLiteral("Version cible : 1.0.7+44"));
    EXPECT_EQ(page.notes(), QStringLiteral("Paiements plus rapides."));
    EXPECT_EQ(page.updateMessage(), QStringLiteral("Impossible de telecharger l'APK cible."));

    // A link made of spaces counts as no link. With the release removed as well, the target line
    // becomes empty instead of showing a partial version.
    fixture.setRelease(releaseWithLink(QStringLiteral("   ")));
    EXPECT_FALSE(page.hasDownloadLink());
    fixture.setRelease(std::nullopt);
    EXPECT_FALSE(page.hasDownloadLink());
    EXPECT_EQ(page.targetLine(), QString());
}

TEST(VersionPagesTest, ReleaseWithoutTargetShowsItsLinkButOffersNoButton)
{
    VersionPagesFixture fixture;
    // With neither version name nor build number the release counts as unpublished. Its link is
    // still shown as text, but no button offers it.
    fixture.setRelease(AppReleaseInfo{.downloadUrl = QStringLiteral("https://exemple.fr/pos.apk")});
    AppVersionPageModel page;
    page.setScope(&fixture.scope);
    EXPECT_EQ(page.releaseState(), LoadState::Value);
    EXPECT_EQ(page.releaseTitle(), QStringLiteral("Aucune release globale publiee"));
    EXPECT_EQ(page.releaseSubtitle(), QStringLiteral("Le POS continue avec la version locale 1.0.6+43."));
    EXPECT_EQ(page.releaseLink(), QStringLiteral("https://exemple.fr/pos.apk"));
    EXPECT_FALSE(page.offersOpenLink());
    EXPECT_EQ(page.localDeviceSubtitle(), QStringLiteral("Appareil local • 1.0.6+43"));
}

TEST(VersionPagesTest, OnlyActiveDevicesAreListedAgainstTheReleaseBuild)
{
    VersionPagesFixture fixture;
    // The last number decides who is listed: 5 and 45 stay, while 46, 600 and 3600 are hidden,
    // which gives the 3 in the title. The cut lies right after 45.
    fixture.setDevices({{QStringLiteral("A"), QStringLiteral(""), 43, 5},
                        {QStringLiteral("B"), QStringLiteral("Lea"), 44, 45},
                        {QStringLiteral("C"), QStringLiteral("Marc"), 40, 46},
                        {QStringLiteral("D"), QStringLiteral("Marc"), 40, 600},
                        {QStringLiteral("E"), QStringLiteral("Marc"), 40, 3600}});
    AppVersionPageModel page;
    page.setScope(&fixture.scope);
    EXPECT_EQ(page.hiddenDevicesTitle(), QStringLiteral("3 appareil(s) inactif(s) masques"));
    const QVariantList devices = page.devices();
    ASSERT_EQ(devices.size(), 2);
    // This device has an empty user name, so the subtitle falls back to "Appareil".
    EXPECT_EQ(devices[0].toMap()[QStringLiteral("subtitle")], QStringLiteral("Appareil • 1.0.6+43"));
    // Build 43 is below the release's 44, so this device is late; the next one has 44 and is up to
    // date.
    EXPECT_EQ(devices[0].toMap()[QStringLiteral("trailing")], QStringLiteral("En retard"));
    EXPECT_EQ(devices[1].toMap()[QStringLiteral("trailing")], QStringLiteral("A jour"));

    // Build 0 means no target to compare with, even though the release still has a version name,
    // so no device is called late or up to date.
    fixture.setRelease(releaseWithLink(QStringLiteral(""), 0));
    for (const QVariant &device : page.devices())
        EXPECT_EQ(device.toMap()[QStringLiteral("trailing")], QStringLiteral("Sans cible"));

    // With one inactive device and no active one, the list is empty and the title is blank too,
    // rather than announcing 1 hidden device.
    fixture.setDevices({{QStringLiteral("D"), QStringLiteral("Marc"), 40, 600}});
    EXPECT_TRUE(page.devices().isEmpty());
    EXPECT_EQ(page.hiddenDevicesTitle(), QString());
}

} // namespace
