/*
 * Drives the application's own repositories, services and controllers on two simulated devices per
 * test, with one document server judging what each device asks of it. A test first brings its
 * accounts into a restaurant through the fixture's helpers, then has one device act and checks the
 * outcome on that device, on the other one, or by a read answered by the server. Changes reach the
 * other device asynchronously, so a check on a live session or stream goes through waitUntil, and
 * the steps after a wait rely on the state it established. Refusals are compared as text, which
 * tells the server's raw refusal from the message a controller makes of it and from the
 * application's own errors.
 */
#include "remote_access_fixture.h"

namespace {

using namespace remoteflows;

// Follows one member through her whole membership, each stage building on the documents the
// previous one left. The counts checked along the way (two members, one invitation, one and then
// two orders) hold only while no extra document is written in between.
TEST_F(RemoteAccessFlowTest, AStaffMemberJoinsWorksIsRefusedAdministrationAndLeavesWhenSwitchedOff)
{
    auto adminDevice = newDevice();
    // The handle is held to the end of the test, and taken before the first account call because
    // registerAccount and createRestaurant both wait for the session to change.
    const auto keepAdminSession = followSession(*adminDevice);
    registerAccount(*adminDevice, QStringLiteral("Ana"), QStringLiteral("ana@bistro.fr"));
    const QString restaurantId = createRestaurant(*adminDevice, QStringLiteral("Chez Ana"));
    const QString restaurantPath = QStringLiteral("restaurants/") + restaurantId;
    const auto adminController = app(*adminDevice).read(auth::userManagementControllerProvider);
    auto staffDevice = newDevice();
    const auto keepStaffSession = followSession(*staffDevice);
    // The helper waits for exactly one pending request in the restaurant, so it suits the first
    // person to join; a second request still listed at that moment would make its wait fail.
    const QString staffUid =
        addStaffMember(*adminDevice, *staffDevice, QStringLiteral("Leo"), QStringLiteral("leo@bistro.fr"));

    // The administrator's users page lists the members and the invitations, used one included;
    // neither list is open to staff.
    const auto keepMembers = app(*adminDevice).listen(auth::staffUsersStreamProvider, [](const auto &) {});
    // Both lists are listened to before the wait, which then polls their latest values.
    const auto keepInvites = app(*adminDevice).listen(auth::restaurantInvitesStreamProvider, [](const auto &) {});
    // Two members are the founder and the newcomer; the one invitation is the code addStaffMember
    // made, marked used by the join. hasValue comes first in each pair, so value is not asked of a
    // stream that has delivered nothing yet.
    ASSERT_TRUE(waitUntil([&] {
        const auto members = app(*adminDevice).read(auth::staffUsersStreamProvider);
        const auto invites = app(*adminDevice).read(auth::restaurantInvitesStreamProvider);
        return members.hasValue() && members.value().size() == 2 && invites.hasValue() && invites.value().size() == 1
            && invites.value()[0].status == QStringLiteral("used");
    }));
    EXPECT_EQ(queryFailure(*staffDevice, docdb::Query{restaurantPath + QStringLiteral("/staff")}), denied);
    // Invitations lie in a collection at the root rather than under a restaurant. Filtering on her
    // own restaurant means the refusal cannot be put down to asking for another restaurant's
    // invitations.
    EXPECT_EQ(queryFailure(*staffDevice, docdb::Query{QStringLiteral("restaurant_invites")}.where(
                                             QStringLiteral("restaurantId"), docdb::FilterOp::Equal,
                                             docdb::Value(restaurantId))),
              denied);

    // The staff device takes an order and sends its ticket; the administrator's device sees both.
    const auto adminOrders =
        testsupport::collect(app(*adminDevice).read(orders::roomOrdersRepositoryProvider)->watchTables());
    // Both collectors start before the staff device writes anything, so they may first record
    // empty lists. The waits below therefore look at the last list received, not the first.
    const auto adminJobs =
        testsupport::collect(app(*adminDevice).read(printing::printCoordinatorServiceProvider)->watchJobs());
    // This checks the state handed back to the device that made the change; its arrival on the
    // other device is checked separately below.
    EXPECT_EQ(noteOnTable(*staffDevice, QStringLiteral("table_12"), QStringLiteral("sans gluten")).tableNote,
              QStringLiteral("sans gluten"));
    // The job is filed for the same table_12 as the note, and that is the orderId the
    // administrator's side looks for.
    runTask(app(*staffDevice).read(printing::printCoordinatorServiceProvider)
                ->schedulePrintJob(QStringLiteral("table_12-send-1"), QStringLiteral("table_12"),
                                   {{QStringLiteral("lines"), docdb::Array{QStringLiteral("1 x Soupe")}}},
                                   QStringLiteral("hash-1"), std::nullopt, QStringLiteral("cuisine"),
                                   QStringLiteral("kitchen")));
    // last() on an empty list is invalid, hence the isEmpty test ahead of it. ASSERT ends the test
    // here on a timeout, before later steps build on an order that never arrived.
    ASSERT_TRUE(waitUntil([&] {
        return !adminOrders->values.isEmpty() && adminOrders->values.last().size() == 1
            && adminOrders->values.last()[0].tableNote == QStringLiteral("sans gluten");
    }));
    ASSERT_TRUE(waitUntil([&] {
        return !adminJobs->values.isEmpty() && adminJobs->values.last().size() == 1
            && adminJobs->values.last()[0].orderId == QStringLiteral("table_12");
    }));
    // A stream could deliver the right value and also report an error, so the errors are checked
    // apart; their texts are joined into the failure message.
    EXPECT_TRUE(adminOrders->errors.isEmpty()) << adminOrders->errors.join(u'\n').toStdString();
    EXPECT_TRUE(adminJobs->errors.isEmpty()) << adminJobs->errors.join(u'\n').toStdString();

    // She cannot make herself administrator: the page refuses, and a copy of the application
    // altered to let her through meets the server's refusal, reported like any failure.
    const auto staffController = app(*staffDevice).read(auth::userManagementControllerProvider);
    // This wording belongs to the controller. The forced attempt below ends in the server's
    // wording instead, and that difference shows which of the two refused.
    EXPECT_EQ(runTask(staffController->updateUserRole(QStringLiteral("admin"), staffUid)).message,
              QStringLiteral("Erreur : Seul un admin peut modifier les roles."));
    // The claim concerns her own member record and is taken back right after the single forced
    // call, so the checks that follow run without it.
    staffDevice->store->claimAdminAt(restaurantPath + QStringLiteral("/staff/") + staffUid);
    const auto forced = runTask(staffController->updateUserRole(QStringLiteral("admin"), staffUid));
    staffDevice->store->claimAdminAt({});
    EXPECT_FALSE(forced.isSuccess);
    // The controller shows the screen's version of the refusal, without the error code that the
    // raw text from the store carries.
    EXPECT_EQ(forced.message, QStringLiteral("Erreur : ") + deniedShown);
    // Read from the administrator's device with the server as source, so the answer is the stored
    // role and not what the staff device believes after its forced attempt.
    EXPECT_EQ(runTask(adminDevice->store->getDocument(restaurantPath + QStringLiteral("/staff/") + staffUid,
                                                      docdb::Source::Server))
                  .data.value(QStringLiteral("role"))
                  .toString(),
              QStringLiteral("staff"));
    // Her device is past the refusal once its own read comes back; what that brought has run.
    runTask(staffDevice->store->getDocument(restaurantPath + QStringLiteral("/staff/") + staffUid,
                                            docdb::Source::Server));
    // The next check expects that nothing changed, and waitUntil could not prove that: it would
    // succeed at once on the old state. Pending events are run first so that a wrong change of
    // role would have had its chance to show.
    testsupport::drainEvents();
    EXPECT_TRUE(sessionIs(*staffDevice, AppSessionStatus::ready, QStringLiteral("staff")));

    // Switched off by the administrator: her session leaves the restaurant at once, and the
    // restaurant is closed to her next read.
    EXPECT_EQ(runTask(adminController->updateUserActiveStatus(false, staffUid)).message,
              QStringLiteral("Compte désactivé."));
    // With no role given, sessionIs compares with an empty one, so this waits for the staff role
    // to be gone as well as for the status.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staffDevice, AppSessionStatus::noRestaurantSelected); }));
    EXPECT_EQ(readFailure(*staffDevice, restaurantPath), denied);
    // Because this write is refused, table_13 must not exist later, when the orders are counted
    // again.
    EXPECT_EQ(writeFailure(*staffDevice, restaurantPath + QStringLiteral("/room_orders/table_13"),
                           {{QStringLiteral("tableNote"), QStringLiteral("encore")}}),
              denied);
    // Being switched off ends the membership's access, not the sign-in; the way back below depends
    // on it.
    EXPECT_TRUE(staffDevice->auth->currentUser().has_value()) << "she keeps her account";

    // Switched on again, she is back without signing in again, and follows what was written meanwhile.
    noteOnTable(*adminDevice, QStringLiteral("table_14"), QStringLiteral("anniversaire"));
    EXPECT_EQ(runTask(adminController->updateUserActiveStatus(true, staffUid)).message,
              QStringLiteral("Compte activé."));
    // Nothing is done on the staff device between the two switches: the session has to come back
    // through what it follows.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staffDevice, AppSessionStatus::ready, QStringLiteral("staff")); }));
    // "no error" is the text errorText gives when the call goes through, so this is the same read
    // as the refused one above, now allowed.
    EXPECT_EQ(readFailure(*staffDevice, restaurantPath), QStringLiteral("no error"));
    const auto staffOrders =
        testsupport::collect(app(*staffDevice).read(orders::roomOrdersRepositoryProvider)->watchTables());
    // The two orders are table_12 from before the switch-off and table_14 written during it. A
    // first delivery may hold fewer, hence the wait on the size.
    ASSERT_TRUE(waitUntil([&] { return !staffOrders->values.isEmpty() && staffOrders->values.last().size() == 2; }));
    QStringList notes;
    for (const orders::RoomTableState &table : staffOrders->values.last())
        notes << table.tableNote.value_or(QString());
    // Sorting frees the comparison from the order in which the tables are delivered. A table
    // without a note would appear as an empty text and fail the comparison instead of being read
    // from an empty optional.
    notes.sort();
    EXPECT_EQ(notes, (QStringList{QStringLiteral("anniversaire"), QStringLiteral("sans gluten")}));
}

// Sets up two founders, each administrator of her own restaurant, so that the refusals between
// them come from the restaurant's boundary and not from a lack of role.
TEST_F(RemoteAccessFlowTest, RestaurantsAreKeptApartAndClosedInvitationsAreNamedAsSuch)
{
    // Ana's device runs an hour behind: the invitations it makes are already past their time.
    auto lateClock = std::make_shared<core::FakeClock>(QDateTime::currentDateTime().addSecs(-3600));
    // Only this device gets the late clock, 3600 seconds behind; the other runs on the default
    // one. The expiry check below holds as long as an invitation lasts less than that hour.
    auto anaDevice = newDevice(lateClock);
    const auto keepAna = followSession(*anaDevice);
    registerAccount(*anaDevice, QStringLiteral("Ana"), QStringLiteral("ana@bistro.fr"));
    const QString restaurantA = createRestaurant(*anaDevice, QStringLiteral("Chez Ana"));
    auto beaDevice = newDevice();
    const auto keepBea = followSession(*beaDevice);
    registerAccount(*beaDevice, QStringLiteral("Bea"), QStringLiteral("bea@brasserie.fr"));
    const QString restaurantB = createRestaurant(*beaDevice, QStringLiteral("Chez Bea"));

    // Each administrator works in her own restaurant ...
    noteOnTable(*anaDevice, QStringLiteral("table_1"), QStringLiteral("terrasse"));
    // ... and reaches nothing of the other's: reads, queries, listeners and writes.
    const QString aPath = QStringLiteral("restaurants/") + restaurantA;
    const QString beaUid = beaDevice->auth->currentUser()->uid;
    // The three reads cover the restaurant's document, a single order that really exists (table_1,
    // just written) and the whole list of orders, since a server can rule on each separately.
    EXPECT_EQ(readFailure(*beaDevice, aPath), denied);
    EXPECT_EQ(readFailure(*beaDevice, aPath + QStringLiteral("/room_orders/table_1")), denied);
    EXPECT_EQ(queryFailure(*beaDevice, docdb::Query{aPath + QStringLiteral("/room_orders")}), denied);
    // table_2 has not been written before, so this tries to create an order, not to change one.
    EXPECT_EQ(writeFailure(*beaDevice, aPath + QStringLiteral("/room_orders/table_2"),
                           {{QStringLiteral("tableNote"), QStringLiteral("x")}}),
              denied);
    EXPECT_EQ(writeFailure(*beaDevice, aPath + QStringLiteral("/staff/") + beaUid,
                           {{QStringLiteral("role"), QStringLiteral("admin")}, {QStringLiteral("active"), true}}),
              denied)
        << "nobody names herself administrator of another's restaurant";
    // Nor does an administrator pull somebody who never asked into her own restaurant.
    const QString anaUid = anaDevice->auth->currentUser()->uid;
    const QString bPath = QStringLiteral("restaurants/") + restaurantB;
    // Three ways of drawing Ana in are tried in turn: a pending request filed in her name, a
    // member record written for her directly, and her own user document pointed at the other
    // restaurant. The first two lie inside the restaurant Bea administers, so being administrator
    // there is not enough.
    EXPECT_EQ(writeFailure(*beaDevice, bPath + QStringLiteral("/access_requests/") + anaUid,
                           {{QStringLiteral("userId"), anaUid},
                            {QStringLiteral("restaurantId"), restaurantB},
                            {QStringLiteral("status"), QStringLiteral("pending")}}),
              denied);
    EXPECT_EQ(writeFailure(*beaDevice, bPath + QStringLiteral("/staff/") + anaUid,
                           {{QStringLiteral("uid"), anaUid},
                            {QStringLiteral("role"), QStringLiteral("staff")},
                            {QStringLiteral("active"), true}}),
              denied);
    // Ana's own restaurant stays in the list, so the attempt adds a membership and switches the
    // active one without removing anything.
    const docdb::Map pointedAtB{{QStringLiteral("activeRestaurantId"), restaurantB},
                                {QStringLiteral("restaurantIds"), docdb::Array{restaurantA, restaurantB}}};
    // merge touches only the two fields given, whereas writeFailure goes through set, hence the
    // direct use of errorText here.
    EXPECT_EQ(errorText([&] { runTask(beaDevice->store->merge(QStringLiteral("users/") + anaUid, pointedAtB)); }),
              denied);
    EXPECT_EQ(app(*anaDevice).read(core::appSessionProvider).value().activeRestaurantId, restaurantA);
    // A listener's refusal comes through its error callback, not as a failure of the call, so it
    // is gathered here and waited for. The list is declared before the listening handle and so
    // outlives it, which matters because the callback holds a reference to it.
    QStringList listenErrors;
    const auto listening = beaDevice->store->listenQuery(
        docdb::Query{aPath + QStringLiteral("/room_orders")}, {}, [](const docdb::QuerySnapshot &) {},
        [&listenErrors](const docdb::CloudError &error) { listenErrors << error.toText(); });
    ASSERT_TRUE(waitUntil([&] { return !listenErrors.isEmpty(); }));
    EXPECT_EQ(listenErrors.first(), denied);

    // Holding a code is enough to learn that it closed or expired: the join names it so.
    const auto anaController = app(*anaDevice).read(auth::userManagementControllerProvider);
    // Both codes come from the late clock, so the cancelled one is past its time too. Its join
    // below still answers "n est plus actif", which shows that a closed code is named as closed
    // even when it has also expired.
    const auth::RestaurantInvite expired = runTask(anaController->createPhysicalJoinInvite());
    const auth::RestaurantInvite cancelled = runTask(anaController->createPhysicalJoinInvite());
    EXPECT_EQ(runTask(anaController->deactivateUserInvite(cancelled.inviteCode)).message,
              QStringLiteral("Invitation annulee."));
    EXPECT_EQ(joinFailure(*beaDevice, cancelled.inviteCode),
              QStringLiteral("[orvanel/failed-precondition] Ce code invitation n est plus actif."));
    // This code was never deactivated, so its age is the only reason left to turn it down.
    EXPECT_EQ(joinFailure(*beaDevice, expired.inviteCode),
              QStringLiteral("[orvanel/deadline-exceeded] Ce code invitation a expire."));
    // These three errors carry the application's own prefix, unlike the server's refusals: the
    // join tells the cases apart itself, here for a code that matches no invitation.
    EXPECT_EQ(joinFailure(*beaDevice, QStringLiteral("ZLT-NOPENOPE")),
              QStringLiteral("[orvanel/not-found] Code QR invitation introuvable ou invalide."));
    // The closed codes file nothing, whatever a device sends.
    EXPECT_EQ(writeFailure(*beaDevice, aPath + QStringLiteral("/access_requests/") + beaUid,
                           {{QStringLiteral("userId"), beaUid},
                            {QStringLiteral("restaurantId"), restaurantA},
                            {QStringLiteral("status"), QStringLiteral("pending")},
                            {QStringLiteral("inviteCode"), cancelled.inviteCode}}),
              denied);
    // After all the refused joins she must still be where she was: administrator, in her own
    // restaurant.
    EXPECT_TRUE(sessionIs(*beaDevice, AppSessionStatus::ready, QStringLiteral("admin")));
    EXPECT_EQ(app(*beaDevice).read(core::appSessionProvider).value().activeRestaurantId, restaurantB);
}

// Has the same person attempt similar changes as staff and then as manager, so that a different
// answer can be traced to the role.
TEST_F(RemoteAccessFlowTest, AStaffMembersDayRunsWithinTheRulesAndTheSettingsStayTheManagers)
{
    auto adminDevice = newDevice();
    const auto keepAdminSession = followSession(*adminDevice);
    registerAccount(*adminDevice, QStringLiteral("Ana"), QStringLiteral("ana@bistro.fr"));
    createRestaurant(*adminDevice, QStringLiteral("Chez Ana"));
    state::ProviderContainer &admin = app(*adminDevice);
    // This must stay the only category until the staff device has read the catalog, since that
    // wait expects exactly one.
    EXPECT_TRUE(runTask(admin.read(catalog::catalogControllerProvider)
                            ->createCategory({.name = QStringLiteral("Plats"), .allowsNoPrinter = true}))
                    .isSuccess);
    // These settings are the stored starting point. Later variants are copies of them with one
    // switch changed, so that an acceptance or refusal can be tied to that switch.
    payment::CashRegisterSettings withDiscounts = payment::CashRegisterSettings::defaults();
    withDiscounts.discountsEnabled = true;
    EXPECT_EQ(runTask(admin.read(payment::cashRegisterSettingsControllerProvider)->saveSettings(withDiscounts))
                  .message,
              QStringLiteral("Reglages caisse enregistres."));

    // The till prints on a terminal's own printer, whichever terminal hosts the role.
    printing::PrinterConfig till;
    till.name = QStringLiteral("Caisse");
    till.connectionType = printing::PrinterConnectionType::embedded;
    till.enabled = true;
    till.updatedAt = QDateTime::currentDateTime();
    const auto adminPrinters = admin.read(printing::printerSettingsRepositoryProvider);
    // Saved before the staff account joins, so that her device finds a configuration it did not
    // create.
    runTask(adminPrinters->saveRoleConfig(till, printing::PrinterRole::caisse));

    auto staffDevice = newDevice();
    const auto keepStaffSession = followSession(*staffDevice);
    addStaffMember(*adminDevice, *staffDevice, QStringLiteral("Leo"), QStringLiteral("leo@bistro.fr"));
    state::ProviderContainer &staff = app(*staffDevice);

    // Her terminal records itself as the till's host, as printing on it does.
    const auto staffPrinters = staff.read(printing::printerSettingsRepositoryProvider);
    // The configuration as first read is the base of both writes below, the accepted one and the
    // refused one.
    const printing::PrinterConfig stored = runTask(staffPrinters->fetch()).caisse;
    EXPECT_EQ(stored.name, QStringLiteral("Caisse"));
    // Only the time and the three host details differ from what is stored; name, connection type
    // and enabled state are carried over unchanged. That makes it a write the server accepts from
    // staff.
    runTask(staffPrinters->saveRoleConfig(stored.copyWith(QDateTime::currentDateTime(),
                                                          {.detectedModel = QStringLiteral("T2"),
                                                           .hostDeviceId = QStringLiteral("device-leo"),
                                                           .hostDeviceName = QStringLiteral("Terminal de Leo")}),
                                          printing::PrinterRole::caisse));
    EXPECT_EQ(runTask(staffPrinters->fetch()).caisse.hostDeviceId, QStringLiteral("device-leo"));
    // The same role is saved through the same call, but with the connection changed from embedded
    // to lan and an address added.
    printing::PrinterConfig moved = stored;
    moved.connectionType = printing::PrinterConnectionType::lan;
    moved.ip = QStringLiteral("10.0.0.9");
    EXPECT_EQ(errorText([&] { runTask(staffPrinters->saveRoleConfig(moved, printing::PrinterRole::caisse)); }), denied)
        << "the printer's set-up stays the managers'";

    // What a member's device does on its own: hold the account's device lease, read the
    // catalog, number a new order, keep the notes dictionary.
    const core::AppSession session = staff.read(core::appSessionProvider).value();
    // The lease is asked for with the session just read, which is already ready because
    // addStaffMember waited for that.
    EXPECT_EQ(runTask(staff.read(core::userDeviceSessionServiceProvider)->acquire(session)).decision,
              core::UserDeviceSessionDecision::allowed);
    const auto keepCatalog = staff.listen(catalog::catalogCategoriesStreamProvider, [](const auto &) {});
    ASSERT_TRUE(waitUntil([&] {
        const auto categories = staff.read(catalog::catalogCategoriesStreamProvider);
        return categories.hasValue() && categories.value().size() == 1
            && categories.value()[0].name == QStringLiteral("Plats");
    }));
    // The key is the current day in ISO form followed by "-midi". It is passed for both service
    // arguments below.
    const QString service = QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("-midi");
    // The numbers are not chosen by the caller: the function receives them and builds the order
    // around them. The id it sets has to match the table_3 named in the last argument.
    const auto numbered = runTask(staff.read(orders::roomOrdersRepositoryProvider)
                                      ->createNumberedOrder(
                                          [](orders::NumberedTableNumbers numbers) {
                                              orders::RoomTableState state;
                                              state.id = QStringLiteral("table_3");
                                              state.label = QStringLiteral("Table 3");
                                              state.dailyNumber = numbers.dailyNumber;
                                              state.continuousNumber = numbers.continuousNumber;
                                              state.isOpen = true;
                                              return state;
                                          },
                                          service, service, orders::OrderSessionKind::room, QStringLiteral("table_3")));
    // The result is optional, and ASSERT stops the test before the next line would read through an
    // empty one.
    ASSERT_TRUE(numbered.has_value()) << "numbering refused";
    // The restaurant is new and no order has been numbered in it, so the day's count starts at 1.
    EXPECT_EQ(numbered->dailyNumber, 1);
    EXPECT_TRUE(runTask(staff.read(orders::manualNotesControllerProvider)
                            ->save(orders::ManualNotesDictionary(QStringList{QStringLiteral("bien cuit")})))
                    .isSuccess);

    // The cash register page checks nothing itself: the server keeps its settings to managers.
    const auto staffTill = staff.read(payment::cashRegisterSettingsControllerProvider);
    // Discounts are on in the stored settings, so saving this copy would turn them off. The same
    // object is saved again once she is manager.
    payment::CashRegisterSettings withoutDiscounts = withDiscounts;
    withoutDiscounts.discountsEnabled = false;
    EXPECT_EQ(runTask(staffTill->saveSettings(withoutDiscounts)).message,
              QStringLiteral("Erreur lors de l enregistrement caisse : ") + deniedShown);
    // The same creation is repeated word for word after her promotion and succeeds there.
    EXPECT_FALSE(runTask(staff.read(catalog::catalogControllerProvider)
                             ->createCategory({.name = QStringLiteral("Desserts"), .allowsNoPrinter = true}))
                     .isSuccess);

    // Made manager, she sets up the catalog and the till, but the discounts stay the administrators'.
    EXPECT_EQ(runTask(admin.read(auth::userManagementControllerProvider)
                          ->updateUserRole(QStringLiteral("manager"), staffDevice->auth->currentUser()->uid))
                  .message,
              QStringLiteral("Rôle mis à jour."));
    // The new role reaches her device through the session it follows; without this wait the next
    // steps could still run as staff.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staffDevice, AppSessionStatus::ready, QStringLiteral("manager")); }));
    EXPECT_TRUE(runTask(staff.read(catalog::catalogControllerProvider)
                            ->createCategory({.name = QStringLiteral("Desserts"), .allowsNoPrinter = true}))
                    .isSuccess);
    // discountsEnabled keeps its stored value of true here, so the save leaves the discounts alone
    // and a manager may make it.
    payment::CashRegisterSettings withDrawer = withDiscounts;
    withDrawer.cashDrawerEnabled = true;
    EXPECT_EQ(runTask(staffTill->saveSettings(withDrawer)).message,
              QStringLiteral("Reglages caisse enregistres."));
    // This save would switch the discounts off, and the server turns it down for a manager as it
    // did for staff.
    EXPECT_EQ(runTask(staffTill->saveSettings(withoutDiscounts)).message,
              QStringLiteral("Erreur lors de l enregistrement caisse : ") + deniedShown);

    // Signing in again goes through the profile step on her member records.
    runTask(staff.read(auth::authRepositoryProvider)->signOut());
    // Without this wait, the one after signing in could be met at once by the old session, which
    // was already ready as manager.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staffDevice, AppSessionStatus::signedOut); }));
    runTask(staff.read(auth::authRepositoryProvider)->signInWithEmail(QStringLiteral("leo@bistro.fr"), password));
    // The account comes back with the role given during the previous session, so the promotion has
    // outlived the sign-out.
    ASSERT_TRUE(waitUntil([&] { return sessionIs(*staffDevice, AppSessionStatus::ready, QStringLiteral("manager")); }));
}

} // namespace
