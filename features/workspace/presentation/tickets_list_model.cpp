/*
 * Feeds a QML list from one Content snapshot that setContent swaps whole. Old and new session ids
 * are compared first, which decides whether views get a refresh, an insertion at the end or a full
 * reset. data() then derives each role on request from that snapshot, so cards, day headers and
 * the selection all follow the latest call.
 */
#include "tickets_list_model.h"

#include "ticket_views.h"

#include "features/workspace/domain/ticket_dates.h"
#include "features/workspace/domain/ticket_print_jobs.h"

namespace workspace {

namespace {

bool sameSession(const orders::RoomTableState &left, const orders::RoomTableState &right)
{
    // Only ids count, so a session whose other fields changed keeps its row and is refreshed
    // through dataChanged.
    return left.id == right.id;
}

bool sameSessions(const QList<orders::RoomTableState> &a, const QList<orders::RoomTableState> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameSession);
}

// The shown rows are the first ones of the new list (the whole list after its first rows).
bool extends(const QList<orders::RoomTableState> &shown, const QList<orders::RoomTableState> &next)
{
    return !shown.isEmpty() && shown.size() < next.size() &&
           std::equal(shown.begin(), shown.end(), next.begin(), sameSession);
}

} // namespace

void TicketsListModel::setContent(Content content)
{
    if (sameSessions(m_content.sessions, content.sessions)) {
        m_content = std::move(content);
        // Two empty lists also compare equal, and then there is no last row to signal.
        if (!m_content.sessions.isEmpty())
            emit dataChanged(index(0), index(int(m_content.sessions.size()) - 1));
        return;
    }
    if (extends(m_content.sessions, content.sessions)) {
        // Rows added below: what is shown and scrolled to stays where it is.
        const int shown = int(m_content.sessions.size());
        // Both counts are taken before the move replaces m_content. With 3 rows shown and 5 in the
        // new list, added is 2 and rows 3 to 4 are inserted.
        const int added = int(content.sessions.size()) - shown;
        beginInsertRows({}, shown, shown + added - 1);
        m_content = std::move(content);
        endInsertRows();
        // The older rows kept their ids, but their fields, jobs, suffixes or selection may differ.
        emit dataChanged(index(0), index(shown - 1));
        return;
    }
    beginResetModel();
    m_content = std::move(content);
    endResetModel();
}

int TicketsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_content.sessions.size());
}

QVariant TicketsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_content.sessions.size())
        return {};
    const orders::RoomTableState &session = m_content.sessions[index.row()];
    switch (role) {
    case CardRole: {
        const auto suffix = m_content.suffixes.constFind(session.id);
        return ticketCardView(session, jobsForTicket(m_content.jobs, session.id),
                              suffix == m_content.suffixes.constEnd() ? std::nullopt : std::optional(*suffix),
                              m_content.searchText, m_content.now);
    }
    case DayHeaderRole:
        return dayHeader(index.row());
    case SelectedRole:
        return m_content.selectedId == session.id;
    case SessionIdRole:
        return session.id;
    default:
        return {};
    }
}

QString TicketsListModel::dayHeader(int row) const
{
    const MaybeDateTime closedAt = m_content.sessions[row].closedAt;
    // Compares with the row just above only, so a day's sessions must be adjacent to share one
    // header.
    const QString previousKey = row == 0 ? QString() : dateKey(m_content.sessions[row - 1].closedAt);
    if (dateKey(closedAt) == previousKey)
        return {};
    return dateHeaderLabel(closedAt, m_content.now.date());
}

QHash<int, QByteArray> TicketsListModel::roleNames() const
{
    return {{CardRole, "card"}, {DayHeaderRole, "dayHeader"}, {SelectedRole, "selected"}, {SessionIdRole, "sessionId"}};
}

int TicketsListModel::rowOf(const QString &sessionId) const
{
    for (qsizetype row = 0; row < m_content.sessions.size(); ++row)
        if (m_content.sessions[row].id == sessionId)
            return int(row);
    return -1;
}

} // namespace workspace
