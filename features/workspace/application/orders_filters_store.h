#pragma once

#include "platform/kvstore/box.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace workspace {

// The six texts of the filters box, as stored.
struct StoredFilters {
    QString filter;
    QString periodFilter;
    QString serviceFilter;
    QString query;
    QString minAmount;
    QString maxAmount;
};

// Reports a failure with what was being done ("while opening filters box").
using ErrorReporter = std::function<void(const QString &context, const QString &error)>;
void reportToDebugOutput(const QString &context, const QString &error);

// The device's last filters of the orders page, in the box "orders_page_filters_v1".
// The box is opened at the first load or save and kept for the life of the page.
class OrdersFiltersStore {
public:
    static inline const QString boxName = QStringLiteral("orders_page_filters_v1");

    OrdersFiltersStore(std::shared_ptr<kvstore::KeyValueStore> boxes, ErrorReporter report);

    // A box that cannot be opened is reported, deleted and opened once more; a second
    // failure reaches the caller.
    QCoro::Task<std::shared_ptr<kvstore::Box>> ensureBox();
    // Missing texts read as "".
    QCoro::Task<StoredFilters> load();
    // The six entries in one durable write.
    QCoro::Task<void> save(StoredFilters filters);
    // Forgets the box and removes it from disk; failures are ignored. The next save starts a new box.
    QCoro::Task<void> deleteBox();

private:
    std::shared_ptr<kvstore::KeyValueStore> m_boxes;
    ErrorReporter m_report;
    std::shared_ptr<kvstore::Box> m_box;
};

} // namespace workspace
