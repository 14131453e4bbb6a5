#pragma once

#include "session_board_model.h"

#include "features/orders/domain/room_table_duplicates.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

namespace orders {
class RoomOrderController;
}

namespace boards {

// The dine-in board: summary, duplicate banner and sheet, table cells, preview, new table.
class TablesPageModel : public SessionBoardModel, private BoardLook {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool totalShown READ totalShown NOTIFY boardChanged)
    // Empty when no conflict waits; else text, and the sheet's text, rows and merge label.
    Q_PROPERTY(QVariantMap conflict READ conflict NOTIFY boardChanged)

public:
    explicit TablesPageModel(QObject *parent = nullptr);

    bool totalShown() const { return m_totalShown; }
    QVariantMap conflict() const { return m_conflict; }
    TablesPageSummary summary() const { return tablesPageSummary(sessions().listed()); }

    Q_INVOKABLE void toggleTotal();
    // False while a table is being opened: then no dialog shows.
    Q_INVOKABLE bool beginNewTable();
    // The dialog closed without a choice.
    Q_INVOKABLE void cancelNewTable();
    // The dialog's result: covers (0: none) and note; the order page opens at the end.
    Q_INVOKABLE void openNewTable(qint64 covers, const QString &note);
    Q_INVOKABLE void keepFirstConflictSeparate();
    Q_INVOKABLE void mergeFirstConflict();

protected:
    const state::Provider<QList<RoomTableState>> &sessionsProvider() const override;
    BoardColumn columnFor(double width) const override { return tablesColumn(width); }
    QVariantMap cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                        const std::optional<QString> &suffix, bool selected) const override;
    QVariantList summaryChipsFor(const QList<RoomTableState> &sessions) const override;
    QVariantList previewChipsFor(const OrderSyncUiStatus &status) const override;
    QString openLabelFor(const RoomTableState &session) const override;
    void scopeAttached() override;
    bool sessionsChanged() override;

private:
    std::shared_ptr<orders::RoomOrderController> controller() const;
    static QCoro::Task<void> runOpenNewTable(QPointer<TablesPageModel> self,
                                             std::shared_ptr<orders::RoomOrderController> controller, qint64 covers,
                                             QString note);

    bool m_totalShown = false;
    std::optional<orders::RoomTableDuplicateConflict> m_firstConflict;
    QVariantMap m_conflict;
};

// The conflict's sessions oldest first (the destination first), as the sheet lists them.
QList<RoomTableState> conflictSheetOrder(const orders::RoomTableDuplicateConflict &conflict);
// "Table 4 du 07/03 a plusieurs sessions: Table 4A - 12:00 • Table 4B - 12:05".
QString conflictBannerText(const orders::RoomTableDuplicateConflict &conflict, const QHash<QString, QString> &suffixes);

} // namespace boards
