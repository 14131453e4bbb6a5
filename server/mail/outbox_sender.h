#pragma once

#include "mail_settings.h"
#include "smtp_relay.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace docdb {
class PgConnection;
class PgNotificationListener;
} // namespace docdb

namespace server::mail {

// Sends the account mails the outbox table holds, on a thread and a database connection of
// its own. A mail is marked sent in the transaction that held its row while the relay took
// it: a server that dies between the relay's answer and that mark leaves the row to be sent
// again (at most once more), never lost. Several servers on one database share the work.
// A mail the relay could not take is tried again after firstRetry, then twice as long each
// time up to an hour; one refused for good, or older than giveUpAfter, is given up and logged.
class OutboxSender {
public:
    OutboxSender(QByteArray databaseUrl, QString authSchema, MailSettings settings);
    // Ends a send under way (the mail is tried again later) and waits for the thread.
    ~OutboxSender();
    OutboxSender(const OutboxSender &) = delete;
    OutboxSender &operator=(const OutboxSender &) = delete;

    // Any thread: looks at the outbox now.
    void wake();

    static constexpr std::chrono::hours maxRetryDelay{1};

private:
    void run();
    // Sends the next mail due, if any; false when none was. The link's token is committed on
    // tokens before the mail leaves: a link opened the moment it arrives must already work.
    bool sendNext(docdb::PgConnection &connection, docdb::PgConnection &tokens);
    std::chrono::milliseconds untilNextDue(docdb::PgConnection &connection);
    void pruneSpentLinks(docdb::PgConnection &connection);
    QByteArray sql(const char *text) const;
    void sleep(std::chrono::milliseconds duration);

    QByteArray m_databaseUrl;
    QString m_authSchema;
    MailSettings m_settings;
    SmtpRelay m_relay;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wakeRequested = true;
    std::unique_ptr<docdb::PgNotificationListener> m_bell;
    std::thread m_thread;
};

} // namespace server::mail
