#pragma once

#include <QtGlobal>

#include <atomic>

namespace server::mail {
class SmtpRelay;
}

namespace server::net {

struct AccountLimits;
struct ServerLimits;
class AccessPolicy;
class AnswerCache;
class ChangeFanout;
class DatabaseWorkerPool;
class ListenerRegistry;
class SessionHolders;

// What every connection of the process shares; owned by DocumentServer, main thread.
struct ServerContext {
    DatabaseWorkerPool &pool;
    const AccessPolicy &policy;
    ListenerRegistry &listeners;
    ChangeFanout &fanout;
    const ServerLimits &limits;
    SessionHolders &sessions;
    // Password derivations (sign-in, account creation) run there, apart from the requests.
    DatabaseWorkerPool &passwordPool;
    // Password-reset requests run there, one at a time, apart from the requests.
    DatabaseWorkerPool &resetPool;
    // Address checks, the same way, on a thread and a queue of their own.
    DatabaseWorkerPool &verificationPool;
    AccountLimits &accountLimits;
    // Bytes handed to all connections and not yet written to the network.
    std::atomic<qint64> &unwritten;
    // The mail relay: password resets and address checks are sent (none: refused).
    const mail::SmtpRelay *relay = nullptr;
    // The encoded forms of large documents kept between reads (none: not kept).
    AnswerCache *answers = nullptr;
};

} // namespace server::net
