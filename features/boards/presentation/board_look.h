#pragma once

#include "board_rules.h"

#include "platform/state/provider.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace state {
class ProviderContainer;
}

namespace boards {

// What a board draws for its kind of session: the tables and takeaway boards each give theirs.
class BoardLook {
public:
    virtual ~BoardLook() = default;

    virtual const state::Provider<QList<RoomTableState>> &sessionsProvider() const = 0;
    virtual BoardColumn columnFor(double width) const = 0;
    virtual QVariantMap cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                                const std::optional<QString> &suffix, bool selected) const = 0;
    virtual QVariantList summaryChipsFor(const QList<RoomTableState> &sessions) const = 0;
    // The chips above the ticket and the open button's text.
    virtual QVariantList previewChipsFor(const OrderSyncUiStatus &status) const = 0;
    virtual QString openLabelFor(const RoomTableState &session) const = 0;
};

// The listed sessions newest first, what the board reads beside them (suffixes, print
// status), and the selection that follows them.
class BoardSessions {
public:
    void read(state::ProviderContainer &providers, const BoardLook &look);

    const QList<RoomTableState> &listed() const { return m_listed; }
    const QHash<QString, QString> &suffixes() const { return m_suffixes; }
    OrderSyncUiStatus statusOf(const QString &id) const { return m_statuses.value(id); }
    std::optional<QString> suffixOf(const QString &id) const;

    const std::optional<QString> &selectedId() const { return m_selectedId; }
    void select(const QString &id) { m_selectedId = id; }
    std::optional<RoomTableState> selected() const;

private:
    QList<RoomTableState> m_listed;
    QHash<QString, QString> m_suffixes;
    QMap<QString, OrderSyncUiStatus> m_statuses;
    std::optional<QString> m_selectedId;
};

} // namespace boards
