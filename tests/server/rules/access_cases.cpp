// Accounts, restaurants, invitations and access requests.
#include "rule_cases.h"

namespace rulestest {

namespace {

using docdb::Map;
using docdb::Value;

// The invitation list is allowed or refused by its filter. Alice's query passes with this filter
// on restaurantA, and is refused with the filter on restaurantB or with no filter at all. The
// `listed` cases pass the same filter along with one document path, to check a single invitation
// against that list.
docdb::FieldFilter restaurantIs(const QString &id)
{
    return {QStringLiteral("restaurantId"), docdb::FilterOp::Equal, id};
}

// The whole user document as it stands after an approval, not just the changed keys. The uid is
// always olga, so a case about another account has to overwrite it, as the one for eve does. `ids`
// is the full new list: it must repeat the restaurants already there, since {restaurantA} alone
// loses "old" and is refused.
Map approvalLink(const QString &restaurantId, const docdb::Array &ids)
{
    // The timestamp is a fixed value, so the cases do not depend on the clock.
    return {{"uid", "olga"}, {"activeRestaurantId", restaurantId}, {"restaurantIds", ids},
            {"updatedAt", docdb::Timestamp{1}}};
}

// The request is always olga's and always for restaurantA; only the invitation code and the status
// vary. That is how inviteOfB makes a mismatch: the code belongs to one restaurant and the request
// names the other. It is also how sam's attempt fails, since he signs in as himself but files a
// document whose userId is olga.
Map joinRequest(const QString &code, const QString &status = QStringLiteral("pending"))
{
    // requestedRole is what the requester asks for. The role granted is a separate key,
    // approvedRole, which this helper leaves out so that a case has to add it on purpose.
    return {{"userId", "olga"}, {"restaurantId", restaurantA}, {"status", status}, {"inviteCode", code},
            {"requestedRole", "staff"}};
}

// `code` must be the last segment of the path the case writes to, as in
// "restaurant_invites/ZLT-NEWAAAAA". `createdBy` is free, so a case can sign with a name other
// than the caller's: alice writing an invitation created by mona is refused.
Map newInvite(const QString &code, const QString &restaurantId, const QString &createdBy)
{
    // The state is held twice, as a status and as a flag. The cancelling cases change both
    // together, to "cancelled" and false.
    return {{"inviteCode", code}, {"restaurantId", restaurantId}, {"createdBy", createdBy}, {"status", "active"},
            {"active", true}};
}

} // namespace

// Each entry is one request with its expected verdict, and most come in pairs that differ in a
// single respect: the caller, the invitation or one key. When adding a rule, add the allowed case
// beside the refused one, because a refusal alone would also pass if the rules refused everything.
QList<RuleCase> accessCases()
{
    // The starting point of the approval cases. Olga already has "old", so the allowed update
    // writes {"old", restaurantA}: the list grows and nothing is lost.
    const Map olgaUser{{"uid", "olga"}, {"restaurantIds", docdb::Array{Value("old")}}};
    // A pending request that already carries approvedRole "admin". It serves two cases with
    // opposite verdicts. Used as both the old and the new document, it is allowed, because the
    // requester leaves the role as it was. Used only as the new document, over a plain
    // joinRequest, it is refused, because the role would then be her own addition.
    const Map reviewed = [] {
        Map request = joinRequest(openInvite);
        request.insert("approvedRole", "admin");
        return request;
    }();
    // An entry gives a name, the caller's uid, a path, the data if there is any, and the verdict;
    // query filters come after the verdict. A null uid stands for a signed-out connection. An
    // `update` spells out the old and the new document, while a `change` gives only the keys that
    // differ. Creating over a code that exists is therefore written as an update, with stored() as
    // the old document.
    return {
        // users/{uid}
        get("UserReadsHerOwnDocument", "sam", "users/sam", Allowed),
        get("UserCannotReadAnotherAccount", "sam", "users/alice", Refused),
        get("SignedOutReadsNoUser", nullptr, "users/sam", Refused),
        query("NobodyListsUsers", "alice", "users", Refused),
        create("UserCreatesHerOwnDocument", "olga", "users/olga", {{"uid", "olga"}, {"email", "olga@example.test"}}, Allowed),
        change("UserPicksHerActiveRestaurant", "sam", "users/sam", {{"activeRestaurantId", restaurantB}}, Allowed),
        create("UserCannotWriteAnotherAccount", "sam", "users/alice", {{"activeRestaurantId", restaurantA}}, Refused),
        update("AdminApprovalPointsRequesterAtHerRestaurant", "alice", "users/olga", olgaUser,
               approvalLink(restaurantA, {Value("old"), Value(restaurantA)}), Allowed),
        update("ApprovalLinkCannotChangeOtherKeys", "alice", "users/olga", olgaUser,
               [] { Map m = approvalLink(restaurantA, {Value("old"), Value(restaurantA)}); m.insert("email", "x@y"); return m; }(),
               Refused),
        update("ApprovalLinkCannotDropRestaurants", "alice", "users/olga", olgaUser,
               approvalLink(restaurantA, {Value(restaurantA)}), Refused),
        update("ApprovalLinkNeedsAdminOfThatRestaurant", "alice", "users/olga", olgaUser,
               approvalLink(restaurantB, {Value("old"), Value(restaurantB)}), Refused),
        update("ManagerCannotLinkRequester", "mona", "users/olga", olgaUser,
               approvalLink(restaurantA, {Value("old"), Value(restaurantA)}), Refused),
        update("ApprovalLinkNeedsARequest", "alice", "users/eve", {{"uid", "eve"}},
               [] { Map m = approvalLink(restaurantA, {Value(restaurantA)}); m.insert("uid", "eve"); return m; }(), Refused),
        remove("NobodyDeletesAUser", "sam", "users/sam", Refused),

        // restaurants/{rid}
        get("MemberReadsHerRestaurant", "sam", A, Allowed),
        get("MemberOfAnotherRestaurantReadsNothing", "eve", A, Refused),
        get("SwitchedOffMemberReadsNothing", "dora", A, Refused),
        query("NobodyListsRestaurants", "alice", "restaurants", Refused),
        create("AccountFoundsARestaurant", "olga", "restaurants/" + newRestaurant,
               {{"restaurantId", newRestaurant}, {"name", "Chez Olga"}, {"createdBy", "olga"}}, Allowed),
        create("FoundingInSomebodyElsesName", "olga", "restaurants/" + newRestaurant,
               {{"restaurantId", newRestaurant}, {"createdBy", "alice"}}, Refused),
        create("StrangerCannotWriteALegacyRestaurantsRoot", "olga", "restaurants/ORVANEL",
               {{"restaurantId", "ORVANEL"}, {"createdBy", "olga"}}, Refused),
        change("ManagerSavesTheRestaurant", "mona", A, {{"name", "Chez A bis"}}, Allowed),
        change("StaffCannotChangeTheRestaurant", "sam", A, {{"name", "Chez Sam"}}, Refused),
        remove("NobodyDeletesARestaurant", "alice", A, Refused),

        // restaurants/{rid}/access_requests/{uid}
        create("RequesterFilesWithAnOpenInvitation", "olga", A + "/access_requests/olga", joinRequest(openInvite), Allowed),
        update("RequesterFilesAgain", "olga", A + "/access_requests/olga", reviewed, reviewed, Allowed),
        create("InvitationReservedForHerEmail", "olga", A + "/access_requests/olga", joinRequest(olgaInvite), Allowed),
        create("InvitationReservedForSomebodyElse", "olga", A + "/access_requests/olga", joinRequest(reservedInvite), Refused),
        create("UsedInvitationFilesNothing", "olga", A + "/access_requests/olga", joinRequest(usedInvite), Refused),
        create("ExpiredInvitationFilesNothing", "olga", A + "/access_requests/olga", joinRequest(expiredInvite), Refused),
        create("InvitationOfAnotherRestaurant", "olga", A + "/access_requests/olga", joinRequest(inviteOfB), Refused),
        create("UnknownInvitation", "olga", A + "/access_requests/olga", joinRequest("ZLT-NOPENOPE"), Refused),
        create("RequesterCannotApproveHerself", "olga", A + "/access_requests/olga", joinRequest(openInvite, "approved"), Refused),
        update("RequesterCannotChooseHerRole", "olga", A + "/access_requests/olga", joinRequest(openInvite), reviewed, Refused),
        create("NobodyFilesForSomebodyElse", "sam", A + "/access_requests/olga", joinRequest(openInvite), Refused),
        change("AdminApprovesARequest", "alice", A + "/access_requests/olga",
               {{"status", "approved"}, {"approvedRole", "staff"}, {"reviewedBy", "alice"}}, Allowed),
        change("ManagerCannotApprove", "mona", A + "/access_requests/olga", {{"status", "approved"}}, Refused),
        get("RequesterReadsHerRequest", "olga", A + "/access_requests/olga", Allowed),
        get("AdminReadsARequest", "alice", A + "/access_requests/olga", Allowed),
        get("StaffCannotReadRequests", "sam", A + "/access_requests/olga", Refused),
        query("AdminListsRequests", "alice", A + "/access_requests", Allowed),
        query("StaffCannotListRequests", "sam", A + "/access_requests", Refused),
        remove("NobodyDeletesARequest", "alice", A + "/access_requests/olga", Refused),

        // restaurant_invites/{code}
        get("JoinerReadsAnOpenInvitationByCode", "olga", "restaurant_invites/" + openInvite, Allowed),
        get("UnknownCodeReadsAsMissing", "olga", "restaurant_invites/ZLT-NOPENOPE", Allowed),
        get("UsedInvitationHiddenFromOthers", "olga", "restaurant_invites/" + usedInvite, Refused),
        get("AdminReadsHerUsedInvitation", "alice", "restaurant_invites/" + usedInvite, Allowed),
        get("SignedOutReadsNoInvitation", nullptr, "restaurant_invites/" + openInvite, Refused),
        query("AdminListsHerInvitations", "alice", "restaurant_invites", Allowed, {restaurantIs(restaurantA)}),
        query("InvitationsListedOnlyByRestaurant", "alice", "restaurant_invites", Refused),
        query("AdminCannotListAnotherRestaurantsInvitations", "alice", "restaurant_invites", Refused,
              {restaurantIs(restaurantB)}),
        query("ManagerCannotListInvitations", "mona", "restaurant_invites", Refused, {restaurantIs(restaurantA)}),
        listed("HerOwnInvitationInTheList", "alice", "restaurant_invites/" + usedInvite, Allowed,
               {restaurantIs(restaurantA)}),
        listed("AnotherRestaurantsInvitationNeverPushed", "alice", "restaurant_invites/" + inviteOfB, Refused,
               {restaurantIs(restaurantA)}),
        create("AdminCreatesAnInvitation", "alice", "restaurant_invites/ZLT-NEWAAAAA",
               newInvite("ZLT-NEWAAAAA", restaurantA, "alice"), Allowed),
        create("ManagerCannotInvite", "mona", "restaurant_invites/ZLT-NEWAAAAA",
               newInvite("ZLT-NEWAAAAA", restaurantA, "mona"), Refused),
        create("AdminCannotInviteIntoAnotherRestaurant", "alice", "restaurant_invites/ZLT-NEWAAAAA",
               newInvite("ZLT-NEWAAAAA", restaurantB, "alice"), Refused),
        create("InvitationInSomebodyElsesName", "alice", "restaurant_invites/ZLT-NEWAAAAA",
               newInvite("ZLT-NEWAAAAA", restaurantA, "mona"), Refused),
        change("AdminCancelsHerInvitation", "alice", "restaurant_invites/" + openInvite,
               {{"status", "cancelled"}, {"active", false}}, Allowed),
        change("AdminOfAnotherRestaurantCannotCancel", "bob", "restaurant_invites/" + openInvite,
               {{"status", "cancelled"}, {"active", false}}, Refused),
        change("InvitationCannotMoveToAnotherRestaurant", "alice", "restaurant_invites/" + openInvite,
               {{"restaurantId", restaurantB}}, Refused),
        update("ExistingCodeIsNotCreatedAgain", "bob", "restaurant_invites/" + openInvite, stored("restaurant_invites/" + openInvite),
               newInvite(openInvite, restaurantB, "bob"), Refused),
        remove("NobodyDeletesAnInvitation", "alice", "restaurant_invites/" + openInvite, Refused),
    };
}

} // namespace rulestest
