#pragma once

#include "cash_desk.h"
#include "orders_page_context.h"
#include "ticket_detail.h"
#include "ticket_filters.h"
#include "ticket_list.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/workspace/application/orders_page_controller.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace workspace {

// The orders page for QML: it holds the controller and hands its state to its parts (the
// filters, the list, the selected ticket's detail, the cash workspace). The view chooses the
// layout and tells it. Messages go to the application's snack bar.
class OrdersPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Sheets instead of bars; the cash sections keep fewer rows.
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY layoutChanged)
    // The selected ticket shows beside the list rather than in a sheet.
    Q_PROPERTY(bool sidePanel READ sidePanel WRITE setSidePanel NOTIFY layoutChanged)
    // True once the stored filters have been put back.
    Q_PROPERTY(bool ready READ ready NOTIFY contentChanged)
    Q_PROPERTY(bool buildFailed READ buildFailed NOTIFY contentChanged)
    // 0: cash workspace, 1: tickets workspace.
    Q_PROPERTY(int workspace READ workspace NOTIFY contentChanged)
    Q_PROPERTY(workspace::TicketFilters *filters READ filters CONSTANT)
    Q_PROPERTY(workspace::TicketList *list READ list CONSTANT)
    Q_PROPERTY(workspace::TicketDetail *detail READ detail CONSTANT)
    Q_PROPERTY(workspace::CashDesk *cash READ cash CONSTANT)

public:
    explicit OrdersPageModel(QObject *parent = nullptr);
    ~OrdersPageModel() override;

    bool compact() const { return m_page.compact; }
    bool sidePanel() const { return m_page.sidePanel; }
    void setCompact(bool compact);
    void setSidePanel(bool sidePanel);
    bool ready() const { return m_controller && m_controller->filterState().filtersLoaded(); }
    bool buildFailed() const { return m_controller && m_controller->buildFailed(); }
    int workspace() const;
    TicketFilters *filters() { return &m_filters; }
    TicketList *list() { return &m_list; }
    TicketDetail *detail() { return &m_detail; }
    CashDesk *cash() { return &m_cash; }

    Q_INVOKABLE void setWorkspace(int workspace);
    Q_INVOKABLE void resetFromErrorView();
    Q_INVOKABLE void showMessage(const QString &message);

    OrdersPageController *controller() const { return m_controller.get(); }

signals:
    void layoutChanged();
    void contentChanged();
    void detailSheetRequested(const QString &sessionId);

protected:
    void scopeAttached() override;

private:
    void refresh();

    OrdersPageContext m_page;
    std::unique_ptr<OrdersPageController> m_controller;
    TicketFilters m_filters;
    TicketList m_list;
    TicketDetail m_detail;
    CashDesk m_cash;
};

} // namespace workspace
