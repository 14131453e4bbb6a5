// Compiled only into a build configured with ORVANEL_RUSH_DELIBERATE_FAULT: never in the
// program, never in a normal build of the rush.
#include "deliberate_fault.h"

#include "features/printing/application/printer_job_queue_service.h"
#include "tests/support/forwarding_document_store.h"

#include <QHash>

namespace rush {

namespace {

#if defined(ORVANEL_RUSH_DROP_WRITES)
// The two faults have their own switches, so a build can carry either one or both.
constexpr bool kDropWrites = true;
#else
constexpr bool kDropWrites = false;
#endif
#if defined(ORVANEL_RUSH_NO_PRINT_MARKER)
constexpr bool kNoPrintMarker = true;
#else
constexpr bool kNoPrintMarker = false;
#endif

// Answers success for one write in a hundred without writing it: a store that loses
// acknowledged data.
class WriteDroppingStore final : public testsupport::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;
    using DocumentStore::commit;

    // A batch counts as one write however many documents it holds, so a dropped batch is lost
    // whole and not in part.
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override
    {
        if (dropThisOne())
            return answerSuccess();
        return m_inner->commit(writes);
    }

protected:
    // Shares its counter with commit, so the one in a hundred is taken over both kinds of call
    // together. A dropped call answers true, as if the versions in reads had still matched,
    // without comparing them.
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        if (dropThisOne())
            return answerCommitted();
        return ForwardingDocumentStore::commitIfUnchanged(reads, writes);
    }

private:
    // Counts before it tests: calls 1 to 99 pass, the 100th is dropped, then the 200th, and so on.
    // The count belongs to the object, so a restarted device begins again at zero.
    bool dropThisOne() { return ++m_writes % 100 == 0; }
    static QCoro::Task<void> answerSuccess() { co_return; }
    static QCoro::Task<bool> answerCommitted() { co_return true; }

    quint64 m_writes = 0;
};

// A box that forgets the print queue's marker of a ticket the printer took: after a lost
// confirmation or a kill the ticket is sent again.
class MarkerForgettingBox final : public kvstore::Box {
public:
    explicit MarkerForgettingBox(std::shared_ptr<kvstore::Box> inner) : m_inner(std::move(inner))
    {
        // Users of the queue's box connect to this wrapper and not to the inner box, so the inner
        // signal is passed on; without it they would hear of no change.
        connect(m_inner.get(), &kvstore::Box::changed, this, &kvstore::Box::changed);
    }

    QString name() const override { return m_inner->name(); }
    bool containsKey(const QString &key) const override { return m_inner->containsKey(key); }
    QVariant get(const QString &key, const QVariant &defaultValue) const override
    {
        return m_inner->get(key, defaultValue);
    }
    QStringList keys() const override { return m_inner->keys(); }
    QVariantMap toMap() const override { return m_inner->toMap(); }

    // Goes through write so that a marker put on its own is filtered too; handing it to the inner
    // put would let it be stored.
    QCoro::Task<void> put(QString key, QVariant value) override
    {
        return write({{key, value}}, {}, kvstore::Persistence::durable);
    }
    QCoro::Task<void> putAll(QVariantMap entries) override
    {
        return write(std::move(entries), {}, kvstore::Persistence::durable);
    }
    QCoro::Task<void> remove(QString key) override { return m_inner->remove(std::move(key)); }
    QCoro::Task<void> write(QVariantMap puts, QStringList removals, kvstore::Persistence persistence) override
    {
        // Only the puts under the marker prefix are taken out; the other entries of the call and
        // its removals still go through together. A call that held nothing but a marker becomes a
        // write with no puts, and the caller is not told.
        puts.removeIf([](const auto &entry) {
            return entry.key().startsWith(printing::PrinterJobQueueService::sentUnconfirmedPrefix);
        });
        return m_inner->write(std::move(puts), std::move(removals), persistence);
    }
    QCoro::Task<void> clear() override { return m_inner->clear(); }

private:
    std::shared_ptr<kvstore::Box> m_inner;
};

class MarkerForgettingStore final : public kvstore::KeyValueStore {
public:
    explicit MarkerForgettingStore(std::shared_ptr<kvstore::KeyValueStore> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::shared_ptr<kvstore::Box>> openBox(QString name) override
    {
        // The same name yields the same box, as the store's contract says.
        auto opening = m_inner->openBox(name);
        std::shared_ptr<kvstore::Box> inner = co_await opening;
        // Looked up only after the wait: another openBox could add to the hash meanwhile and leave
        // an earlier reference dangling. Nothing suspends from here to the return, so two
        // overlapping openings of one name share the first wrapper.
        std::shared_ptr<kvstore::Box> &wrapped = m_boxes[name];
        if (!wrapped)
            wrapped = std::make_shared<MarkerForgettingBox>(inner);
        co_return wrapped;
    }
    QCoro::Task<void> deleteBox(QString name) override
    {
        // Forgets the wrapper along with its box, so the next openBox of this name wraps what the
        // inner store then returns.
        m_boxes.remove(name);
        return m_inner->deleteBox(std::move(name));
    }

private:
    std::shared_ptr<kvstore::KeyValueStore> m_inner;
    QHash<QString, std::shared_ptr<kvstore::Box>> m_boxes;
};

} // namespace

std::shared_ptr<docdb::DocumentStore> withDeliberateStoreFault(std::shared_ptr<docdb::DocumentStore> documents)
{
    if constexpr (kDropWrites)
        return std::make_shared<WriteDroppingStore>(std::move(documents));
    return documents;
}

std::shared_ptr<kvstore::KeyValueStore> withDeliberateBoxFault(std::shared_ptr<kvstore::KeyValueStore> boxes)
{
    if constexpr (kNoPrintMarker)
        return std::make_shared<MarkerForgettingStore>(std::move(boxes));
    return boxes;
}

QString deliberateFaultName()
{
    return kDropWrites ? QStringLiteral("drop-writes") : QStringLiteral("no-print-marker");
}

} // namespace rush
