#pragma once

#include "session_board_model.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

namespace orders {
class RoomOrderController;
}

namespace boards {

// The takeaway board: summary, the column of open orders, preview, new order.
class TakeawayPageModel : public SessionBoardModel, private BoardLook {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TakeawayPageModel(QObject *parent = nullptr);

    // Creates a takeaway order and opens it; ignored while one is being created.
    Q_INVOKABLE void openNewTakeawayOrder();

protected:
    const state::Provider<QList<RoomTableState>> &sessionsProvider() const override;
    BoardColumn columnFor(double width) const override { return takeawayColumn(width); }
    QVariantMap cellFor(const RoomTableState &session, const OrderSyncUiStatus &status,
                        const std::optional<QString> &suffix, bool selected) const override;
    QVariantList summaryChipsFor(const QList<RoomTableState> &sessions) const override;
    QVariantList previewChipsFor(const OrderSyncUiStatus &status) const override;
    QString openLabelFor(const RoomTableState &) const override { return QStringLiteral("Ouvrir la commande"); }

private:
    static QCoro::Task<void> runOpenNewOrder(QPointer<TakeawayPageModel> self,
                                             std::shared_ptr<orders::RoomOrderController> controller);
};

} // namespace boards
