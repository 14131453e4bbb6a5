#pragma once

#include "rule_context.h"

// The conditions the table is made of. Each answers for the caller of the context, the
// named segments of its path ({rid}, {uid}, {code} ...) and the document before and after.
namespace server::rules::conditions {

bool nobody(const RuleContext &);
bool signedIn(const RuleContext &context);

// Of the restaurant {rid}: an active member, an active administrator or manager, an active
// administrator.
bool activeMember(const RuleContext &context);
bool restaurantManager(const RuleContext &context);
bool restaurantAdmin(const RuleContext &context);

// {uid} is the caller.
bool ownDocument(const RuleContext &context);
bool ownDocumentOfActiveMember(const RuleContext &context);

// users/{uid}
bool userWrite(const RuleContext &context);

// restaurants/{rid}
bool restaurantCreate(const RuleContext &context);

// restaurants/{rid}/staff/{uid} and its older mirror staff_users/{uid}
bool memberRead(const RuleContext &context);
bool staffCreate(const RuleContext &context);
bool legacyStaffCreate(const RuleContext &context);
bool memberUpdate(const RuleContext &context);

// restaurants/{rid}/access_requests/{uid}
bool accessRequestRead(const RuleContext &context);
bool accessRequestWrite(const RuleContext &context);

// restaurant_invites/{code}
bool inviteRead(const RuleContext &context);
bool inviteList(const RuleContext &context);
bool inviteListed(const RuleContext &context);
bool inviteCreate(const RuleContext &context);
bool inviteUpdate(const RuleContext &context);

// restaurants/{rid}/settings/printers and settings/cash_register
bool printerSettingsWrite(const RuleContext &context);
bool cashRegisterSettingsWrite(const RuleContext &context);

// restaurants/{rid}/staff_devices/{token}
bool staffDeviceWrite(const RuleContext &context);

} // namespace server::rules::conditions
