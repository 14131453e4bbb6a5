#pragma once

#include "features/orders/domain/room_table_state.h"
#include "features/printing/domain/printer_queued_job.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace workspace {

// The filtered sessions of the tickets list. A card is built only when its row is shown;
// a day header stands above a row whose closing day differs from the previous row's.
class TicketsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from OrdersPageModel.tickets")

public:
    enum Role { CardRole = Qt::UserRole + 1, DayHeaderRole, SelectedRole, SessionIdRole };

    struct Content {
        QList<orders::RoomTableState> sessions;
        QList<printing::PrinterQueuedJob> jobs;
        QHash<QString, QString> suffixes;
        QString searchText;
        std::optional<QString> selectedId;
        QDateTime now;
    };

    using QAbstractListModel::QAbstractListModel;

    // Keeps the rows (and the scroll position) when the same sessions are shown again, or
    // when the new list only adds rows below them.
    void setContent(Content content);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int rowOf(const QString &sessionId) const;

private:
    QString dayHeader(int row) const;

    Content m_content;
};

} // namespace workspace
