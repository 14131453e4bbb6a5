// Who may do what, per collection. Nothing is open to a signed-out connection, and a path
// that no row names is refused. "Member" means an active member of the restaurant of the
// path: a member record restaurants/{rid}/staff/{uid} (or, when that is missing, the older
// mirror staff_users/{uid}) whose "active" is not false; its "role" (normalised: owner and
// admin are "admin") makes her an administrator, a manager or staff. A switched-off member
// is nobody's member from the next request on. Members of one restaurant reach nothing of
// another. Nothing is ever deleted except articles (moved to another category) and quotes.
//
// - users/{uid}: read, create and change only by that account. An administrator who approves
//   a pending request may also point the requester at her restaurant (activeRestaurantId, the
//   restaurant added to restaurantIds, updatedAt; nothing else).
// - restaurants/{rid}: read by members; created under a new automatic id by a signed-in
//   account naming itself as createdBy (restaurant creation), or by a manager when an older
//   restaurant has none yet; changed by managers and administrators.
// - restaurants/{rid}/staff/{uid} and staff_users/{uid} (member records): read by the member
//   herself (whatever their state, so that the session learns it was switched off) and by
//   administrators, who alone list them. Administrators change other people's records (role,
//   active) and create them for an account with a pending request (approval) or beside her
//   other record: nobody is enrolled without asking. Nobody changes the "role" or "active"
//   of her own records, administrators included; a member may change her own profile keys,
//   and may create her missing record beside an existing one only without those two keys
//   (the profile step at sign-in); a missing staff record may not be created over a
//   switched-off mirror. The creator of a new restaurant writes her own "admin" records while
//   the restaurant does not exist yet.
// - restaurants/{rid}/access_requests/{uid}: the requester files and files again her own
//   request, "pending", naming an open invitation of that restaurant that is not reserved
//   for another e-mail; she reads it. Administrators read, list and review them, but neither
//   file one in somebody's name nor make a reviewed one pending again: a pending request is
//   always its requester's own.
// - restaurant_invites/{code}: administrators of the invitation's restaurant create (as
//   themselves, "active"), change (used, cancelled) and list them (a query filtered on their
//   restaurantId). Any signed-in account may read one by its code whatever its state (the
//   code is the credential; the join tells a closed or expired code from an unknown one); a
//   missing code reads as missing. Only an open one files a request.
// - restaurants/{rid}/settings/{restaurant_profile, catalog_rules, reservations}: read by
//   members, written by managers and administrators.
// - settings/printers: the same, and any member's device that prints for an embedded role
//   may record itself as that role's host (host and detected-printer keys only).
// - settings/cash_register: read by members; written by managers and administrators, but
//   only administrators change the discount switches and the discount cap.
// - settings/manual_notes_dictionary: read and written by members (notes added while
//   taking an order).
// - catalog_categories/{id} and their items/{id}: read by members, written by managers and
//   administrators (categories are deleted softly; an article moved to another category
//   leaves its old document, which they delete).
// - room_orders, sync_counters, sync_leases, print_jobs, device_presence_v1, customers and
//   their movements, reservations, counters/quotes: read, created and changed by members
//   (a session's keys are the devices' own: its discount, and the parts of it given on
//   articles by VAT rate, articleDiscounts, like any other).
// - quotes/{id}: the same; managers and administrators also delete them.
// - user_device_sessions/{uid} (account lease): read and written by that account only, while
//   a member.
// - staff_devices/{token} (push tokens): written by members, naming themselves as userId;
//   never read.
// - app_release/current: read by any signed-in account; written outside the application.

#include "access_rule_table.h"

#include "rule_conditions.h"

namespace server::rules {

using namespace conditions;

const QList<AccessRule> &accessRuleTable()
{
    // clang-format off
    static const QList<AccessRule> table{
        //  pattern                                                     read                       list               listed                     create                     update                     delete
        {PathPattern("users/{uid}"),                                    ownDocument,               nobody,            ownDocument,               userWrite,                 userWrite,                 nobody},
        {PathPattern("restaurants/{rid}"),                              activeMember,              nobody,            activeMember,              restaurantCreate,          restaurantManager,         nobody},
        {PathPattern("restaurants/{rid}/staff/{uid}"),                  memberRead,                restaurantAdmin,   memberRead,                staffCreate,               memberUpdate,              nobody},
        {PathPattern("restaurants/{rid}/staff_users/{uid}"),            memberRead,                restaurantAdmin,   memberRead,                legacyStaffCreate,         memberUpdate,              nobody},
        {PathPattern("restaurants/{rid}/access_requests/{uid}"),        accessRequestRead,         restaurantAdmin,   accessRequestRead,         accessRequestWrite,        accessRequestWrite,        nobody},
        {PathPattern("restaurant_invites/{code}"),                      inviteRead,                inviteList,        inviteListed,              inviteCreate,              inviteUpdate,              nobody},
        {PathPattern("restaurants/{rid}/settings/restaurant_profile"),  activeMember,              activeMember,      activeMember,              restaurantManager,         restaurantManager,         nobody},
        {PathPattern("restaurants/{rid}/settings/catalog_rules"),       activeMember,              activeMember,      activeMember,              restaurantManager,         restaurantManager,         nobody},
        {PathPattern("restaurants/{rid}/settings/reservations"),        activeMember,              activeMember,      activeMember,              restaurantManager,         restaurantManager,         nobody},
        {PathPattern("restaurants/{rid}/settings/printers"),            activeMember,              activeMember,      activeMember,              restaurantManager,         printerSettingsWrite,      nobody},
        {PathPattern("restaurants/{rid}/settings/cash_register"),       activeMember,              activeMember,      activeMember,              cashRegisterSettingsWrite, cashRegisterSettingsWrite, nobody},
        {PathPattern("restaurants/{rid}/settings/manual_notes_dictionary"), activeMember,          activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/catalog_categories/{cid}"),     activeMember,              activeMember,      activeMember,              restaurantManager,         restaurantManager,         nobody},
        {PathPattern("restaurants/{rid}/catalog_categories/{cid}/items/{iid}"), activeMember,      activeMember,      activeMember,              restaurantManager,         restaurantManager,         restaurantManager},
        {PathPattern("restaurants/{rid}/room_orders/{id}"),             activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/sync_counters/{ns}"),           activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/sync_leases/{ns}"),             activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/print_jobs/{id}"),              activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/device_presence_v1/{deviceId}"), activeMember,             activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/customers/{cid}"),              activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/customers/{cid}/movements/{mid}"), activeMember,           activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/quotes/{id}"),                  activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              restaurantManager},
        {PathPattern("restaurants/{rid}/counters/quotes"),              activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/reservations/{id}"),            activeMember,              activeMember,      activeMember,              activeMember,              activeMember,              nobody},
        {PathPattern("restaurants/{rid}/user_device_sessions/{uid}"),   ownDocumentOfActiveMember, nobody,            ownDocumentOfActiveMember, ownDocumentOfActiveMember, ownDocumentOfActiveMember, nobody},
        {PathPattern("restaurants/{rid}/staff_devices/{token}"),        nobody,                    nobody,            nobody,                    staffDeviceWrite,          staffDeviceWrite,          nobody},
        {PathPattern("app_release/current"),                            signedIn,                  nobody,            signedIn,                  nobody,                    nobody,                    nobody},
    };
    // clang-format on
    return table;
}

} // namespace server::rules
