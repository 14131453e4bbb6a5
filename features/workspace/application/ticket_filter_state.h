#pragma once

#include "orders_filters_store.h"

#include "features/workspace/domain/tickets_filters.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace workspace {

// The tickets' filters, the amount texts as typed and their copy kept on the device. Every
// edit is announced, then saved in the background; putting stored or default filters back
// is announced apart, since the page then also goes back to its tickets.
class TicketFilterState : public QObject {
    Q_OBJECT

public:
    // The store is shared with saves still running when the page goes.
    TicketFilterState(std::shared_ptr<OrdersFiltersStore> store, ErrorReporter report, QObject *parent = nullptr);

    const TicketsFilterValues &filters() const { return m_filters; }
    QString minAmountText() const { return m_minAmountText; }
    QString maxAmountText() const { return m_maxAmountText; }
    // True once the stored filters have been put back, or the defaults after a failed read.
    bool filtersLoaded() const { return m_filtersLoaded; }

    // Text edits made while stored texts are being put back do nothing.
    void setFilter(TicketsFilter value);
    void setPeriodFilter(TicketsPeriodFilter value);
    void setServiceFilter(TicketsServiceFilter value);
    void setSearchText(const QString &text);
    // A text that is not a finite decimal keeps the bound as it was and saves nothing.
    void setMinAmountText(const QString &text);
    void setMaxAmountText(const QString &text);
    void resetFilters();

    QCoro::Task<void> loadStoredFilters();
    // The error view's way out: stored filters deleted, defaults back.
    QCoro::Task<void> resetFromErrorView();
    void persistFiltersInBackground();

signals:
    void changed();
    // The texts were replaced from here, not typed.
    void textsChanged();
    // Stored or default filters were put back.
    void restored();

private:
    void edited();
    void setAmountText(QString &fieldText, std::optional<double> &bound, const QString &text);
    void showTexts(const QString &minAmount, const QString &maxAmount);
    void restoreDefaults();

    std::shared_ptr<OrdersFiltersStore> m_store;
    ErrorReporter m_report;
    TicketsFilterValues m_filters;
    QString m_minAmountText;
    QString m_maxAmountText;
    // Set while the texts are put back: the fields' answers are not edits.
    bool m_restoring = false;
    bool m_filtersLoaded = false;
};

} // namespace workspace
