// Member records: restaurants/{rid}/staff/{uid} and the older mirror staff_users/{uid}.
#include "rule_cases.h"

namespace rulestest {

namespace {

using docdb::Map;

// The record a creator writes to become admin of her restaurant. The cases send the same shape to
// a new restaurant, an existing one and a legacy one, so the differing answers come from the
// restaurant and not from the record. In NoAdminRecordForSomebodyElse the uid is eve while the
// caller is olga.
Map founder(const QString &uid, const QString &restaurantId)
{
    // The restaurant id is stored in the record as well as standing in the path. The cases keep
    // the two equal, so that a refusal can't be put down to a mismatch between them.
    return {{"uid", uid}, {"role", "admin"}, {"active", true}, {"restaurantId", restaurantId}};
}

// What the sign-in profile step writes: never role nor active.
Map profileStep(const QString &uid)
{
    // The restaurant is fixed to restaurantA, so this map suits only cases on that restaurant.
    // MissingRecordCannotCarryARole adds a role to a copy of it: lena's creation is allowed
    // without that key and refused with it, which pins the refusal on the role.
    return {{"uid", uid}, {"displayName", "Me"}, {"username", "me"}, {"provider", "password"},
            {"restaurantId", restaurantA}};
}

} // namespace

// The answers depend on which member records RulesWorld holds. In restaurantA, sam is staff, mona
// a manager with a record in both collections, alice an admin, dora and dan are switched off, and
// lena and lola exist only in staff_users, lola switched off. Olga has no member record at all,
// and bob and eve belong to restaurantB. Changing one of these records can turn several cases
// here, so look for the name before editing it.
QList<RuleCase> membershipCases()
{
    // A change case merges its keys into the stored record: for AdminChangesARole, before has role
    // staff and after has role manager, with active and displayName untouched. Merging can't take
    // a key away, so SwitchedOffMemberCannotDropHerActiveFlag uses update with a map from which
    // active was removed. Profile steps that create a record turn on the other collection: lena
    // has an active mirror and is allowed, lola has a switched-off one and is refused, olga has
    // none and is refused.
    return {
        // staff/{uid}
        get("MemberReadsHerOwnRecord", "sam", A + "/staff/sam", Allowed),
        get("SwitchedOffMemberStillReadsHerRecord", "dora", A + "/staff/dora", Allowed),
        get("NonMemberReadsHerMissingRecord", "olga", A + "/staff/olga", Allowed),
        get("StaffCannotReadAnotherMember", "sam", A + "/staff/alice", Refused),
        get("AdminReadsAMember", "alice", A + "/staff/sam", Allowed),
        get("AdminOfAnotherRestaurantReadsNoMember", "bob", A + "/staff/sam", Refused),
        query("AdminListsMembers", "alice", A + "/staff", Allowed),
        query("OwnerCountsAsAdmin", "otto", A + "/staff", Allowed),
        query("ManagerCannotListMembers", "mona", A + "/staff", Refused),
        query("StaffCannotListMembers", "sam", A + "/staff", Refused),
        listed("AdminSeesMembersInTheList", "alice", A + "/staff/sam", Allowed),
        listed("StaffSeesOnlyHerselfInTheList", "sam", A + "/staff/alice", Refused),
        create("AdminApprovesANewMember", "alice", A + "/staff/olga",
               {{"uid", "olga"}, {"role", "staff"}, {"active", true}}, Allowed),
        create("CreatorBecomesAdminOfHerNewRestaurant", "olga", "restaurants/" + newRestaurant + "/staff/olga",
               founder("olga", newRestaurant), Allowed),
        create("NoAdminRecordInAnExistingRestaurant", "olga", A + "/staff/olga", founder("olga", restaurantA), Refused),
        create("NoAdminRecordInALegacyRestaurant", "olga", "restaurants/ORVANEL/staff/olga", founder("olga", "ORVANEL"),
               Refused),
        create("NoAdminRecordForSomebodyElse", "olga", "restaurants/" + newRestaurant + "/staff/eve",
               founder("eve", newRestaurant), Refused),
        create("ProfileStepCreatesTheMissingRecord", "lena", A + "/staff/lena", profileStep("lena"), Allowed),
        create("ProfileStepCannotReviveASwitchedOffMirror", "lola", A + "/staff/lola", profileStep("lola"), Refused),
        create("ProfileStepWithoutAnyRecord", "olga", A + "/staff/olga", profileStep("olga"), Refused),
        create("MissingRecordCannotCarryARole", "lena", A + "/staff/lena",
               [] { Map m = profileStep("lena"); m.insert("role", "staff"); return m; }(), Refused),
        change("AdminChangesARole", "alice", A + "/staff/sam", {{"role", "manager"}}, Allowed),
        change("AdminCannotChangeHerOwnRole", "alice", A + "/staff/alice", {{"role", "staff"}}, Refused),
        change("AdminCannotSwitchHerselfOff", "alice", A + "/staff/alice", {{"active", false}}, Refused),
        change("AdminChangesHerOwnProfile", "alice", A + "/staff/alice", {{"displayName", "Alice"}}, Allowed),
        create("AdminCreatesNoSecondAdminRecordForHerself", "alice", A + "/staff_users/alice",
               {{"uid", "alice"}, {"role", "admin"}, {"active", true}}, Refused),
        change("AdminSwitchesAMemberOff", "alice", A + "/staff/sam", {{"active", false}}, Allowed),
        change("StaffCannotMakeHerselfAdmin", "sam", A + "/staff/sam", {{"role", "admin"}}, Refused),
        change("StaffCannotPromoteAnother", "sam", A + "/staff/dora", {{"role", "manager"}}, Refused),
        change("ManagerCannotChangeRoles", "mona", A + "/staff/sam", {{"role", "manager"}}, Refused),
        change("SwitchedOffAdminChangesNoRole", "dan", A + "/staff/sam", {{"role", "admin"}}, Refused),
        change("MemberChangesHerOwnProfile", "sam", A + "/staff/sam", {{"displayName", "Samuel"}}, Allowed),
        change("SwitchedOffMemberCannotReactivateHerself", "dora", A + "/staff/dora", {{"active", true}}, Refused),
        update("SwitchedOffMemberCannotDropHerActiveFlag", "dora", A + "/staff/dora", stored(A + "/staff/dora"),
               [] { Map m = stored("restaurants/restaurantA/staff/dora"); m.remove("active"); return m; }(), Refused),
        change("SignInRefreshesASwitchedOffMembersProfile", "dora", A + "/staff/dora", {{"provider", "password"}}, Allowed),
        remove("NobodyDeletesAMember", "alice", A + "/staff/sam", Refused),

        // staff_users/{uid}
        get("MemberReadsHerOwnMirror", "lena", A + "/staff_users/lena", Allowed),
        get("StaffCannotReadAnotherMirror", "sam", A + "/staff_users/lena", Refused),
        query("AdminListsTheMirror", "alice", A + "/staff_users", Allowed),
        query("StaffCannotListTheMirror", "lena", A + "/staff_users", Refused),
        create("ProfileStepCreatesTheMissingMirror", "sam", A + "/staff_users/sam", profileStep("sam"), Allowed),
        create("MirrorNeedsARecord", "olga", A + "/staff_users/olga", profileStep("olga"), Refused),
        create("AdminApprovesIntoTheMirror", "alice", A + "/staff_users/olga",
               {{"uid", "olga"}, {"role", "staff"}, {"active", true}}, Allowed),
        create("CreatorMirrorInHerNewRestaurant", "olga", "restaurants/" + newRestaurant + "/staff_users/olga",
               founder("olga", newRestaurant), Allowed),
        change("ManagerCannotMakeHerselfAdminInTheMirror", "mona", A + "/staff_users/mona", {{"role", "admin"}}, Refused),
        change("LegacyMemberCannotReactivateHerself", "lola", A + "/staff_users/lola", {{"active", true}}, Refused),
        change("AdminChangesARoleInTheMirror", "alice", A + "/staff_users/mona", {{"role", "staff"}}, Allowed),
        change("LegacyMemberChangesHerProfile", "lena", A + "/staff_users/lena", {{"phone", "0600"}}, Allowed),
        remove("NobodyDeletesAMirror", "alice", A + "/staff_users/mona", Refused),
    };
}

} // namespace rulestest
