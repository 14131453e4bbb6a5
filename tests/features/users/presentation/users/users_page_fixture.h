/*
 * Provides the users page tests with a signed-in device, a provider container wired to it, and
 * helpers that write members and read the snack bar. SetUp() creates the account and the
 * restaurant but no container; start() stores the account's role, builds container and scope and
 * waits for the session to be ready. Whatever goes through container or scope, messages()
 * included, therefore needs start() first.
 */
#pragma once

#include "tests/core/session/access_fixture.h"

#include "core/session/session_providers.h"
#include "core/widgets/kit/page_kit.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/auth/application/auth_providers.h"
#include "features/users/presentation/users/clipboard.h"
#include "platform/state/provider_container.h"

#include <QTest>

namespace userstest {

// Keeps what was copied.
class RecordingClipboard final : public users::Clipboard {
public:
    // Appends instead of replacing, so a test sees how often something was copied and in which
    // order.
    void setText(const QString &text) override { texts.append(text); }
    QStringList texts;
};

// One device signed in to restaurant r1 ("Crêperie Été") over a real SQLite file, with the
// application's providers; the signed-in account's role is given by each test.
class UsersPageTest : public testsupport::AccessTest {
protected:
    // The member paths below spell out r1 themselves, so a change of this value has to be made
    // there too.
    static inline const QString restaurantId = QStringLiteral("r1");

    void SetUp() override
    {
        AccessTest::SetUp();
        device = newDevice();
        me = signUp(*device, QStringLiteral("ana@example.fr"), QStringLiteral("Ana"));
        put(QStringLiteral("users/") + me.uid, {{QStringLiteral("activeRestaurantId"), restaurantId}});
        put(QStringLiteral("restaurants/") + restaurantId, {{QStringLiteral("name"), QStringLiteral("Crêperie Été")}});
    }

    // role: as stored on the signed-in account's member document.
    void start(const QString &role)
    {
        const docdb::Map member{{QStringLiteral("role"), role},
                                {QStringLiteral("displayName"), QStringLiteral("Ana")},
                                {QStringLiteral("email"), QStringLiteral("ana@example.fr")},
                                {QStringLiteral("restaurantId"), restaurantId},
                                {QStringLiteral("active"), true}};
        // Released from the user to the used: the subscription and the scope both rest on the
        // container. On a first call all three are empty; on a later one this lets a test start
        // again with another role.
        keepSession = {};
        scope.reset();
        container.reset();
        // Written while no container exists, so the new session finds the role in place from its
        // first read.
        put(QStringLiteral("restaurants/r1/staff/") + me.uid, member);
        container = std::make_unique<state::ProviderContainer>();
        container->overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(device->store));
        container->overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(device->auth));
        // One clock object serves both as clock and as timer factory, so advancing it moves the
        // time and the timers together.
        container->overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(device->clock));
        container->overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(device->clock));
        container->overrideWithValue(users::clipboardProvider,
                                     std::shared_ptr<users::Clipboard>(clipboard));
        scope = std::make_unique<view_model::ProviderScope>(*container);
        // The callback does nothing; it is the held subscription that keeps the session provider
        // listened to during the test.
        keepSession = container->listen(core::appSessionProvider, [](const auto &) {});
        // A failed assertion leaves start() only, not the test body that called it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto session = container->read(core::appSessionProvider);
            return session.hasValue() && session.value().status == core::AppSessionStatus::ready;
        }));
    }

    void addMember(const QString &uid, const docdb::Map &fields)
    {
        docdb::Map member = fields;
        member.insert(QStringLiteral("restaurantId"), restaurantId);
        put(QStringLiteral("restaurants/r1/staff/") + uid, member);
    }

    // Every message the snack bar has shown or holds in its queue.
    QStringList messages() const
    {
        // The message on display is put ahead of the waiting ones, which gives the order in which
        // they are shown.
        const auto messenger = container->read(kit::snackBarMessengerProvider);
        QStringList all;
        if (messenger->showing())
            all << messenger->currentMessage();
        return all + messenger->queued();
    }
    bool waitForMessage(const QString &message) const
    {
        // Runs the event loop for up to 20 seconds and matches the whole text. A message still
        // queued behind another counts as well.
        return QTest::qWaitFor([&] { return messages().contains(message); }, 20000);
    }

    std::shared_ptr<testsupport::Device> device;
    auth::AuthUser me;
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    // Members are destroyed in reverse order, so keepSession and scope go before the container,
    // just as in start().
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<view_model::ProviderScope> scope;
    state::Subscription keepSession;
};

} // namespace userstest
