#pragma once

#include "remote_device.h"

#include "core/device/device_providers.h"
#include "core/session/session_providers.h"
#include "support/fake_clock.h"
#include "features/orders/data/room_orders_repository.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/user_management_controller.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/manual_notes_providers.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/payment/application/cash_register_settings_controller.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/print_coordinator_providers.h"
#include "features/printing/application/printer_settings_providers.h"
#include "platform/docdb/cloud_error.h"
#include "support/document_server_process.h"
#include "support/drain_events.h"
#include "tests/core/session/access_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace remoteflows {

using core::AppSessionStatus;
using testsupport::errorText;
using testsupport::runTask;
using testsupport::waitUntil;

inline const QString password = QStringLiteral("Secret-42!");
inline const QString denied = QStringLiteral("[cloud_firestore/permission-denied] Acces refuse par les regles du serveur.");
// What the screens show of that refusal.
inline const QString deniedShown = QStringLiteral("Acces refuse par le serveur.");

// The application's own flows on devices that reach the document server over their link, the
// server judging every request with its real access rules.
class RemoteAccessFlowTest : public ::testing::Test {
protected:
    using Server = testsupport::DocumentServerProcess;

    void SetUp() override
    {
        ORVANEL_SKIP_WITHOUT_DOCUMENT_SERVER();
        server.emplace();
        url = server->url();
    }

    // dataFolder: the installation's folder, kept across a restart of the device.
    std::unique_ptr<RemoteDevice> newDevice(std::shared_ptr<const core::Clock> clock = {}, const QString &dataFolder = {})
    {
        return std::make_unique<RemoteDevice>(url, std::move(clock), dataFolder);
    }

    static state::ProviderContainer &app(RemoteDevice &device) { return *device.container; }

    static bool sessionIs(RemoteDevice &device, AppSessionStatus status, const QString &role = {})
    {
        const auto session = app(device).read(core::appSessionProvider);
        return session.hasValue() && session.value().status == status && session.value().role == role;
    }

    // Keeps the session followed, as the application's shell does.
    static state::Subscription followSession(RemoteDevice &device)
    {
        return app(device).listen(core::appSessionProvider, [](const auto &) {});
    }

    // An account registered through the login page's call; its session then waits for a restaurant.
    static QString registerAccount(RemoteDevice &device, const QString &name, const QString &email)
    {
        runTask(app(device).read(auth::authRepositoryProvider)
                    ->registerWithEmail({.displayName = name, .email = email, .jobTitle = {}, .password = password,
                                         .phone = {}, .username = {}}));
        EXPECT_TRUE(waitUntil([&] { return sessionIs(device, AppSessionStatus::noRestaurantSelected); }));
        return device.auth->currentUser()->uid;
    }

    // The onboarding page's creation: the founder's session becomes ready as administrator.
    static QString createRestaurant(RemoteDevice &device, const QString &name)
    {
        const QString id = runTask(app(device).read(core::appSessionServiceProvider)
                                       ->createRestaurant({.name = name, .address = {}, .currency = {}, .phone = {},
                                                           .timezone = {}}));
        EXPECT_TRUE(waitUntil([&] { return sessionIs(device, AppSessionStatus::ready, QStringLiteral("admin")); }));
        return id;
    }

    // The whole join: the administrator's device makes a code, the new account registers and
    // files a request with it, the administrator approves it, and the new member's session
    // becomes ready as staff without a restart or a new sign-in. Answers her uid.
    static QString addStaffMember(RemoteDevice &adminDevice, RemoteDevice &staffDevice, const QString &name,
                                  const QString &email)
    {
        state::ProviderContainer &admin = app(adminDevice);
        const auto adminController = admin.read(auth::userManagementControllerProvider);
        const auth::RestaurantInvite invite = runTask(adminController->createPhysicalJoinInvite());
        const QString restaurantId = admin.read(core::appSessionProvider).value().activeRestaurantId;
        EXPECT_EQ(invite.restaurantId, restaurantId);

        const QString staffUid = registerAccount(staffDevice, name, email);
        const auto staffSessions = app(staffDevice).read(core::appSessionServiceProvider);
        EXPECT_EQ(runTask(staffSessions->requestJoinRestaurant(invite.inviteCode)), invite.restaurantName);
        EXPECT_EQ(readFailure(staffDevice, QStringLiteral("restaurants/") + restaurantId), denied)
            << "a pending request opens nothing";

        const auto keepRequests = admin.listen(auth::restaurantAccessRequestsStreamProvider, [](const auto &) {});
        EXPECT_TRUE(waitUntil([&] {
            const auto requests = admin.read(auth::restaurantAccessRequestsStreamProvider);
            return requests.hasValue() && requests.value().size() == 1 && requests.value()[0].isPending()
                && requests.value()[0].userId == staffUid;
        }));
        EXPECT_EQ(runTask(adminController->approveAccessRequest({.displayName = {}, .jobTitle = {}, .phone = {},
                                                                 .role = QStringLiteral("staff"), .userId = staffUid})),
                  core::SettingsActionResult::success(QStringLiteral("Utilisateur ajoute au restaurant.")));
        EXPECT_TRUE(
            waitUntil([&] { return sessionIs(staffDevice, AppSessionStatus::ready, QStringLiteral("staff")); }));
        EXPECT_EQ(app(staffDevice).read(core::appSessionProvider).value().activeRestaurantId, restaurantId);
        return staffUid;
    }

    // What the server answers to a read, a query or a write: "no error" or the refusal's text.
    static QString readFailure(RemoteDevice &device, const QString &path)
    {
        return errorText([&] { runTask(device.store->getDocument(path, docdb::Source::Server)); });
    }
    static QString queryFailure(RemoteDevice &device, const docdb::Query &query)
    {
        return errorText([&] { runTask(device.store->getQuery(query, docdb::Source::Server)); });
    }
    static QString writeFailure(RemoteDevice &device, const QString &path, const docdb::Map &data)
    {
        return errorText([&] { runTask(device.store->set(path, data)); });
    }

    // An order change through the orders feature, as the order page makes it.
    static orders::RoomTableState noteOnTable(RemoteDevice &device, const QString &tableId, const QString &note)
    {
        // An order taken: the session is open, as the application opens it.
        auto change = [note](const orders::RoomTableState &state) {
            return state.copyWith({.isOpen = true, .tableNote = note});
        };
        return runTask(app(device).read(orders::roomOrdersRepositoryProvider)
                           ->updateTable(QStringLiteral("set_table_note"), tableId, change));
    }

    static QString joinFailure(RemoteDevice &device, const QString &code)
    {
        const auto sessions = app(device).read(core::appSessionServiceProvider);
        return errorText([&] { runTask(sessions->requestJoinRestaurant(code)); });
    }

    std::optional<Server> server;
    QUrl url;
};

} // namespace remoteflows

