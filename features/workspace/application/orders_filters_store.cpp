/*
 * Loads and saves six filter texts through one key-value box. Both load() and save() go through
 * ensureBox(), which opens the box on first use, replaces one that fails to open, and remembers
 * the result. deleteBox() drops that memory, so the next load or save opens the box anew.
 */
#include "orders_filters_store.h"

#include "platform/kvstore/store_error.h"

#include <QDebug>

namespace workspace {

namespace {

const QString kFilter = QStringLiteral("filter");
const QString kPeriodFilter = QStringLiteral("periodFilter");
const QString kServiceFilter = QStringLiteral("serviceFilter");
const QString kQuery = QStringLiteral("query");
const QString kMinAmount = QStringLiteral("minAmount");
const QString kMaxAmount = QStringLiteral("maxAmount");

QString textOf(const kvstore::Box &box, const QString &key)
{
    const QVariant value = box.get(key);
    // A stored null is a valid QVariant holding nullptr_t, so isValid() alone would let it
    // through.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return {};
    return value.toString();
}

} // namespace

void reportToDebugOutput(const QString &context, const QString &error)
{
    // noquote() keeps the quotation marks off that QDebug puts around a QString.
    qWarning().noquote() << "Error" << context << ":" << error;
}

OrdersFiltersStore::OrdersFiltersStore(std::shared_ptr<kvstore::KeyValueStore> boxes, ErrorReporter report)
    : m_boxes(std::move(boxes)), m_report(std::move(report))
{
}

QCoro::Task<std::shared_ptr<kvstore::Box>> OrdersFiltersStore::ensureBox()
{
    if (m_box)
        co_return m_box;
    std::shared_ptr<kvstore::Box> opened;
    try {
        // Only a StoreError leads to the delete and second attempt; another exception goes
        // straight to the caller.
        opened = co_await m_boxes->openBox(boxName);
    } catch (const kvstore::StoreError &error) {
        m_report(QStringLiteral("while opening filters box"), error.message());
    }
    // The recovery sits outside the handler because C++ does not allow co_await inside a catch
    // block. A null box takes the same path.
    if (!opened) {
        try {
            co_await m_boxes->deleteBox(boxName);
        } catch (const std::exception &) {
            // Opening again tells whether the box is usable.
        }
        // If this throws, m_box is still null and the next call starts over.
        opened = co_await m_boxes->openBox(boxName);
    }
    // Two loads or saves may have opened it meanwhile; the store gives both the same box.
    m_box = opened;
    co_return m_box;
}

QCoro::Task<StoredFilters> OrdersFiltersStore::load()
{
    const std::shared_ptr<kvstore::Box> box = co_await ensureBox();
    StoredFilters stored{textOf(*box, kFilter), textOf(*box, kPeriodFilter), textOf(*box, kServiceFilter),
                         textOf(*box, kQuery),  textOf(*box, kMinAmount),    textOf(*box, kMaxAmount)};
    co_return stored;
}

QCoro::Task<void> OrdersFiltersStore::save(StoredFilters filters)
{
    // The local pointer keeps the box alive across the write, even if deleteBox() resets m_box
    // meanwhile. The filters come by value for the same reason: a reference could dangle once the
    // coroutine suspends.
    const std::shared_ptr<kvstore::Box> box = co_await ensureBox();
    QVariantMap entries;
    entries.insert(kFilter, filters.filter);
    entries.insert(kPeriodFilter, filters.periodFilter);
    entries.insert(kServiceFilter, filters.serviceFilter);
    entries.insert(kQuery, filters.query);
    entries.insert(kMinAmount, filters.minAmount);
    entries.insert(kMaxAmount, filters.maxAmount);
    co_await box->putAll(std::move(entries));
}

QCoro::Task<void> OrdersFiltersStore::deleteBox()
{
    // Forgotten before the wait, so that a load or save starting during the deletion asks the
    // store for a box instead of reusing this one.
    m_box.reset();
    try {
        co_await m_boxes->deleteBox(boxName);
    } catch (const std::exception &) {
        // The reset goes on; a box left behind is replaced by the next save.
    }
}

} // namespace workspace
