/*
 * Checks the value types behind the update screen: what copyWith() carries over from one state to
 * the next, and how a package's label is put together from its name and build number.
 */
#include "features/general_settings/domain/app_update_state.h"

#include <gtest/gtest.h>

using namespace general_settings;

namespace {

TEST(AppUpdateStateTest, CopyKeepsThePhaseButOnlyTheGivenMessage)
{
    // The phase survives an empty change but the message does not, so a text such as "en cours"
    // cannot linger into a later state. When a message and clearMessage are both given, clearing
    // wins.
    const AppUpdateState downloading{.phase = AppUpdatePhase::downloadingFromCloud, .message = QStringLiteral("en cours")};
    EXPECT_EQ(downloading.copyWith({}).phase, AppUpdatePhase::downloadingFromCloud);
    EXPECT_EQ(downloading.copyWith({}).message, std::nullopt);
    EXPECT_EQ(downloading.copyWith({.message = QStringLiteral("x"), .clearMessage = true}).message, std::nullopt);
    EXPECT_EQ(downloading.copyWith({.phase = AppUpdatePhase::error, .message = QStringLiteral("x")}),
              (AppUpdateState{.phase = AppUpdatePhase::error, .message = QStringLiteral("x")}));
}

TEST(AppUpdatePackageTest, VersionLabels)
{
    // The name is trimmed and a build of 0 is left out; with neither part usable the label says
    // the version is unknown.
    const std::tuple<QString, int, QString> cases[] = {
        {QStringLiteral(" 1.0.7 "), 44, QStringLiteral("1.0.7+44")},
        {QStringLiteral("1.0.7"), 0, QStringLiteral("1.0.7")},
        {QStringLiteral(""), 44, QStringLiteral("build 44")},
        {QStringLiteral(" "), 0, QStringLiteral("Version inconnue")},
    };
    for (const auto &[name, build, label] : cases)
        EXPECT_EQ((AppUpdatePackage{.versionName = name, .buildNumber = build}).versionLabel(), label);
}

} // namespace
