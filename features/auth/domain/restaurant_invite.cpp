/*
 * Reads invitations from stored documents, decides whether they can still be used, and draws new
 * codes. A document without a status is read as "active", so its expiry date alone then decides.
 */
#include "restaurant_invite.h"

#include "core/format/iso_date_time.h"
#include "platform/docdb/field_readers.h"

#include <QRandomGenerator>

namespace auth {

RestaurantInvite RestaurantInvite::fromSnapshot(const docdb::DocumentSnapshot &snapshot)
{
    const docdb::Map &data = snapshot.data;
    RestaurantInvite invite;
    invite.inviteCode = docdb::fields::optionalText(data, QStringLiteral("inviteCode")).value_or(snapshot.id());
    invite.restaurantId = docdb::fields::optionalText(data, QStringLiteral("restaurantId")).value_or(QString());
    invite.restaurantName = docdb::fields::optionalText(data, QStringLiteral("restaurantName")).value_or(QString());
    invite.status = docdb::fields::optionalText(data, QStringLiteral("status")).value_or(QStringLiteral("active"));
    invite.createdBy = docdb::fields::optionalText(data, QStringLiteral("createdBy")).value_or(QString());
    invite.createdAt = core::readLenientDateTime(data.value(QStringLiteral("createdAt")));
    invite.expiresAt = core::readLenientDateTime(data.value(QStringLiteral("expiresAt")));
    return invite;
}

bool RestaurantInvite::isActive(const QDateTime &now) const
{
    // An invitation without an expiry date does not expire. The comparison is strict: at the exact
    // instant of expiresAt it is no longer active.
    return status == QLatin1String("active") && (!expiresAt || *expiresAt > now);
}

QString newInviteCode()
{
    // The 32 symbols leave out I, O, 0 and 1, which are easily confused. The bound below must
    // equal this count; eight draws give 32^8, about 1.1 trillion, codes.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    auto *secure = QRandomGenerator::system();
    QString code = QStringLiteral("ZLT-");
    for (int i = 0; i < 8; ++i)
        code.append(QLatin1Char(alphabet[secure->bounded(32)]));
    return code;
}

} // namespace auth
