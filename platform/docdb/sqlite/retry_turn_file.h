#pragma once

#include "platform/docdb/document_store.h"

#include <QString>

#include <memory>

namespace docdb {

// The retry turn of one database file, shared by every process and store
// that opens it: a lock file next to the database. A crashed holder's file
// is taken over (its process is gone); a stuck holder's after staleAfterMs.
class RetryTurnFile {
public:
    // How the waits for the turn tell and pass time: the system's steady clock, or in a
    // test one that moves only when a pause asks it to.
    class Waiting {
    public:
        virtual ~Waiting() = default;
        virtual qint64 nowMs() const = 0; // steady, from any start
        virtual QCoro::Task<void> pause(int ms) = 0;
    };

    explicit RetryTurnFile(const QString &databasePath, std::shared_ptr<Waiting> waiting = {});

    // Returns at once when the turn is free: one file existence check.
    QCoro::Task<void> waitWhileTaken() const;
    QCoro::Task<std::unique_ptr<RetryTurnHold>> take() const;

    // How long a transaction waits for the turn before going on without it.
    static constexpr int maxWaitMs = 3000;
    static constexpr int pollMs = 2;
    static constexpr int staleAfterMs = 10000;

private:
    QString m_lockPath;
    std::shared_ptr<Waiting> m_waiting;
};

} // namespace docdb
