#pragma once

#include "backend_factory.h"

#include "platform/docdb/document_store.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace docdb {
inline void PrintTo(const Value &value, std::ostream *os)
{
    *os << int(value.type()) << ':' << value.toText().toStdString();
}
} // namespace docdb

namespace conformance {

using docdb::Array;
using docdb::DocumentSnapshot;
using docdb::DocumentStore;
using docdb::Map;
using docdb::QuerySnapshot;
using docdb::Value;

// Every case runs once per registered backend, each on a fresh database.
class StoreConformance : public ::testing::TestWithParam<std::shared_ptr<BackendFactory>> {
protected:
    void SetUp() override
    {
        const QString reason = GetParam()->unavailableReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        database = GetParam()->createDatabase();
        store = database->openStore();
    }
    void TearDown() override
    {
        store.reset();
        database.reset();
    }

    template <typename T>
    static T run(QCoro::Task<T> task)
    {
        return testsupport::runTask(std::move(task));
    }
    DocumentSnapshot get(const QString &path, docdb::Source source = docdb::Source::Default)
    {
        return run(store->getDocument(path, source));
    }
    QStringList ids(const docdb::Query &query)
    {
        QStringList out;
        for (const auto &doc : run(store->getQuery(query)).docs)
            out << doc.id();
        return out;
    }
    // Asked by a device that holds nothing of its own: a document the store leaves out is not
    // made good from what the device wrote or read before.
    QStringList idsReadByANewDevice(const docdb::Query &query)
    {
        const auto reader = database->openStore();
        QStringList out;
        for (const auto &doc : run(reader->getQuery(query)).docs)
            out << doc.id();
        return out;
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<DocumentStore> store;
};

inline docdb::Query collectionQuery(const QString &collectionPath)
{
    docdb::Query query;
    query.collectionPath = collectionPath;
    return query;
}

// The code of the CloudError that `action` throws; "" when it throws none.
template <typename Action>
QString errorCode(Action &&action)
{
    try {
        action();
    } catch (const docdb::CloudError &error) {
        return error.code();
    }
    return {};
}

// Collects what a listener delivers.
template <typename Snapshot>
struct Recorder {
    QList<Snapshot> snapshots;
    QList<docdb::CloudError> errors;

    auto onNext()
    {
        return [this](const Snapshot &s) { snapshots.append(s); };
    }
    auto onError()
    {
        return [this](const docdb::CloudError &e) { errors.append(e); };
    }
    // Waits on the event loop until at least `count` snapshots arrived.
    bool waitFor(qsizetype count, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return snapshots.size() >= count; }, timeoutMs);
    }
};

} // namespace conformance
