#include "rule_conditions.h"

#include "stored_fields.h"

#include "platform/docdb/document_path.h"

#include <algorithm>

#include <QDateTime>

namespace server::rules::conditions {

using docdb::Map;

namespace {

const Map emptyMap;

const Map &orEmpty(const Map *map)
{
    return map ? *map : emptyMap;
}

bool onlyKeysChanged(const Map &before, const Map &after, std::initializer_list<const char *> allowed)
{
    const QSet<QString> changed = fields::changedKeys(before, after);
    for (const QString &key : changed) {
        if (std::none_of(allowed.begin(), allowed.end(), [&key](const char *name) { return key == QLatin1String(name); }))
            return false;
    }
    return true;
}

bool roleAndActiveUnchanged(const Map &before, const Map &after)
{
    return fields::unchanged(before, after, "role") && fields::unchanged(before, after, "active");
}

// Restaurants are founded under a new automatic id (20 letters and digits): an older tree
// whose root document was never written (the legacy "ORVANEL") cannot be claimed that way.
bool looksLikeNewRestaurantId(const QString &id)
{
    if (id.size() != 20)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

// The creator's own admin membership, written with the restaurant in one batch: the
// restaurant does not exist yet.
bool foundingMembership(const RuleContext &context)
{
    const Map &after = *context.after;
    const QString rid = context.segment("rid");
    if (normalizeRole(fields::text(after, "role")) != u"admin" || !fields::trueUnlessFalse(after, "active"))
        return false;
    if (fields::text(after, "uid") != context.uid() || fields::text(after, "restaurantId") != rid)
        return false;
    return looksLikeNewRestaurantId(rid) && !context.lookup().document(memberpaths::restaurant(rid));
}

// The sign-in profile step writes the member's own keys into both documents and may create
// the one that is missing; it never writes role or active.
bool ownProfileMirror(const RuleContext &context, const QString &otherDocumentPath, bool otherMustBeActive)
{
    if (fields::has(*context.after, "role") || fields::has(*context.after, "active"))
        return false;
    const auto other = context.lookup().document(otherDocumentPath);
    return other && (!otherMustBeActive || fields::trueUnlessFalse(*other, "active"));
}

// A request the account filed herself and nobody has reviewed yet.
bool hasPendingRequest(const RuleContext &context, const QString &restaurantId, const QString &uid)
{
    const auto request = context.lookup().document(memberpaths::accessRequest(restaurantId, uid));
    return request && fields::text(*request, "status") == u"pending";
}

// Administrators write other people's records: the approval of a pending request, or the
// record missing beside an existing one (a role or flag changed on both). Nobody is enrolled
// without asking. Her own records nobody raises, administrators included (the users page
// offers no change of one's own role or flag): so a rule never trusts a record that the same
// caller is rewriting.
bool memberCreate(const RuleContext &context, const QString &otherDocumentPath, bool otherMustBeActive)
{
    if (!ownDocument(context)) {
        return restaurantAdmin(context)
            && (hasPendingRequest(context, context.segment("rid"), context.segment("uid"))
                || context.lookup().document(otherDocumentPath).has_value());
    }
    if (!context.after)
        return false;
    return foundingMembership(context) || ownProfileMirror(context, otherDocumentPath, otherMustBeActive);
}

bool isAdminOf(const RuleContext &context, const QString &restaurantId)
{
    return docdb::paths::isValidSegment(restaurantId) && context.callerMembershipOf(restaurantId).isActiveAdmin();
}

// Still open for joining: active, not switched off, not past its expiry (a missing expiry
// never expires).
bool inviteOpen(const Map &invite)
{
    const QString status = fields::text(invite, "status").trimmed();
    if (!(status.isEmpty() || status == u"active") || !fields::trueUnlessFalse(invite, "active"))
        return false;
    const auto expiresAt = fields::dateTime(invite, "expiresAt");
    return !expiresAt || *expiresAt > QDateTime::currentDateTimeUtc();
}

bool inviteUsableBy(const Map &invite, const Caller &caller)
{
    const QString reservedFor = fields::text(invite, "email").trimmed().toLower();
    return inviteOpen(invite) && (reservedFor.isEmpty() || reservedFor == caller.email.trimmed().toLower());
}

// The requester files her own pending request with an open invitation of this restaurant;
// the review keys stay as the administrators left them.
bool ownJoinRequest(const RuleContext &context)
{
    const Map &after = *context.after;
    const Map &before = orEmpty(context.before);
    const QString rid = context.segment("rid");
    if (fields::text(after, "userId") != context.uid() || fields::text(after, "restaurantId") != rid
        || fields::text(after, "status") != u"pending")
        return false;
    for (const char *key : {"approvedRole", "approvedDisplayName", "approvedPhone", "approvedJobTitle", "reviewedBy",
                            "reviewedAt"}) {
        if (!fields::unchanged(before, after, key))
            return false;
    }
    const QString code = fields::text(after, "inviteCode");
    if (!docdb::paths::isValidSegment(code))
        return false;
    const auto invite = context.lookup().document(memberpaths::invite(code));
    return invite && fields::text(*invite, "restaurantId").trimmed() == rid && inviteUsableBy(*invite, *context.caller());
}

// An administrator approving a pending request points the requester at her restaurant.
bool approvalLinksRequester(const RuleContext &context)
{
    const Map &after = *context.after;
    const Map &before = orEmpty(context.before);
    const QString rid = fields::text(after, "activeRestaurantId");
    if (!onlyKeysChanged(before, after, {"activeRestaurantId", "restaurantIds", "updatedAt"}))
        return false;
    const docdb::Array linked = after.value(QStringLiteral("restaurantIds")).toArray();
    if (!linked.contains(docdb::Value(rid)))
        return false;
    for (const auto &kept : before.value(QStringLiteral("restaurantIds")).toArray()) {
        if (!linked.contains(kept))
            return false;
    }
    return isAdminOf(context, rid) && hasPendingRequest(context, rid, context.segment("uid"));
}

bool isPrinterRole(const QString &key)
{
    return key == u"caisse" || key == u"bar" || key == u"cuisine";
}

// A role stored before printers were asked for their status has no flag: it reads as false.
Map withStatusFlag(Map role)
{
    if (!role.contains(QStringLiteral("answersStatusRequests")))
        role.insert(QStringLiteral("answersStatusRequests"), false);
    return role;
}

// A device that prints for an embedded role records itself as the role's host.
bool onlyHostBindingChanged(const Map &before, const Map &after)
{
    for (const QString &key : fields::changedKeys(before, after)) {
        const docdb::Value old = before.value(key);
        const docdb::Value now = after.value(key);
        if (!isPrinterRole(key) || !old.isMap() || !now.isMap())
            return false;
        if (!onlyKeysChanged(withStatusFlag(old.toMap()), withStatusFlag(now.toMap()),
                             {"hostDeviceId", "hostDeviceName", "detectedModel", "detectedSerial", "detectedVersion",
                              "updatedAt"}))
            return false;
    }
    return true;
}

// The discount switches and cap as the payment sheet reads them.
struct DiscountPolicy {
    bool enabled = false;
    bool percent = true;
    bool amount = true;
    double maxPercent = 100.0;
    friend bool operator==(const DiscountPolicy &, const DiscountPolicy &) = default;
};

DiscountPolicy discountPolicy(const Map &settings)
{
    DiscountPolicy policy;
    policy.enabled = fields::isTrue(settings, "discountsEnabled");
    policy.percent = fields::trueUnlessFalse(settings, "discountPercentEnabled");
    policy.amount = fields::trueUnlessFalse(settings, "discountAmountEnabled");
    const docdb::Value cap = settings.value(QStringLiteral("maxDiscountPercent"));
    if (cap.isNumber())
        policy.maxPercent = std::clamp(cap.toDouble(), 1.0, 100.0);
    else if (!cap.isNull())
        policy.maxPercent = -1; // unreadable: any change of it counts as a change
    return policy;
}

} // namespace

bool nobody(const RuleContext &)
{
    return false;
}

bool signedIn(const RuleContext &context)
{
    return context.signedIn();
}

bool activeMember(const RuleContext &context)
{
    return context.callerMembership().isActiveMember();
}

bool restaurantManager(const RuleContext &context)
{
    return context.callerMembership().isActiveManager();
}

bool restaurantAdmin(const RuleContext &context)
{
    return context.callerMembership().isActiveAdmin();
}

bool ownDocument(const RuleContext &context)
{
    return context.signedIn() && context.segment("uid") == context.uid();
}

bool ownDocumentOfActiveMember(const RuleContext &context)
{
    return ownDocument(context) && activeMember(context);
}

bool userWrite(const RuleContext &context)
{
    if (ownDocument(context))
        return true;
    return context.signedIn() && context.after && approvalLinksRequester(context);
}

bool restaurantCreate(const RuleContext &context)
{
    if (!context.signedIn() || !context.after)
        return false;
    const QString rid = context.segment("rid");
    const bool founder = looksLikeNewRestaurantId(rid) && fields::text(*context.after, "createdBy") == context.uid()
        && fields::text(*context.after, "restaurantId") == rid;
    // An older restaurant whose root document was never written gets it from its profile page.
    return founder || restaurantManager(context);
}

bool memberRead(const RuleContext &context)
{
    return ownDocument(context) || restaurantAdmin(context);
}

bool staffCreate(const RuleContext &context)
{
    // The new staff document takes over from the mirror: it may not revive a switched-off member.
    const QString mirror = memberpaths::legacyStaff(context.segment("rid"), context.segment("uid"));
    return memberCreate(context, mirror, true);
}

bool legacyStaffCreate(const RuleContext &context)
{
    // The staff document decides; the mirror beside it is a copy.
    const QString staff = memberpaths::staff(context.segment("rid"), context.segment("uid"));
    return memberCreate(context, staff, false);
}

bool memberUpdate(const RuleContext &context)
{
    if (!ownDocument(context))
        return restaurantAdmin(context);
    return context.before && context.after && roleAndActiveUnchanged(*context.before, *context.after);
}

bool accessRequestRead(const RuleContext &context)
{
    return ownDocument(context) || restaurantAdmin(context);
}

bool accessRequestWrite(const RuleContext &context)
{
    // Administrators review what was filed: they never file a request in somebody's name nor
    // open a reviewed one again, so that a pending request is always the requester's own.
    if (context.before && context.after && restaurantAdmin(context)) {
        const bool reopens = fields::text(*context.after, "status") == u"pending"
            && fields::text(*context.before, "status") != u"pending";
        if (!reopens)
            return true;
    }
    return ownDocument(context) && context.after && ownJoinRequest(context);
}

bool inviteRead(const RuleContext &context)
{
    // Knowing the code is the credential, whatever the invitation's state: the join tells a
    // used, cancelled or expired code from an unknown one ("n est plus actif", "a expire").
    // A code nobody holds reads as missing. Listing stays the administrators'.
    return context.signedIn();
}

bool inviteList(const RuleContext &context)
{
    if (!context.signedIn() || !context.query)
        return false;
    for (const auto &filter : context.query->filters) {
        if (filter.field == u"restaurantId" && filter.op == docdb::FilterOp::Equal && filter.value.isString()
            && isAdminOf(context, filter.value.toString()))
            return true;
    }
    return false;
}

bool inviteListed(const RuleContext &context)
{
    return context.signedIn() && context.before
        && isAdminOf(context, fields::text(*context.before, "restaurantId").trimmed());
}

bool inviteCreate(const RuleContext &context)
{
    if (!context.signedIn() || !context.after)
        return false;
    const Map &after = *context.after;
    return fields::text(after, "inviteCode") == context.segment("code") && fields::text(after, "createdBy") == context.uid()
        && fields::text(after, "status") == u"active" && isAdminOf(context, fields::text(after, "restaurantId"));
}

bool inviteUpdate(const RuleContext &context)
{
    if (!context.signedIn() || !context.before || !context.after)
        return false;
    return fields::unchanged(*context.before, *context.after, "restaurantId")
        && isAdminOf(context, fields::text(*context.before, "restaurantId").trimmed());
}

bool printerSettingsWrite(const RuleContext &context)
{
    if (restaurantManager(context))
        return true;
    return activeMember(context) && context.before && context.after
        && onlyHostBindingChanged(*context.before, *context.after);
}

bool cashRegisterSettingsWrite(const RuleContext &context)
{
    const Membership &membership = context.callerMembership();
    if (membership.isActiveAdmin())
        return true;
    // Discounts are the administrators' alone; managers set everything else.
    return membership.isActiveManager() && context.after
        && discountPolicy(orEmpty(context.before)) == discountPolicy(*context.after);
}

bool staffDeviceWrite(const RuleContext &context)
{
    return activeMember(context) && context.after && fields::text(*context.after, "userId").trimmed() == context.uid();
}

} // namespace server::rules::conditions
