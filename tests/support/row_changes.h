#pragma once

#include "drain_events.h"
#include "tests/support/wait_limit.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

namespace testsupport {

// What a list model keyed by an "id" role told its views since it was watched: the rows
// it reported changed, with the roles named, and how often it added, removed, moved or
// reset rows. The tester fails the test on any inconsistent signal.
class RowChanges {
public:
    explicit RowChanges(QAbstractItemModel &model)
        : m_model(model),
          m_tester(std::make_unique<QAbstractItemModelTester>(&model,
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal)),
          m_changed(&model, &QAbstractItemModel::dataChanged), m_inserted(&model, &QAbstractItemModel::rowsInserted),
          m_removed(&model, &QAbstractItemModel::rowsRemoved), m_moved(&model, &QAbstractItemModel::rowsMoved),
          m_reset(&model, &QAbstractItemModel::modelReset)
    {
    }

    // Waits for the first report, then answers as takeChanges; nothing if none came.
    QStringList awaitChanges()
    {
        if (!QTest::qWaitFor([&] { return !m_changed.isEmpty(); }, testsupport::kWaitLimitMs))
            return {};
        return takeChanges();
    }
    // Lets pending events run and answers each row reported since the last call as
    // "id:role,role", in the order reported (a range of rows as "range").
    QStringList takeChanges()
    {
        drainEvents();
        const int idRole = m_model.roleNames().key(QByteArrayLiteral("id"));
        QStringList shown;
        for (const auto &signal : m_changed) {
            const QModelIndex first = signal.at(0).toModelIndex();
            if (signal.at(1).toModelIndex() != first) {
                shown.append(QStringLiteral("range"));
                continue;
            }
            QStringList roles;
            for (int role : signal.at(2).value<QList<int>>())
                roles.append(QString::fromUtf8(m_model.roleNames().value(role)));
            shown.append(first.data(idRole).toString() + QLatin1Char(':') + roles.join(QLatin1Char(',')));
        }
        m_changed.clear();
        return shown;
    }
    qsizetype reshapes() const { return m_inserted.size() + m_removed.size() + m_moved.size() + m_reset.size(); }

private:
    QAbstractItemModel &m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QSignalSpy m_changed;
    QSignalSpy m_inserted;
    QSignalSpy m_removed;
    QSignalSpy m_moved;
    QSignalSpy m_reset;
};

} // namespace testsupport
