#pragma once

#include "orders_page_context.h"
#include "ticket_kinds.h"

#include "features/printing/domain/room_ticket_preview_mode.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace workspace {

class TicketActions;

// The selected session: its detail for the side panel or a sheet, and what its buttons do.
class TicketDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from OrdersPageModel.detail")
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    // The side panel's detail; empty without a side panel.
    Q_PROPERTY(QVariantMap shown READ shown NOTIFY changed)
    Q_PROPERTY(int previewMode READ previewMode NOTIFY changed)

public:
    TicketDetail(OrdersPageContext &page, QObject *parent);
    ~TicketDetail() override;

    QString selectedId() const;
    QVariantMap shown() const { return m_shown; }
    int previewMode() const;

    // A tap on a card: selected, and its sheet when no side panel shows it.
    Q_INVOKABLE void select(const QString &sessionId);
    // 0 bar, 1 cuisine, 2 caisse.
    Q_INVOKABLE void setPreviewMode(int mode);
    // The detail of a session as it is now, for a sheet that keeps it while open.
    Q_INVOKABLE QVariantMap detailFor(const QString &sessionId, int previewMode) const;
    Q_INVOKABLE void run(workspace::TicketKinds::Action action, const QString &sessionId);
    Q_INVOKABLE void markPaid(const QString &sessionId, const QString &methodKey);
    Q_INVOKABLE void applyDiscountChip(const QString &sessionId, double percent);
    // "" when the text was taken, else the message that refuses it.
    Q_INVOKABLE QString applyDiscountPercentText(const QString &sessionId, const QString &text);
    Q_INVOKABLE QString applyDiscountAmountText(const QString &sessionId, const QString &text);

    void refresh();

signals:
    void changed();

private:
    QVariantMap detailOf(const orders::RoomTableState &ticket, printing::RoomTicketPreviewMode mode) const;
    const TicketActions &actions();

    OrdersPageContext &m_page;
    std::unique_ptr<TicketActions> m_actions;
    // The controller the actions were made for: a new scope brings a new one.
    const OrdersPageController *m_actionsFor = nullptr;
    QVariantMap m_shown;
};

} // namespace workspace
