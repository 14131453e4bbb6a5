/*
 * Adapts lists of QVariantMap to the keyed model by giving each field name a role number and
 * reading values back through it.
 */
#include "map_rows_model.h"

namespace kit {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;

QHash<int, QByteArray> rolesOf(const QByteArrayList &fields)
{
    QHash<int, QByteArray> roles{{kIdRole, QByteArrayLiteral("id")}};
    for (const QByteArray &field : fields) {
        // "id" already has its role, so a repeated one is skipped: name, id, price give name
        // kIdRole + 1 and price kIdRole + 2.
        if (field != "id")
            roles.insert(kIdRole + int(roles.size()), field);
    }
    return roles;
}

// Reads a row's field by its role.
auto fieldReader(const QHash<int, QByteArray> &roles)
{
    QHash<int, QString> names;
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        names.insert(role.key(), QString::fromUtf8(role.value()));
    return [names](const QVariantMap &row, int role) { return row.value(names.value(role)); };
}

} // namespace

MapRowsModel::MapRowsModel(const QByteArrayList &fields, QObject *parent)
    : KeyedListModel([](const QVariantMap &row) { return row.value(QStringLiteral("id")).toString(); },
                     fieldReader(rolesOf(fields)), rolesOf(fields), kIdRole, parent)
{
}

void MapRowsModel::setRows(const QVariantList &rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant &row : rows)
        maps.append(row.toMap());
    // The list of maps selects the base class overload, which does the row matching; this method
    // does not call itself.
    setRows(maps);
}

} // namespace kit
