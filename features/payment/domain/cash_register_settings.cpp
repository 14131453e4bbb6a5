/*
 * Reads the cash register options from a stored map, writes them back and produces changed copies.
 * Reading is lenient about absent keys, which take their defaults, and rebuilds the payment method
 * list so that the built-in methods are there whatever was stored. Copying and reading both bound
 * the discount percentage, while writing stores it as it stands.
 */
#include "cash_register_settings.h"

#include "core/format/copy_fields.h"
#include "features/orders/domain/stored_fields.h"

#include <QHash>

#include <algorithm>

namespace payment {

namespace {

double clampedPercent(double percent)
{
    return std::clamp(percent, 1.0, 100.0);
}

// True only for a stored boolean false. Switches that are on by default are read through this, so
// a missing key leaves them on; those that are off by default use isTrue instead.
bool isFalse(const docdb::Map &map, const QString &key)
{
    const auto value = map.value(key);
    return value.isBool() && !value.toBool();
}

} // namespace

const CashRegisterSettings &CashRegisterSettings::defaults()
{
    static const CashRegisterSettings settings;
    return settings;
}

// Takes a given method list as it is, without the merge that fromMap applies.
CashRegisterSettings CashRegisterSettings::copyWith(const Changes &changes) const
{
    using core::copying::assignIfGiven;
    CashRegisterSettings copy = *this;
    assignIfGiven(copy.paymentMethods, changes.paymentMethods);
    assignIfGiven(copy.discountsEnabled, changes.discountsEnabled);
    assignIfGiven(copy.discountPercentEnabled, changes.discountPercentEnabled);
    assignIfGiven(copy.discountAmountEnabled, changes.discountAmountEnabled);
    assignIfGiven(copy.maxDiscountPercent, changes.maxDiscountPercent);
    assignIfGiven(copy.cashDrawerEnabled, changes.cashDrawerEnabled);
    assignIfGiven(copy.cashDrawerIp, changes.cashDrawerIp);
    assignIfGiven(copy.cashDrawerPort, changes.cashDrawerPort);
    assignIfGiven(copy.cashDrawerKickHex, changes.cashDrawerKickHex);
    // Runs after the assignments so that it covers a new value as well as one already out of range
    // in the source: 150 becomes 100 and 0 becomes 1.
    copy.maxDiscountPercent = clampedPercent(copy.maxDiscountPercent);
    return copy;
}

CashRegisterSettings CashRegisterSettings::fromMap(const std::optional<docdb::Map> &stored)
{
    namespace st = orders::stored;
    // A missing document becomes an empty map, so one path serves both cases and each key falls to
    // its own default.
    const docdb::Map map = stored.value_or(docdb::Map{});
    QList<CashPaymentMethod> methods;
    // Called for its exception alone; the result is dropped.
    st::list(map, QStringLiteral("paymentMethods")); // throws on a value that is not a list
    for (const auto &entry : st::mapEntries(map, QStringLiteral("paymentMethods")))
        methods.append(CashPaymentMethod::fromMap(entry));

    CashRegisterSettings settings;
    settings.paymentMethods = mergeWithDefaults(methods);
    settings.discountsEnabled = st::isTrue(map, QStringLiteral("discountsEnabled"));
    settings.discountPercentEnabled = !isFalse(map, QStringLiteral("discountPercentEnabled"));
    settings.discountAmountEnabled = !isFalse(map, QStringLiteral("discountAmountEnabled"));
    settings.maxDiscountPercent = clampedPercent(st::number(map, QStringLiteral("maxDiscountPercent"), 100.0));
    settings.cashDrawerEnabled = st::isTrue(map, QStringLiteral("cashDrawerEnabled"));
    settings.cashDrawerIp = st::text(map, QStringLiteral("cashDrawerIp")).trimmed();
    settings.cashDrawerPort = st::integer(map, QStringLiteral("cashDrawerPort"), 9100);
    settings.cashDrawerKickHex =
        st::text(map, QStringLiteral("cashDrawerKickHex"), QStringLiteral("1B700019FA")).trimmed();
    return settings;
}

docdb::Map CashRegisterSettings::toMap() const
{
    docdb::Array methods;
    for (const auto &method : paymentMethods)
        methods.append(method.toMap());
    return docdb::Map{
        {QStringLiteral("paymentMethods"), methods},
        {QStringLiteral("discountsEnabled"), discountsEnabled},
        {QStringLiteral("discountPercentEnabled"), discountPercentEnabled},
        {QStringLiteral("discountAmountEnabled"), discountAmountEnabled},
        {QStringLiteral("maxDiscountPercent"), double(maxDiscountPercent)},
        {QStringLiteral("cashDrawerEnabled"), cashDrawerEnabled},
        {QStringLiteral("cashDrawerIp"), cashDrawerIp.trimmed()},
        {QStringLiteral("cashDrawerPort"), cashDrawerPort},
        {QStringLiteral("cashDrawerKickHex"), cashDrawerKickHex.trimmed()},
    };
}

// The label is tested again because a list that came through copyWith or direct assignment has not
// had its blank labels filtered out.
QList<CashPaymentMethod> CashRegisterSettings::enabledPaymentMethods() const
{
    QList<CashPaymentMethod> enabled;
    for (const auto &method : paymentMethods) {
        if (method.enabled && !method.label.trimmed().isEmpty())
            enabled.append(method);
    }
    return enabled;
}

// Lists the system methods first in their fixed order, then the restaurant's own in order of first
// appearance. Stored vip "VIP", card "CB" disabled, vip "Club" gives cash, card "CB" disabled,
// check, meal_voucher, bank_transfer, other, then vip "Club".
QList<CashPaymentMethod> CashRegisterSettings::mergeWithDefaults(const QList<CashPaymentMethod> &stored)
{
    // A later method with the same key replaces the earlier one at the first one's place.
    QStringList order;
    QHash<QString, CashPaymentMethod> byKey;
    for (const auto &method : stored) {
        const QString key = CashPaymentMethod::normalizeKey(method.key);
        const QString label = method.label.trimmed();
        // Entries without a usable key or label are dropped, as are the two reserved keys for
        // mixed payment. A system method dropped here comes back below with its built-in label,
        // enabled.
        if (key.isEmpty() || label.isEmpty() || key == QLatin1String("mixed") || key == QLatin1String("mixte"))
            continue;
        if (!byKey.contains(key))
            order.append(key);
        // Stores the normalised key and trimmed label, so the lookups by system key below match
        // whatever spelling was saved.
        byKey.insert(key, method.copyWith({.key = key, .label = label}));
    }

    QList<CashPaymentMethod> result;
    for (const auto &system : CashPaymentMethod::systemMethods()) {
        if (const auto found = byKey.find(system.key); found != byKey.end()) {
            const QString label = found->label.trimmed().isEmpty() ? system.label : found->label;
            // A stored system method keeps its own label and enabled state, but its system flag is
            // set whatever the document says.
            result.append({system.key, label, found->enabled, true});
            byKey.erase(found);
        } else {
            result.append(system);
        }
        // Once the loop ends, only the restaurant's own keys are left in the order list, so no
        // system method is appended twice.
        order.removeAll(system.key);
    }
    // Clears the flag so that a stored "isSystem" cannot make a custom method pass for a built-in
    // one.
    for (const auto &key : order)
        result.append(byKey.value(key).copyWith({.isSystem = false}));

    // The register needs at least one way to be paid. When everything was stored disabled, the
    // first entry, cash, is switched back on.
    const bool anyEnabled = std::any_of(result.begin(), result.end(), [](const auto &m) { return m.enabled; });
    if (!anyEnabled && !result.isEmpty())
        result.first().enabled = true;
    return result;
}

} // namespace payment
