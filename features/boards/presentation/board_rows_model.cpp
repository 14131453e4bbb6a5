/*
 * Feeds the board's rows to a view and chooses the smallest safe notification. With ids a, b, a
 * change inside b signals row 1 alone, while b, a resets the model.
 */
#include "board_rows_model.h"

#include <QVariantMap>

namespace boards {

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

QString idOf(const QVariant &row)
{
    return row.toMap().value(QStringLiteral("id")).toString();
}

bool sameIds(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (idOf(a.at(i)) != idOf(b.at(i)))
            return false;
    }
    return true;
}

} // namespace

// A flat list: rows have no children, so a valid parent gives 0.
int BoardRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BoardRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != kRowRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> BoardRowsModel::roleNames() const
{
    return {{kRowRole, QByteArrayLiteral("row")}};
}

void BoardRowsModel::setRows(const QVariantList &rows)
{
    if (!sameIds(rows, m_rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Equal ids imply equal sizes, so one index serves both lists. Each row is stored before its
    // signal, because the view reads data() in response.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(int(i)), index(int(i)), {kRowRole});
    }
}

} // namespace boards
