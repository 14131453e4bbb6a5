// The restaurant's own data: settings, catalog, orders, printing, payment, reservations.
#include "rule_cases.h"

namespace rulestest {

namespace {

using docdb::Map;

// Printer settings as they stand before an update. RulesWorld doesn't store them, so each update
// case passes this map as its before state. The caisse entry deliberately lacks
// answersStatusRequests: one case has staff add that key as false and expects it allowed, another
// has staff add it as true and expects a refusal. Adding the key here would change what both cases
// test.
Map printers()
{
    // The name caisse occurs twice, once at the top level with the connection data and once inside
    // layouts with the print size. The host starts as "old" so that a case writing "device-2"
    // makes a real change of host.
    return {{"caisse", Map{{"ip", "10.0.0.5"}, {"port", 9100}, {"hostDeviceId", "old"}}},
            {"layouts", Map{{"caisse", Map{{"size", "normal"}}}}}};
}

// Gives the printer settings with some keys of the top-level caisse entry replaced or added. Used
// as the after state beside printers() as the before state, it makes the two differ in the given
// keys alone, so the expected answer hangs on those keys. With a new ip, for example, port stays
// 9100, hostDeviceId stays "old" and layouts is the same on both sides.
Map withCaisse(const Map &changes)
{
    // Starting from printers() again on each call keeps the before and after states in step when a
    // key is added there.
    Map data = printers();
    // This is a separate copy of the nested map, so editing it leaves data as it was until it is
    // put back below.
    Map caisse = data.value("caisse").toMap();
    // Keys already present take the new value and new ones are added; no key can be removed this
    // way. HostDeviceRecordsItselfForItsRole replaces hostDeviceId and adds detectedModel and
    // updatedAt, which leaves five keys in the entry.
    caisse.insert(changes);
    // Without this step the function would return the unchanged settings, and the refused update
    // cases would compare two equal maps.
    data.insert("caisse", caisse);
    return data;
}

// The keys the cash-register page saves, discount keys as the defaults read them.
Map cashRegister(bool discountsEnabled)
{
    // Only discountsEnabled varies, so going from cashRegister(false) to cashRegister(true)
    // changes exactly one key: refused for the manager, allowed for the admin.
    // ManagerSavesPaymentMethods starts from a document with paymentMethods alone, so the discount
    // keys are new in its after state and must still be accepted with these values.
    // ManagerCannotRaiseTheDiscountCap lowers maxDiscountPercent to 10 in its before state, so
    // that the 100.0 here is a raise from 10 to 100 while discounts stay enabled on both sides.
    return {{"paymentMethods", docdb::Array{}}, {"discountsEnabled", discountsEnabled},
            {"discountPercentEnabled", true}, {"discountAmountEnabled", true}, {"maxDiscountPercent", 100.0},
            {"cashDrawerEnabled", false}};
}

// A session whose discount holds a part given on articles at 20 %.
Map giftOnAnArticle(const Map &order)
{
    // Works on a copy, so the order passed in can serve as the before state of the same update.
    // The result serves in two places: as the after state of a table order, and nested under
    // sourceTable in a quote. Staff must be allowed to write it in both, while a member of the
    // other restaurant is refused on the order.
    Map data = order;
    // The whole discount of the order. It equals the sum of the amounts in articleDiscounts below,
    // here the single 3.5, so keep the two in step when changing either.
    data.insert("discountAmount", 3.5);
    data.insert("discountLabel", "Cadeau - Coca x1 - Client fidele");
    // An array holding a map, so the cases also take a nested value through the rules. The one
    // entry puts the full 3.5 under the 20.0 rate.
    data.insert("articleDiscounts", docdb::Array{Map{{"vatRate", 20.0}, {"amount", 3.5}}});
    // The keys of the order are kept as they were, so with the order used below the result still
    // has revision 1 and lastAction "add_line"; the update adds three keys and alters none.
    return data;
}

} // namespace

// The RulesWorld constructor stores restaurants, members, an access request and invitations, but
// none of the documents named in this list. A get or listed case here therefore asks about a
// missing document, and an allowed one shows that reading it is permitted even before it exists.
// For change and remove, stored() gives an empty map, so the rules see an existing document
// without keys: StaffRaisesACounter goes from an empty map to one holding only value 3.
QList<RuleCase> restaurantDataCases()
{
    // A small order shared by the table cases, as the new document in creations and as the before
    // state in updates. In an update the after map is the whole document and not a patch:
    // StaffChangesAnOrder passes only revision 2, so lastAction is gone from its result, and that
    // is still allowed.
    const Map order{{"revision", 1}, {"lastAction", "add_line"}};
    // Most groups set an allowed case beside a refused one that differs in the caller alone: sam
    // is active staff of restaurantA, dora is switched off there, eve is staff and bob admin of
    // restaurantB. Others vary the target instead. Sam may take the lease at
    // user_device_sessions/sam but not the one at alice, and may write tok1 with userId sam but
    // not with userId alice, though path and caller are the same. Before deleting a case, check
    // that its table row keeps both an allowed and a refused one, or the coverage test fails.
    return {
        // settings
        get("MemberReadsTheProfile", "sam", A + "/settings/restaurant_profile", Allowed),
        get("OtherRestaurantReadsNoProfile", "eve", A + "/settings/restaurant_profile", Refused),
        query("MemberListsSettings", "sam", A + "/settings", Allowed),
        query("OtherRestaurantListsNoSettings", "eve", A + "/settings", Refused),
        create("ManagerSavesTheProfile", "mona", A + "/settings/restaurant_profile", {{"name", "A"}}, Allowed),
        create("StaffCannotSaveTheProfile", "sam", A + "/settings/restaurant_profile", {{"name", "A"}}, Refused),
        create("ManagerSavesCatalogRules", "mona", A + "/settings/catalog_rules", {{"pieceSale", true}}, Allowed),
        create("StaffCannotSaveCatalogRules", "sam", A + "/settings/catalog_rules", {{"pieceSale", true}}, Refused),
        create("AdminSavesReservationSettings", "alice", A + "/settings/reservations", {{"slots", 2}}, Allowed),
        create("StaffCannotSaveReservationSettings", "sam", A + "/settings/reservations", {{"slots", 2}}, Refused),
        remove("NobodyDeletesSettings", "alice", A + "/settings/restaurant_profile", Refused),
        update("ManagerSetsUpAPrinter", "mona", A + "/settings/printers", printers(), withCaisse({{"ip", "10.0.0.9"}}), Allowed),
        update("HostDeviceRecordsItselfForItsRole", "sam", A + "/settings/printers", printers(),
               withCaisse({{"hostDeviceId", "device-2"}, {"detectedModel", "TM-30"}, {"updatedAt", "2026-12-14T10:00:00.000"}}),
               Allowed),
        update("HostDeviceRecordsItselfOnARoleStoredBeforeTheStatusFlag", "sam", A + "/settings/printers", printers(),
               withCaisse({{"hostDeviceId", "device-2"}, {"answersStatusRequests", false}}), Allowed),
        update("StaffCannotMarkAPrinterAsAnswering", "sam", A + "/settings/printers", printers(),
               withCaisse({{"answersStatusRequests", true}}), Refused),
        update("StaffCannotMoveAPrinter", "sam", A + "/settings/printers", printers(), withCaisse({{"ip", "10.0.0.9"}}), Refused),
        update("StaffCannotAddPrinterSettings", "sam", A + "/settings/printers", printers(),
               [] { Map m = printers(); m.insert("bar", Map{{"hostDeviceId", "x"}}); return m; }(), Refused),
        create("StaffCannotCreatePrinterSettings", "sam", A + "/settings/printers", printers(), Refused),
        update("ManagerSavesPaymentMethods", "mona", A + "/settings/cash_register", {{"paymentMethods", docdb::Array{}}},
               cashRegister(false), Allowed),
        update("ManagerCannotSwitchDiscountsOn", "mona", A + "/settings/cash_register", cashRegister(false),
               cashRegister(true), Refused),
        update("ManagerCannotRaiseTheDiscountCap", "mona", A + "/settings/cash_register",
               [] { Map m = cashRegister(true); m.insert("maxDiscountPercent", 10); return m; }(), cashRegister(true),
               Refused),
        update("AdminSwitchesDiscountsOn", "alice", A + "/settings/cash_register", cashRegister(false),
               cashRegister(true), Allowed),
        create("StaffCannotSaveTheCashRegister", "sam", A + "/settings/cash_register", cashRegister(false), Refused),
        change("StaffAddsAManualNote", "sam", A + "/settings/manual_notes_dictionary", {{"notes", docdb::Array{"Bien cuit"}}},
               Allowed),
        change("OtherRestaurantAddsNoNote", "eve", A + "/settings/manual_notes_dictionary", {{"notes", docdb::Array{}}},
               Refused),
        get("UnknownSettingsDocumentRefused", "alice", A + "/settings/secrets", Refused),

        // catalog
        get("MemberReadsACategory", "sam", A + "/catalog_categories/c1", Allowed),
        query("MemberListsArticles", "sam", A + "/catalog_categories/c1/items", Allowed),
        query("OtherRestaurantListsNoArticles", "eve", A + "/catalog_categories/c1/items", Refused),
        create("ManagerCreatesACategory", "mona", A + "/catalog_categories/c2", {{"name", "Desserts"}}, Allowed),
        create("StaffCannotCreateACategory", "sam", A + "/catalog_categories/c2", {{"name", "Desserts"}}, Refused),
        remove("CategoriesAreDeletedSoftly", "alice", A + "/catalog_categories/c1", Refused),
        create("ManagerCreatesAnArticle", "mona", A + "/catalog_categories/c1/items/i1", {{"name", "Tarte"}}, Allowed),
        change("StaffCannotChangeAPrice", "sam", A + "/catalog_categories/c1/items/i1", {{"price", 1}}, Refused),
        remove("ManagerMovesAnArticleAway", "mona", A + "/catalog_categories/c1/items/i1", Allowed),
        remove("StaffCannotDeleteAnArticle", "sam", A + "/catalog_categories/c1/items/i1", Refused),

        // orders and numbering
        create("StaffOpensATable", "sam", A + "/room_orders/t1", order, Allowed),
        update("StaffChangesAnOrder", "sam", A + "/room_orders/t1", order, {{"revision", 2}}, Allowed),
        create("StaffOpensATableNamingItsDevice", "sam", A + "/room_orders/t2",
               {{"revision", 1}, {"isOpen", true}, {"openedOnDeviceId", "5caecf21-8e26-4e07-b103-fc6d8e26e075"}}, Allowed),
        create("SwitchedOffMemberOpensNoTable", "dora", A + "/room_orders/t1", order, Refused),
        create("OtherRestaurantOpensNoTable", "eve", A + "/room_orders/t1", order, Refused),
        query("StaffWatchesOpenOrders", "sam", A + "/room_orders", Allowed),
        query("SwitchedOffMemberWatchesNothing", "dora", A + "/room_orders", Refused),
        listed("OrderInTheBoard", "sam", A + "/room_orders/t1", Allowed),
        remove("NobodyDeletesAnOrder", "alice", A + "/room_orders/t1", Refused),
        update("StaffGivesAnArticleAway", "sam", A + "/room_orders/t1", order, giftOnAnArticle(order), Allowed),
        update("OtherRestaurantGivesNothingAway", "eve", A + "/room_orders/t1", order, giftOnAnArticle(order), Refused),
        change("StaffRaisesACounter", "sam", A + "/sync_counters/orders::continuous", {{"value", 3}}, Allowed),
        change("OtherRestaurantRaisesNoCounter", "eve", A + "/sync_counters/orders::continuous", {{"value", 3}}, Refused),
        remove("NobodyDeletesACounter", "alice", A + "/sync_counters/orders::continuous", Refused),
        create("StaffTakesANumberingLease", "sam", A + "/sync_leases/orders::continuous", {{"holder", "d1"}}, Allowed),
        create("OtherRestaurantTakesNoLease", "eve", A + "/sync_leases/orders::continuous", {{"holder", "d1"}}, Refused),

        // printing
        create("StaffRecordsAPrintJob", "sam", A + "/print_jobs/j1", {{"status", "queued"}}, Allowed),
        change("StaffClaimsAPrintJob", "sam", A + "/print_jobs/j1", {{"claimedBy", "d1"}}, Allowed),
        create("OtherRestaurantRecordsNoJob", "eve", A + "/print_jobs/j1", {{"status", "queued"}}, Refused),
        remove("NobodyDeletesAPrintJob", "alice", A + "/print_jobs/j1", Refused),
        change("DeviceSendsItsHeartbeat", "sam", A + "/device_presence_v1/d1", {{"lastSeenAt", 1}}, Allowed),
        query("MemberListsPresentDevices", "sam", A + "/device_presence_v1", Allowed),
        query("OtherRestaurantListsNoDevices", "eve", A + "/device_presence_v1", Refused),

        // payment, quotes, reservations
        create("StaffOpensACustomerAccount", "sam", A + "/customers/k1", {{"name", "Dupont"}}, Allowed),
        get("OtherRestaurantReadsNoCustomer", "eve", A + "/customers/k1", Refused),
        create("StaffRecordsACredit", "sam", A + "/customers/k1/movements/m1", {{"amount", 12.5}}, Allowed),
        create("SwitchedOffMemberRecordsNoCredit", "dora", A + "/customers/k1/movements/m1", {{"amount", 12.5}}, Refused),
        remove("NobodyDeletesAMovement", "alice", A + "/customers/k1/movements/m1", Refused),
        create("StaffMakesAQuote", "sam", A + "/quotes/q1", {{"number", 1}}, Allowed),
        create("StaffQuotesATableWithAGift", "sam", A + "/quotes/q1", {{"number", 1}, {"sourceTable", giftOnAnArticle(order)}},
               Allowed),
        remove("StaffCannotDeleteAQuote", "sam", A + "/quotes/q1", Refused),
        remove("ManagerDeletesAQuote", "mona", A + "/quotes/q1", Allowed),
        change("StaffNumbersAQuote", "sam", A + "/counters/quotes", {{"value", 4}}, Allowed),
        change("OtherRestaurantNumbersNoQuote", "eve", A + "/counters/quotes", {{"value", 4}}, Refused),
        change("OnlyTheQuoteCounterExists", "sam", A + "/counters/orders", {{"value", 4}}, Refused),
        query("MemberListsTheQuotes", "sam", A + "/quotes", Allowed),
        query("OtherRestaurantListsNoQuotes", "eve", A + "/quotes", Refused),
        change("StaffReopensAQuote", "sam", A + "/quotes/q1", {{"status", "transformed_to_order"}}, Allowed),
        change("OtherRestaurantChangesNoQuote", "eve", A + "/quotes/q1", {{"status", "accepted"}}, Refused),
        remove("OtherRestaurantAdminDeletesNoQuote", "bob", A + "/quotes/q1", Refused),
        get("SwitchedOffMemberReadsNoQuote", "dora", A + "/quotes/q1", Refused),
        get("OtherRestaurantReadsNoQuoteCounter", "eve", A + "/counters/quotes", Refused),
        change("SwitchedOffMemberNumbersNoQuote", "dora", A + "/counters/quotes", {{"next", 4}}, Refused),
        remove("NobodyDeletesTheQuoteCounter", "alice", A + "/counters/quotes", Refused),
        change("StaffEditsACustomer", "sam", A + "/customers/k1", {{"phone", "0600000000"}}, Allowed),
        change("OtherRestaurantEditsNoCustomer", "eve", A + "/customers/k1", {{"active", false}}, Refused),
        remove("ManagerDeletesNoCustomer", "mona", A + "/customers/k1", Refused),
        query("OtherRestaurantListsNoMovements", "eve", A + "/customers/k1/movements", Refused),
        // A count or sum of movements: whoever may list them, nobody else.
        aggregate("StaffSumsAnAccountsMovements", "sam", A + "/customers/k1/movements", Allowed,
                  {{"type", docdb::FilterOp::Equal, docdb::Value("credit")}}),
        aggregate("OtherRestaurantSumsNoMovements", "eve", A + "/customers/k1/movements", Refused),
        aggregate("SwitchedOffMemberSumsNoMovements", "dora", A + "/customers/k1/movements", Refused),
        aggregate("SignedOutSumsNoMovements", nullptr, A + "/customers/k1/movements", Refused),
        aggregate("NobodyCountsRestaurants", "alice", "restaurants", Refused),
        // Listing each member record depends on whose it is: no count of them, even for an
        // administrator who may list them.
        aggregate("AdminCountsNoMemberRecords", "alice", A + "/staff", Refused),
        aggregate("AdminCountsNoInvitations", "alice", "restaurant_invites", Refused,
                  {{"restaurantId", docdb::FilterOp::Equal, docdb::Value(restaurantA)}}),
        change("OtherRestaurantCorrectsNoCredit", "eve", A + "/customers/k1/movements/m1", {{"amount", 1.0}}, Refused),
        create("StaffBooksATable", "sam", A + "/reservations/r1", {{"customerName", "Martin"}}, Allowed),
        query("OtherRestaurantSeesNoBooking", "eve", A + "/reservations", Refused),
        remove("NobodyDeletesABooking", "alice", A + "/reservations/r1", Refused),
        update("StaffMarksAGuestArrived", "sam", A + "/reservations/r1", {{"status", "planned"}},
               {{"status", "arrived"}}, Allowed),
        create("OtherRestaurantBooksNoTable", "eve", A + "/reservations/r2", {{"customerName", "Eve"}}, Refused),
        update("OtherRestaurantCancelsNoBooking", "eve", A + "/reservations/r1", {{"status", "planned"}},
               {{"status", "cancelled"}}, Refused),
        get("SwitchedOffMemberReadsNoBooking", "dora", A + "/reservations/r1", Refused),
        get("StaffReadsReservationSettings", "sam", A + "/settings/reservations", Allowed),
        get("OtherRestaurantReadsNoReservationSettings", "eve", A + "/settings/reservations", Refused),
        update("ManagerSwitchesReservationAlerts", "mona", A + "/settings/reservations",
               {{"notifications", Map{{"sound", true}}}}, {{"notifications", Map{{"sound", false}}}}, Allowed),
        update("StaffCannotChangeReservationSettings", "sam", A + "/settings/reservations",
               {{"actions", Map{{"sms", false}}}}, {{"actions", Map{{"sms", true}}}}, Refused),
        update("OtherRestaurantChangesNoReservationSettings", "bob", A + "/settings/reservations",
               {{"actions", Map{{"sms", false}}}}, {{"actions", Map{{"sms", true}}}}, Refused),

        // account lease and push tokens
        get("MemberReadsHerLease", "sam", A + "/user_device_sessions/sam", Allowed),
        get("MemberReadsNoOtherLease", "sam", A + "/user_device_sessions/alice", Refused),
        create("MemberTakesHerLease", "sam", A + "/user_device_sessions/sam", {{"deviceId", "d1"}}, Allowed),
        create("MemberTakesNoOtherLease", "sam", A + "/user_device_sessions/alice", {{"deviceId", "d1"}}, Refused),
        create("SwitchedOffMemberTakesNoLease", "dora", A + "/user_device_sessions/dora", {{"deviceId", "d1"}}, Refused),
        query("NobodyListsLeases", "alice", A + "/user_device_sessions", Refused),
        create("MemberRegistersHerPushToken", "sam", A + "/staff_devices/tok1", {{"token", "tok1"}, {"userId", "sam"}}, Allowed),
        create("PushTokenInSomebodyElsesName", "sam", A + "/staff_devices/tok1", {{"token", "tok1"}, {"userId", "alice"}},
               Refused),
        get("NobodyReadsPushTokens", "alice", A + "/staff_devices/tok1", Refused),

        // release document and unknown paths
        get("SignedInReadsTheRelease", "olga", "app_release/current", Allowed),
        get("SignedOutReadsNoRelease", nullptr, "app_release/current", Refused),
        create("NobodyPublishesARelease", "alice", "app_release/current", {{"buildNumber", 99}}, Refused),
        get("UnknownCollectionRefused", "alice", "secrets/x", Refused),
        get("UnknownRestaurantCollectionRefused", "alice", A + "/unknown/x", Refused),
        create("PathsBelowKnownDocumentsRefused", "alice", A + "/room_orders/t1/extra/x", {{"a", 1}}, Refused),
        query("UnknownCollectionListsNothing", "alice", "secrets", Refused),
    };
}

} // namespace rulestest
