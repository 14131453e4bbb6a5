#pragma once

#include "tickets_list_model.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "features/workspace/application/orders_page_controller.h"
#include "features/workspace/application/ticket_actions.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace workspace {

// The orders page for QML: the controller's state as texts and lists, its edits and the
// actions on a ticket. Messages go to the application's snack bar.
class OrdersPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal bodyWidth READ bodyWidth WRITE setBodyWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool sidePanel READ sidePanel NOTIFY layoutChanged)

    // True once the stored filters have been put back.
    Q_PROPERTY(bool ready READ ready NOTIFY contentChanged)
    Q_PROPERTY(bool buildFailed READ buildFailed NOTIFY contentChanged)
    Q_PROPERTY(int workspace READ workspace NOTIFY contentChanged)
    Q_PROPERTY(QString ticketsButtonLabel READ ticketsButtonLabel NOTIFY contentChanged)
    Q_PROPERTY(QString toCollectLabel READ toCollectLabel NOTIFY contentChanged)
    Q_PROPERTY(QVariantList summaryMetrics READ summaryMetrics NOTIFY contentChanged)
    Q_PROPERTY(QVariantList quickStats READ quickStats NOTIFY contentChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY contentChanged)
    // The count, or a mark while only the first rows are in; the same for every figure.
    Q_PROPERTY(QString filteredCountText READ filteredCountText NOTIFY contentChanged)
    Q_PROPERTY(bool listComplete READ listComplete NOTIFY contentChanged)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY contentChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY contentChanged)
    // The filters the figures follow, said on the cash workspace: "Vue : Tous - 30 jours - Tous services".
    Q_PROPERTY(QString viewFiltersText READ viewFiltersText NOTIFY contentChanged)
    Q_PROPERTY(QString filtersButtonLabel READ filtersButtonLabel NOTIFY contentChanged)
    Q_PROPERTY(QVariantList typeChips READ typeChips NOTIFY contentChanged)
    Q_PROPERTY(QVariantList periodChips READ periodChips NOTIFY contentChanged)
    Q_PROPERTY(QVariantList serviceChips READ serviceChips NOTIFY contentChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY filterTextsChanged)
    Q_PROPERTY(QString minAmountText READ minAmountText NOTIFY filterTextsChanged)
    Q_PROPERTY(QString maxAmountText READ maxAmountText NOTIFY filterTextsChanged)
    Q_PROPERTY(workspace::TicketsListModel *tickets READ tickets CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY contentChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY contentChanged)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY contentChanged)
    Q_PROPERTY(int previewMode READ previewMode NOTIFY contentChanged)
    Q_PROPERTY(QVariantList cashHeaderChips READ cashHeaderChips NOTIFY contentChanged)
    Q_PROPERTY(QVariantList unpaidRows READ unpaidRows NOTIFY contentChanged)
    Q_PROPERTY(QVariantList paidRows READ paidRows NOTIFY contentChanged)
    Q_PROPERTY(QString unpaidSubtitle READ unpaidSubtitle NOTIFY contentChanged)
    Q_PROPERTY(QString paidSubtitle READ paidSubtitle NOTIFY contentChanged)
    Q_PROPERTY(QStringList cashTotals READ cashTotals NOTIFY contentChanged)
    Q_PROPERTY(bool cashDrawerEnabled READ cashDrawerEnabled NOTIFY contentChanged)

public:
    explicit OrdersPageModel(QObject *parent = nullptr);
    ~OrdersPageModel() override;

    qreal windowWidth() const { return m_windowWidth; }
    qreal windowHeight() const { return m_windowHeight; }
    qreal bodyWidth() const { return m_bodyWidth; }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);
    void setBodyWidth(qreal width);
    bool compact() const;
    bool sidePanel() const;

    bool ready() const { return m_controller && m_controller->filtersLoaded(); }
    bool buildFailed() const;
    int workspace() const;
    QString ticketsButtonLabel() const;
    QString toCollectLabel() const;
    QVariantList summaryMetrics() const;
    QVariantList quickStats() const;
    int filteredCount() const;
    QString filteredCountText() const;
    bool listComplete() const { return m_controller && m_controller->listComplete(); }
    bool exportEnabled() const { return listComplete() && filteredCount() > 0; }
    bool filtersActive() const;
    QString viewFiltersText() const;
    QString filtersButtonLabel() const;
    QVariantList typeChips() const;
    QVariantList periodChips() const;
    QVariantList serviceChips() const;
    QString searchText() const;
    QString minAmountText() const;
    QString maxAmountText() const;
    TicketsListModel *tickets() { return &m_tickets; }
    QString emptyText() const;
    QString selectedId() const;
    QVariantMap detail() const;
    int previewMode() const;
    QVariantList cashHeaderChips() const;
    QVariantList unpaidRows() const;
    QVariantList paidRows() const;
    QString unpaidSubtitle() const;
    QString paidSubtitle() const;
    QStringList cashTotals() const;
    bool cashDrawerEnabled() const;

    // 0: cash workspace, 1: tickets workspace.
    Q_INVOKABLE void setWorkspace(int workspace);
    Q_INVOKABLE void setFilter(int index);
    Q_INVOKABLE void setPeriodFilter(int index);
    Q_INVOKABLE void setServiceFilter(int index);
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void setMinAmountText(const QString &text);
    Q_INVOKABLE void setMaxAmountText(const QString &text);
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void resetFromErrorView();
    Q_INVOKABLE void exportFiltered();
    Q_INVOKABLE void openCashDrawer();
    // A tap on a card: selected, and its sheet when no side panel shows it.
    Q_INVOKABLE void select(const QString &sessionId);
    Q_INVOKABLE void openTicketFromCash(const QString &sessionId);
    // 0 bar, 1 cuisine, 2 caisse.
    Q_INVOKABLE void setPreviewMode(int mode);
    // The detail of a session as it is now, for a sheet that keeps it while open.
    Q_INVOKABLE QVariantMap detailFor(const QString &sessionId, int previewMode) const;

    // The panel's buttons by their action name ("printNote", "reopen" ...).
    Q_INVOKABLE void runAction(const QString &action, const QString &sessionId);
    Q_INVOKABLE void printCashTicket(const QString &sessionId);
    Q_INVOKABLE void markPaid(const QString &sessionId, const QString &methodKey);
    Q_INVOKABLE void applyDiscountChip(const QString &sessionId, double percent);
    // "" when the text was taken, else the message that refuses it.
    Q_INVOKABLE QString applyDiscountPercentText(const QString &sessionId, const QString &text);
    Q_INVOKABLE QString applyDiscountAmountText(const QString &sessionId, const QString &text);
    Q_INVOKABLE void showMessage(const QString &message);

    OrdersPageController *controller() const { return m_controller.get(); }

signals:
    void layoutChanged();
    void contentChanged();
    void filterTextsChanged();
    void detailSheetRequested(const QString &sessionId);
    // The order page of a session, opened by whoever hosts the page.

protected:
    void scopeAttached() override;

private:
    QString euroFigure(double amount) const;
    std::optional<orders::RoomTableState> recentSession(const QString &sessionId) const;
    QVariantMap detailOf(const orders::RoomTableState &ticket, printing::RoomTicketPreviewMode mode) const;
    const TicketActions &actions();
    void refresh();

    qreal m_windowWidth = 1280;
    qreal m_windowHeight = 720;
    qreal m_bodyWidth = 0;
    std::unique_ptr<OrdersPageController> m_controller;
    std::optional<TicketActions> m_actions;
    TicketsListModel m_tickets;
    QVariantMap m_detail;
};

} // namespace workspace
