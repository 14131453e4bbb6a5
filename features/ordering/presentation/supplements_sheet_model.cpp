/*
 * Holds the counts behind the supplements sheet of one order line. The constructor gives each
 * offered supplement a count and adds those already on the line; increment and decrement then
 * change them by option index. Each change, like a new search text, emits changed, which rebuilds
 * the visible rows. When the sheet is done, result turns the counts back into a flat list.
 */
#include "supplements_sheet_model.h"

#include "line_supplements.h"

#include "core/format/french_format.h"

namespace ordering {

SupplementsSheetModel::SupplementsSheetModel(QString lineName, QList<orders::RoomSelectedSupplement> options,
                                             const QList<orders::RoomSelectedSupplement> &current, QObject *parent)
    : QObject(parent), m_lineName(std::move(lineName)), m_options(std::move(options))
{
    for (const auto &option : m_options) {
        const QString key = supplementKey(option);
        // There is one entry per distinct key, starting at 0, so options the line does not have
        // yet can still be incremented.
        if (std::none_of(m_counts.begin(), m_counts.end(), [&](const auto &c) { return c.first == key; }))
            m_counts.append({key, 0});
    }
    for (const auto &supplement : current) {
        const QString key = supplementKey(supplement);
        auto found = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto &c) { return c.first == key; });
        // The current list repeats a supplement once per unit: the same one twice gives a count of
        // 2. One that is not offered gets its own entry, starting at 1.
        if (found == m_counts.end())
            m_counts.append({key, 1});
        else
            ++found->second;
    }
    // The rows follow every count and search change.
    connect(this, &SupplementsSheetModel::changed, this, [this] { m_rows.setRows(shownRows()); });
    // Nothing has emitted changed yet, so the first rows are set by hand.
    m_rows.setRows(shownRows());
}

int SupplementsSheetModel::countOf(int index) const
{
    // The index is a position in the offered options, not in the filtered rows, and it must be in
    // range.
    const QString key = supplementKey(m_options.at(index));
    for (const auto &[k, count] : m_counts)
        if (k == key)
            return count;
    return 0;
}

QString SupplementsSheetModel::countText() const
{
    int total = 0;
    for (const auto &entry : m_counts)
        total += entry.second;
    // The total includes supplements that are not offered, and the plural starts at 2: "0
    // supplément", "1 supplément", "2 suppléments".
    return QStringLiteral("%1 supplément").arg(total) + (total >= 2 ? QStringLiteral("s") : QString());
}

QString SupplementsSheetModel::amountText() const
{
    double amount = 0;
    // Only offered options have a known price here, so the others add nothing. Two at 1.50 and one
    // at 0.50 make 3.50.
    for (int i = 0; i < m_options.size(); ++i)
        amount += countOf(i) * m_options[i].unitPrice;
    return QStringLiteral("+") + core::formatFixed(amount, 2) + QStringLiteral(" €");
}

void SupplementsSheetModel::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit changed();
}

QVariantList SupplementsSheetModel::shownRows() const
{
    QVariantList rows;
    const QString query = m_search.trimmed().toLower();
    for (int i = 0; i < m_options.size(); ++i) {
        const auto &option = m_options[i];
        const QString haystack =
            (option.displayNameWithPrefix() + QLatin1Char(' ') + option.categoryPrefix.value_or(QString())).toLower();
        // The search ignores case and outer spaces and looks in the name and the category prefix
        // together; an empty search keeps every option.
        if (!query.isEmpty() && !haystack.contains(query))
            continue;
        const int count = countOf(i);
        QString price = core::formatFixed(option.unitPrice, 2) + QStringLiteral(" € / unité");
        // The line total appears from the first unit: at 1.50 each, a count of 2 adds 3.00 after
        // the unit price.
        if (count >= 1)
            price += QStringLiteral(" • ") + core::formatFixed(option.unitPrice * count, 2) + QStringLiteral(" €");
        // Rows carry the option's own position, so increment and decrement reach the right option
        // even when the search hides those before it.
        rows.append(QVariantMap{{QStringLiteral("id"), QString::number(i)},
                                {QStringLiteral("index"), i},
                                {QStringLiteral("name"), option.displayNameWithPrefix()},
                                {QStringLiteral("priceText"), price},
                                {QStringLiteral("count"), count}});
    }
    return rows;
}

void SupplementsSheetModel::increment(int index)
{
    const QString key = supplementKey(m_options.at(index));
    for (auto &entry : m_counts)
        if (entry.first == key)
            ++entry.second;
    emit changed();
}

void SupplementsSheetModel::decrement(int index)
{
    const QString key = supplementKey(m_options.at(index));
    // A count stops at 0, though changed is emitted even then.
    for (auto &entry : m_counts)
        if (entry.first == key && entry.second > 0)
            --entry.second;
    emit changed();
}

QList<orders::RoomSelectedSupplement> SupplementsSheetModel::result() const
{
    QList<orders::RoomSelectedSupplement> list;
    for (int i = 0; i < m_options.size(); ++i)
        for (int n = countOf(i); n > 0; --n)
            list.append(m_options[i]);
    return list;
}

} // namespace ordering
