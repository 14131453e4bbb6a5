/*
 * Converts a payment method to and from its stored map and derives the key that identifies it.
 * Keys read from a map pass through the same normalisation that builds a key from a typed label,
 * so different spellings of one method meet on one key. The built-in methods are the reference
 * list that the settings merge stored methods into.
 */
#include "cash_payment_method.h"

#include "core/format/copy_fields.h"
#include "features/orders/domain/stored_fields.h"

#include <QRegularExpression>

namespace payment {

CashPaymentMethod CashPaymentMethod::copyWith(const Changes &changes) const
{
    CashPaymentMethod copy = *this;
    core::copying::assignIfGiven(copy.key, changes.key);
    core::copying::assignIfGiven(copy.label, changes.label);
    core::copying::assignIfGiven(copy.enabled, changes.enabled);
    core::copying::assignIfGiven(copy.isSystem, changes.isSystem);
    return copy;
}

// Only a stored boolean false disables a method: a missing "enabled", or one of another type,
// reads as enabled.
CashPaymentMethod CashPaymentMethod::fromMap(const docdb::Map &map)
{
    const auto enabledValue = map.value(QStringLiteral("enabled"));
    return CashPaymentMethod{
        .key = normalizeKey(orders::stored::text(map, QStringLiteral("key"))),
        .label = orders::stored::text(map, QStringLiteral("label")).trimmed(),
        .enabled = !(enabledValue.isBool() && !enabledValue.toBool()),
        .isSystem = orders::stored::isTrue(map, QStringLiteral("isSystem")),
    };
}

docdb::Map CashPaymentMethod::toMap() const
{
    return docdb::Map{
        {QStringLiteral("key"), key},
        {QStringLiteral("label"), label},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("isSystem"), isSystem},
    };
}

// " Ticket Resto n°2 " becomes "ticket_resto_n_2". Accented letters count as outside characters,
// so "Chèque" gives "ch_que".
QString CashPaymentMethod::normalizeKey(const QString &text)
{
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9_]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString key = text.trimmed().toLower();
    if (key.isEmpty())
        return {};
    key.replace(outside, QStringLiteral("_"));
    // A replaced run can touch an underscore already in the text: "a _b" is "a__b" by now.
    // Collapsing leaves at most one at either end, which is why removing a single character below
    // is enough.
    key.replace(underscores, QStringLiteral("_"));
    if (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    if (key.endsWith(QLatin1Char('_')))
        key.chop(1);
    return key;
}

QString CashPaymentMethod::buildCustomKeyFromLabel(const QString &label)
{
    const QString key = normalizeKey(label);
    return key.isEmpty() ? QStringLiteral("paiement_personnalise") : key;
}

const QList<CashPaymentMethod> &CashPaymentMethod::systemMethods()
{
    static const QList<CashPaymentMethod> methods{
        {QStringLiteral("cash"), QStringLiteral("Especes"), true, true},
        {QStringLiteral("card"), QStringLiteral("Carte bancaire"), true, true},
        {QStringLiteral("check"), QStringLiteral("Cheque"), true, true},
        {QStringLiteral("meal_voucher"), QStringLiteral("Ticket restaurant"), true, true},
        {QStringLiteral("bank_transfer"), QStringLiteral("Virement"), true, true},
        {QStringLiteral("other"), QStringLiteral("Autre"), true, true},
    };
    return methods;
}

} // namespace payment
