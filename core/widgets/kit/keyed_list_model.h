#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>

namespace kit {

// A list model whose rows follow a list by key: rows gone are removed, new ones inserted,
// moved ones moved, and a kept row that differs reports only itself, with the roles that
// changed, so its view redraws that row alone.
template <typename Row, typename Key>
class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = std::function<Key(const Row &)>;
    using ValueOf = std::function<QVariant(const Row &, int role)>;

    // `keyRole` names the key; a row's other roles are compared to tell what changed.
    KeyedListModel(KeyOf keyOf, ValueOf valueOf, QHash<int, QByteArray> roles, int keyRole, QObject *parent)
        : QAbstractListModel(parent), m_keyOf(std::move(keyOf)), m_valueOf(std::move(valueOf)), m_roles(std::move(roles)),
          m_keyRole(keyRole)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return m_valueOf(m_rows.at(index.row()), role);
    }
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    const QList<Row> &rows() const { return m_rows; }

    void setRows(const QList<Row> &next)
    {
        QList<Key> nextKeys;
        nextKeys.reserve(next.size());
        for (const auto &row : next)
            nextKeys.append(m_keyOf(row));
        // A set, so that a board of hundreds of rows is followed in linear time.
        const QSet<Key> kept(nextKeys.cbegin(), nextKeys.cend());
        for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
            if (kept.contains(m_keyOf(m_rows[i])))
                continue;
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            const qsizetype found = indexOf(nextKeys[i], i);
            if (found < 0) {
                beginInsertRows({}, int(i), int(i));
                m_rows.insert(i, next[i]);
                endInsertRows();
                continue;
            }
            if (found != i) {
                beginMoveRows({}, int(found), int(found), {}, int(i));
                m_rows.move(found, i);
                endMoveRows();
            }
            const QList<int> roles = changedRoles(m_rows[i], next[i]);
            if (roles.isEmpty())
                continue;
            m_rows[i] = next[i];
            emit dataChanged(index(int(i)), index(int(i)), roles);
        }
    }

private:
    qsizetype indexOf(const Key &key, qsizetype from) const
    {
        for (qsizetype j = from; j < m_rows.size(); ++j)
            if (m_keyOf(m_rows[j]) == key)
                return j;
        return -1;
    }
    QList<int> changedRoles(const Row &before, const Row &after) const
    {
        QList<int> roles;
        for (auto role = m_roles.keyBegin(); role != m_roles.keyEnd(); ++role)
            if (*role != m_keyRole && m_valueOf(before, *role) != m_valueOf(after, *role))
                roles.append(*role);
        std::sort(roles.begin(), roles.end());
        return roles;
    }

    KeyOf m_keyOf;
    ValueOf m_valueOf;
    QHash<int, QByteArray> m_roles;
    int m_keyRole;
    QList<Row> m_rows;
};

} // namespace kit
