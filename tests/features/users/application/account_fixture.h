/*
 * Gives account tests a signed-in manager on a device with a real database file, and a way to make
 * one sign-out fail. The wrapper around the device's auth service passes calls and signals
 * through, and the container is given that wrapper, so code reached through the providers meets
 * the planned failure. SetUp writes the account's documents first, then overrides the providers,
 * then waits for the session and the profile, so a test body starts from a settled state.
 */
#pragma once

#include "tests/core/session/access_fixture.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"

#include <optional>

namespace testsupport {

// The device's real auth service, whose next sign-out can be made to fail (the account
// then stays signed in).
class SignOutFailingAuth final : public auth::AuthService {
public:
    explicit SignOutFailingAuth(std::shared_ptr<auth::AuthService> inner) : m_inner(std::move(inner))
    {
        // Listeners connect to the wrapper, not to the inner service, so its signals must be
        // passed on or session changes would go unnoticed.
        connect(m_inner.get(), &AuthService::idTokenChanged, this, &AuthService::idTokenChanged);
        connect(m_inner.get(), &AuthService::userChanged, this, &AuthService::userChanged);
    }

    // Set it to make the next sign-out fail; it is used up by that one attempt.
    std::optional<docdb::CloudError> nextSignOutFailure;
    // Sign-outs that went to their end (the session forgotten on the device too).
    int signOutsEnded = 0;

    std::optional<auth::AuthUser> currentUser() const override { return m_inner->currentUser(); }
    QCoro::Task<void> restoreSession() override { return m_inner->restoreSession(); }
    QCoro::Task<auth::AuthUser> signInWithEmailAndPassword(QString email, QString password) override
    {
        return m_inner->signInWithEmailAndPassword(email, password);
    }
    QCoro::Task<auth::AuthUser> createUserWithEmailAndPassword(QString email, QString password) override
    {
        return m_inner->createUserWithEmailAndPassword(email, password);
    }
    QCoro::Task<void> signOut() override
    {
        // The exchange empties the field before the throw, so a second attempt reaches the real
        // service. The inner sign-out is not called on this path, and the counter stays as it was.
        if (const auto failure = std::exchange(nextSignOutFailure, std::nullopt))
            throw *failure;
        co_await m_inner->signOut();
        // Counted after the awaited call, so a sign-out that throws inside is not included.
        ++signOutsEnded;
    }
    QCoro::Task<void> updateDisplayName(QString displayName) override { return m_inner->updateDisplayName(displayName); }
    QCoro::Task<void> reload() override { return m_inner->reload(); }
    QCoro::Task<auth::MailDelivery> sendEmailVerification() override { return m_inner->sendEmailVerification(); }
    QCoro::Task<auth::MailDelivery> sendPasswordResetEmail(QString email) override { return m_inner->sendPasswordResetEmail(email); }
    QCoro::Task<QList<auth::OutboxMessage>> readOutbox() override { return m_inner->readOutbox(); }
    QCoro::Task<QString> getIdToken(bool forceRefresh) override { return m_inner->getIdToken(forceRefresh); }

private:
    std::shared_ptr<auth::AuthService> m_inner;
};

// A manager signed in to restaurant r1 on one device, with the application's providers
// over the real database file; the session is ready and the profile loaded.
class AccountTest : public AccessTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the device, then the sign-up, whose uid forms the
        // document paths below.
        AccessTest::SetUp();
        device = newDevice();
        authService = std::make_shared<SignOutFailingAuth>(device->auth);
        user = signUp(*device, QStringLiteral("lea@example.fr"), QStringLiteral("Lea"));
        // The user document names the active restaurant and the staff document gives the role
        // there; both are in place before the session starts to look for them.
        put(QStringLiteral("users/") + user.uid, {{QStringLiteral("activeRestaurantId"), QStringLiteral("r1")}});
        put(staffPath(), {{QStringLiteral("role"), QStringLiteral("manager")},
                          {QStringLiteral("email"), QStringLiteral("lea@example.fr")},
                          {QStringLiteral("displayName"), QStringLiteral("Lea")},
                          {QStringLiteral("username"), QStringLiteral("lea")},
                          {QStringLiteral("phone"), QStringLiteral("0600000000")},
                          {QStringLiteral("jobTitle"), QStringLiteral("Serveuse")},
                          {QStringLiteral("provider"), QStringLiteral("password")}});
        container.overrideWithValue(core::documentStoreProvider, std::shared_ptr<docdb::DocumentStore>(device->store));
        container.overrideWithValue(core::firebaseAuthProvider, std::shared_ptr<auth::AuthService>(authService));
        // One clock object serves both the time and the timers, so a test that moves it moves the
        // two together.
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(device->clock));
        container.overrideWithValue(core::timerFactoryProvider, std::shared_ptr<core::TimerFactory>(device->clock));
        // The subscription is held for the whole test to keep the session provider listened to;
        // the callback is empty because tests read the value themselves.
        keepSession = container.listen(core::appSessionProvider, [](const auto &) {});
        // A failed assertion in SetUp makes the test framework skip the test body, so no test runs
        // on a half-ready session.
        ASSERT_TRUE(waitUntil([&] { return sessionIs(core::AppSessionStatus::ready); }));
        ASSERT_TRUE(waitUntil([&] { return loadedProfile().has_value(); }));
    }

    // Valid only once SetUp has filled user, as the path ends with its uid.
    QString staffPath() const { return QStringLiteral("restaurants/r1/staff/") + user.uid; }

    bool sessionIs(core::AppSessionStatus status)
    {
        const auto session = container.read(core::appSessionProvider);
        // While the session loads or has failed there is no value, and the answer is false, which
        // suits the polling in SetUp.
        return session.hasValue() && session.value().status == status;
    }

    // The profile the provider holds now; nullopt while it loads or when there is none.
    std::optional<auth::AppUserProfile> loadedProfile()
    {
        const auto profile = container.read(auth::currentUserProfileProvider);
        return profile.hasValue() ? profile.value() : std::nullopt;
    }

    std::shared_ptr<Device> device;
    std::shared_ptr<SignOutFailingAuth> authService;
    auth::AuthUser user;
    state::ProviderContainer container;
    // Declared after the container so that it is released first; the container in turn goes before
    // the auth service and the device it uses.
    state::Subscription keepSession;
};

} // namespace testsupport
