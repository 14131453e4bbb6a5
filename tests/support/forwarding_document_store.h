/*
 * Puts an object in front of a document store and hands each call on to it, so that a derived test
 * double overrides just the step it disturbs. Public calls go straight to the wrapped store. The
 * transaction steps are protected in the base class, so they go through detail::TransactionSteps,
 * which calls them on the wrapped object by member pointer. A step called on the decorator
 * therefore still ends in the wrapped store's own override.
 */
#pragma once

#include "platform/docdb/document_store.h"
#include "platform/docdb/server_reach.h"

#include <memory>

namespace testsupport {

namespace detail {
// Reaches the protected transaction steps of another store object: naming them through a
// type that does not override them gives member pointers of the base.
struct TransactionSteps : docdb::DocumentStore {
    static QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> read(docdb::DocumentStore &store,
                                                                        const QString &path)
    {
        // The call through the pointer is still virtual: it runs the override of the store's real
        // type, even though the reference names the base.
        return (store.*&TransactionSteps::readForTransaction)(path);
    }
    static QCoro::Task<bool> commit(docdb::DocumentStore &store, const QList<docdb::ReadVersion> &reads,
                                    const QList<docdb::Write> &writes)
    {
        return (store.*&TransactionSteps::commitIfUnchanged)(reads, writes);
    }
    static QCoro::Task<void> waitForTurn(docdb::DocumentStore &store)
    {
        return (store.*&TransactionSteps::waitWhileRetryTurnTaken)();
    }
    static QCoro::Task<std::unique_ptr<docdb::RetryTurnHold>> takeTurn(docdb::DocumentStore &store)
    {
        return (store.*&TransactionSteps::takeRetryTurn)();
    }
};
} // namespace detail

// A real store behind a decorator: everything passes through unless a test double
// overrides the step it wants to disturb; its reach of a server too.
class ForwardingDocumentStore : public docdb::DocumentStore, public docdb::ServerReach {
public:
    explicit ForwardingDocumentStore(std::shared_ptr<docdb::DocumentStore> inner) : m_inner(std::move(inner)) {}

    docdb::DocumentStore &inner() { return *m_inner; }

    QString backendName() const override { return m_inner->backendName(); }
    docdb::ListenerRegistration listenServerReach(std::function<void(bool)> onChange) override
    {
        // Server reach is a separate interface that the wrapped store may not implement, hence the
        // cast at run time. onChange is moved only on the path that returns, so it is still usable
        // below.
        if (auto *reach = dynamic_cast<docdb::ServerReach *>(m_inner.get()))
            return reach->listenServerReach(std::move(onChange));
        // A store without this interface counts as reachable: the listener hears true once, before
        // this call returns, and gets an empty registration.
        onChange(true);
        return docdb::ListenerRegistration();
    }
    QCoro::Task<docdb::DocumentSnapshot> getDocument(const QString &path, docdb::Source source) override
    {
        return m_inner->getDocument(path, source);
    }
    QCoro::Task<docdb::QuerySnapshot> getQuery(const docdb::Query &query, docdb::Source source) override
    {
        return m_inner->getQuery(query, source);
    }
    QCoro::Task<docdb::AggregateAnswer> aggregateSums(const docdb::Query &query, const QList<docdb::AggregateSum> &sums) override
    {
        return m_inner->aggregateSums(query, sums);
    }
    // Overriding one commit hides the base's other overloads of that name; the using declaration
    // after it keeps them callable on this type.
    QCoro::Task<void> commit(const QList<docdb::Write> &writes) override { return m_inner->commit(writes); }
    using DocumentStore::commit;
    docdb::ListenerRegistration listenDocument(const QString &path, const docdb::ListenOptions &options,
                                               docdb::DocumentListener onNext, docdb::ErrorListener onError) override
    {
        return m_inner->listenDocument(path, options, std::move(onNext), std::move(onError));
    }
    docdb::ListenerRegistration listenQuery(const docdb::Query &query, const docdb::ListenOptions &options,
                                            docdb::QueryListener onNext, docdb::ErrorListener onError) override
    {
        return m_inner->listenQuery(query, options, std::move(onNext), std::move(onError));
    }

protected:
    QCoro::Task<std::pair<docdb::DocumentSnapshot, qint64>> readForTransaction(const QString &path) override
    {
        // Calling the step on m_inner directly would not compile: a derived class may use a
        // protected member only through an object of its own type.
        return detail::TransactionSteps::read(*m_inner, path);
    }
    QCoro::Task<bool> commitIfUnchanged(const QList<docdb::ReadVersion> &reads,
                                        const QList<docdb::Write> &writes) override
    {
        return detail::TransactionSteps::commit(*m_inner, reads, writes);
    }
    QCoro::Task<void> waitWhileRetryTurnTaken() override { return detail::TransactionSteps::waitForTurn(*m_inner); }
    QCoro::Task<std::unique_ptr<docdb::RetryTurnHold>> takeRetryTurn() override
    {
        return detail::TransactionSteps::takeTurn(*m_inner);
    }

    // Must not be null, since the calls above dereference it unchecked. Protected, so that a test
    // double's overrides can use it.
    std::shared_ptr<docdb::DocumentStore> m_inner;
};

} // namespace testsupport
