/*
 * Covers the helpers behind settings pages: the snack bar queue, the expanded state of a section
 * and the pushing of a page. SnackBarMessenger shows one message and holds the others back until
 * four seconds have passed on its clock or hideCurrent is called. A FakeClock lets the tests check
 * both sides of that limit to the millisecond. The push test listens on the root and shell
 * navigator keys to see which of them is asked.
 */
#include "support/fake_clock.h"
#include "core/widgets/kit/expandable_section_state.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/navigation/navigator_key.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using core::SettingsActionResult;
using kit::SnackBarMessenger;

TEST(SnackBarMessengerTest, QueuedResultsShowOneAfterAnotherForFourSecondsEach)
{
    core::FakeClock clock;
    SnackBarMessenger messenger(clock);
    // Stands for the view that asked for the action; it has to be alive when the result comes, or
    // the message is not shown.
    QObject page;
    kit::showSettingsActionResult(&page, messenger, SettingsActionResult::error(QStringLiteral("Erreur : x")));
    kit::showSettingsActionResult(&page, messenger, SettingsActionResult::success(QStringLiteral("Reglage enregistre.")));

    EXPECT_TRUE(messenger.showing());
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Erreur : x"));
    EXPECT_EQ(messenger.queued(), QStringList{QStringLiteral("Reglage enregistre.")});

    // One millisecond short of the four seconds, the first message must still be there; the next
    // millisecond brings up the second.
    clock.advance(3999ms);
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Erreur : x"));
    clock.advance(1ms);
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Reglage enregistre."));
    EXPECT_TRUE(messenger.queued().isEmpty());
    // The second message's four seconds count from when it appeared, 8 s after the start, not from
    // when it was queued.
    clock.advance(4s);
    EXPECT_FALSE(messenger.showing());
    EXPECT_EQ(messenger.currentMessage(), QString());

    // A message after the queue emptied gets its full four seconds again.
    kit::showSettingsActionResultWithMessenger(messenger, SettingsActionResult::success(QStringLiteral("Ok.")));
    clock.advance(3s);
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Ok."));
}

TEST(SnackBarMessengerTest, HidingTheCurrentMessageShowsTheNextAtOnce)
{
    core::FakeClock clock;
    SnackBarMessenger messenger(clock);
    messenger.hideCurrent(); // nothing on screen: nothing happens
    EXPECT_FALSE(messenger.showing());
    messenger.show(QStringLiteral("Premier"));
    messenger.show(QStringLiteral("Second"));
    // Uses up one second of the first message. If its timer were kept after hiding, Second would
    // vanish 3 s later, within the 3999 ms checked below.
    clock.advance(1s);
    messenger.hideCurrent();
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Second"));
    clock.advance(3999ms);
    EXPECT_EQ(messenger.currentMessage(), QStringLiteral("Second")) << "the next message gets its full four seconds";
    messenger.hideCurrent();
    EXPECT_FALSE(messenger.showing());
    // Lets the hidden message's remaining time run out, to show that nothing comes back or
    // changes.
    clock.advance(4s);
    EXPECT_FALSE(messenger.showing());
}

TEST(SnackBarMessengerTest, AResultForAClosedViewIsNotShown)
{
    core::FakeClock clock;
    SnackBarMessenger messenger(clock);
    auto page = std::make_unique<QObject>();
    // QPointer turns null when page is destroyed, which is how the helper can tell that the view
    // has gone; a raw pointer would dangle.
    const QPointer<QObject> context(page.get());
    page.reset();
    kit::showSettingsActionResult(context, messenger, SettingsActionResult::success(QStringLiteral("Tard.")));
    EXPECT_FALSE(messenger.showing());
    EXPECT_TRUE(messenger.queued().isEmpty());
}

TEST(ExpandableSectionStateTest, TakesTheFlagOnceThenOnlyTheUsersToggles)
{
    for (const bool initially : {false, true}) {
        kit::ExpandableSectionState state;
        // Follows the order QML uses: classBegin, then the properties, then componentComplete. The
        // flag has to be set between the two calls to count as the initial one.
        state.classBegin();
        state.setInitiallyExpanded(initially);
        state.componentComplete();
        EXPECT_EQ(state.expanded(), initially);

        state.toggle();
        EXPECT_EQ(state.expanded(), !initially);
        // Both values are tried after the toggle. The last one is the opposite of the current
        // state, so a flag that still had effect would show.
        state.setInitiallyExpanded(!initially);
        state.setInitiallyExpanded(initially);
        EXPECT_EQ(state.expanded(), !initially) << "a later flag does not reach the state";
    }
}

TEST(PushSettingsPageTest, PushesOnTheRootNavigator)
{
    // The spies are made before the push because QSignalSpy records just what is sent after its
    // creation.
    QSignalSpy rootPushes(&navigation::appRootNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    QSignalSpy shellPushes(&navigation::appShellNavigatorKey(), &navigation::NavigatorKey::pushRequested);
    const QVariantMap properties{{QStringLiteral("restaurantId"), QStringLiteral("r1")}};
    kit::pushSettingsPage(QStringLiteral("qrc:/qt/qml/Orvanel/Catalog/CatalogSettingsPage.qml"), properties);
    ASSERT_EQ(rootPushes.count(), 1);
    EXPECT_EQ(rootPushes.first().at(0).toString(), QStringLiteral("qrc:/qt/qml/Orvanel/Catalog/CatalogSettingsPage.qml"));
    EXPECT_EQ(rootPushes.first().at(1).toMap(), properties);
    EXPECT_EQ(shellPushes.count(), 0);
    EXPECT_EQ(navigation::appRootNavigatorKey().debugLabel(), QStringLiteral("appRootNavigator"));
}

} // namespace
