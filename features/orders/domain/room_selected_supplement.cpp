/*
 * Stores a supplement and builds its name with or without the category prefix. Both display
 * methods trim the prefix and share one test that ignores case, so adding does not double a prefix
 * already there and removing leaves other names untouched.
 */
#include "room_selected_supplement.h"

#include "features/orders/domain/stored_fields.h"
#include "core/format/optional_text.h"

namespace orders {

namespace {

using core::trimmedOrEmpty;

// The name already begins with the prefix and one blank, whatever the case.
bool nameCarriesPrefix(const QString &name, const QString &prefix)
{
    // The blank is part of the test: with the prefix "Sans", "SANS oignon" matches and "Sansho"
    // does not.
    return name.toUpper().startsWith(prefix.toUpper() + QLatin1Char(' '));
}

} // namespace

docdb::Map RoomSelectedSupplement::toMap() const
{
    docdb::Map map;
    map.insert(QStringLiteral("categoryId"), categoryId);
    map.insert(QStringLiteral("itemId"), itemId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("unitPrice"), unitPrice);
    map.insert(QStringLiteral("categoryPrefix"), stored::textValue(categoryPrefix));
    map.insert(QStringLiteral("includedInBasePrice"), includedInBasePrice);
    return map;
}

RoomSelectedSupplement RoomSelectedSupplement::fromMap(const docdb::Map &map)
{
    RoomSelectedSupplement s;
    s.categoryId = stored::text(map, QStringLiteral("categoryId"));
    s.itemId = stored::text(map, QStringLiteral("itemId"));
    s.name = stored::text(map, QStringLiteral("name"));
    s.unitPrice = stored::number(map, QStringLiteral("unitPrice"), 0.0);
    s.categoryPrefix = stored::optionalText(map, QStringLiteral("categoryPrefix"));
    s.includedInBasePrice = stored::isTrue(map, QStringLiteral("includedInBasePrice"));
    return s;
}

QString RoomSelectedSupplement::displayNameWithPrefix() const
{
    const QString prefix = trimmedOrEmpty(categoryPrefix);
    if (prefix.isEmpty() || nameCarriesPrefix(name, prefix))
        return name;
    return prefix + QLatin1Char(' ') + name;
}

QString RoomSelectedSupplement::displayNameWithoutPrefix() const
{
    const QString prefix = trimmedOrEmpty(categoryPrefix);
    if (prefix.isEmpty() || !nameCarriesPrefix(name, prefix))
        return name;
    // Cuts the prefix and its one blank, then the loop skips further blanks: "Sans  oignon" loses
    // 5 characters, then one more, and gives "oignon". A name with only blanks after the prefix
    // gives an empty text.
    QString rest = name.mid(prefix.size() + 1);
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start).isSpace())
        ++start;
    return rest.mid(start);
}

} // namespace orders
