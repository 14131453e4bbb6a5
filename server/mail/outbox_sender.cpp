/*
 * Works through the outbox table on one background thread. Each round drains the mails that are
 * due, prunes old link tokens when an hour has passed, then sleeps until the next mail is due or a
 * wake-up comes from a database notification or a caller. The outbox row stays locked in one
 * transaction while the relay is asked, and the link's token is committed through a second
 * connection. Stop and wake flags are the state shared with other threads; the mutex guards the
 * sleep so that neither signal is missed.
 */
#include "outbox_sender.h"

#include "account_mail.h"

#include "server/accounts/mail_links.h"

#include "platform/docdb/cloud_error.h"
#include "platform/docdb/postgres/pg_connection.h"
#include "platform/docdb/postgres/pg_notification_listener.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>

namespace server::mail {

namespace {

Q_LOGGING_CATEGORY(mailLog, "orvanel.server.mail")

// When nothing rings, the outbox is looked at this often anyway.
constexpr std::chrono::seconds idleLook{60};
// How long a round waits after a database error; a wake-up cuts it short like any other sleep.
constexpr std::chrono::seconds afterDatabaseFailure{5};
constexpr std::chrono::hours pruneEvery{1};

// Text for a Postgres interval parameter: 24 hours become "86400 seconds".
QByteArray seconds(std::chrono::seconds duration)
{
    return QByteArray::number(qint64(duration.count())) + " seconds";
}

// Doubles the first delay once per earlier attempt, then caps it. With 30 s first, attemptsBefore
// 0 gives 30, 1 gives 60, 6 gives 1920, and 7 reaches 3840 and is cut to 3600. The loop stops at
// the cap, so a large count cannot overflow the delay.
std::chrono::seconds retryDelay(std::chrono::seconds first, qint64 attemptsBefore)
{
    const auto cap = std::chrono::duration_cast<std::chrono::seconds>(OutboxSender::maxRetryDelay);
    std::chrono::seconds delay = first;
    for (qint64 i = 0; i < attemptsBefore && delay < cap; ++i)
        delay *= 2;
    return std::min(delay, cap);
}

} // namespace

// m_relay keeps a reference to the settings, so it must be given the member m_settings and not the
// parameter, which has been moved from. The member order in the class matters for the same reason:
// m_settings is built before m_relay and destroyed after it.
OutboxSender::OutboxSender(QByteArray databaseUrl, QString authSchema, MailSettings settings)
    : m_databaseUrl(std::move(databaseUrl)), m_authSchema(std::move(authSchema)), m_settings(std::move(settings)),
      m_relay(m_settings)
{
    // The schema name is pasted into the SQL text and the channel name, where no parameter can
    // stand in for it, so it is checked before either use.
    docdb::PgConnection::checkIdentifier(m_authSchema);
    m_bell = std::make_unique<docdb::PgNotificationListener>(m_databaseUrl, m_authSchema.toUtf8() + "_outbox",
                                                             [this](docdb::PgNotificationListener::Event event) {
                                                                 // Any event except the loss of the listening
                                                                 // connection leads to a look at the outbox. The
                                                                 // callback may run before the thread below exists:
                                                                 // wake() then just leaves its flag set for the first
                                                                 // round.
                                                                 if (event != docdb::PgNotificationListener::Event::Lost)
                                                                     wake();
                                                             });
    // Started last, once every member that run() uses has been built.
    m_thread = std::thread([this] { run(); });
}

OutboxSender::~OutboxSender()
{
    // The listener goes first, so that its callback cannot call wake() on a sender being torn
    // down.
    m_bell.reset();
    {
        // m_stop is atomic, yet it is set under the mutex: otherwise the thread could test it in
        // sleep(), miss the notification and wait out its full time. The relay's progress callback
        // reads the same flag, which keeps the join short during a send.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_woken.notify_all();
    m_thread.join();
}

// The flag outlives the notification. A wake that arrives while a mail is being sent, when nobody
// waits on the condition, still makes the next sleep() return at once.
void OutboxSender::wake()
{
    {
        const std::lock_guard lock(m_mutex);
        m_wakeRequested = true;
    }
    m_woken.notify_all();
}

// Replaces each "@." by the quoted schema: with schema app, "@.outbox" becomes "app".outbox with
// the quotes kept. Values do not go this way, they travel as $1, $2 and so on.
QByteArray OutboxSender::sql(const char *text) const
{
    return QByteArray(text).replace("@.", '"' + m_authSchema.toUtf8() + "\".");
}

void OutboxSender::sleep(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    m_woken.wait_for(lock, duration, [this] { return m_stop || m_wakeRequested; });
}

// The thread's body. A database error ends the round, not the thread: the next round asks both
// connections to connect again.
void OutboxSender::run()
{
    docdb::PgConnection connection(m_databaseUrl, QString());
    docdb::PgConnection tokens(m_databaseUrl, QString());
    // Set one full period back, so the first round that reaches the database prunes at once.
    auto lastPrune = std::chrono::steady_clock::now() - pruneEvery;
    while (!m_stop) {
        {
            const std::lock_guard lock(m_mutex);
            // Cleared before the outbox is read, not after. A request made during the round sets
            // it again and cuts the sleep short; clearing it later would drop that request.
            m_wakeRequested = false;
        }
        std::chrono::milliseconds wait = idleLook;
        try {
            connection.connect();
            tokens.connect();
            // True means a mail was dealt with, whether sent, given up or postponed, so the loop
            // asks for the next. A postponed mail does not come straight back, as its next attempt
            // lies in the future.
            while (!m_stop && sendNext(connection, tokens)) {
            }
            if (std::chrono::steady_clock::now() - lastPrune >= pruneEvery) {
                pruneSpentLinks(connection);
                // Moved on after the deletion has succeeded, so a failed prune is tried again in
                // the next round that gets this far.
                lastPrune = std::chrono::steady_clock::now();
            }
            wait = untilNextDue(connection);
        } catch (const docdb::CloudError &error) {
            qCWarning(mailLog).noquote() << "Mails : base injoignable, nouvel essai dans" << afterDatabaseFailure.count()
                                         << "s (detail technique :" << error.message() << ")";
            wait = afterDatabaseFailure;
        }
        if (!m_stop)
            sleep(wait);
    }
}

bool OutboxSender::sendNext(docdb::PgConnection &connection, docdb::PgConnection &tokens)
{
    // One transaction covers one mail, from the row lock to its new state. The queries use
    // clock_timestamp() because now() stands still at the transaction's start, and the relay may
    // take up to a minute.
    return connection.transaction([&] {
        // Held to the commit, past the relay's answer: another sender skips it meanwhile, and a
        // sender that dies releases it with its connection.
        const docdb::PgResult due = connection.exec(
            sql("SELECT id, kind, email, uid, requested_at < clock_timestamp() - $1::interval, attempts FROM @.outbox "
                "WHERE sent_at IS NULL AND given_up_at IS NULL AND next_attempt_at <= clock_timestamp() "
                "ORDER BY next_attempt_at, id LIMIT 1 FOR UPDATE SKIP LOCKED"),
            {seconds(std::chrono::duration_cast<std::chrono::seconds>(m_settings.giveUpAfter))});
        if (due.rows() == 0)
            return false;
        const QByteArray id = due.bytes(0, 0).toByteArray();
        const QString kind = due.text(0, 1);
        const QString email = due.text(0, 2);
        const QByteArray uid = due.bytes(0, 3).toByteArray();
        const bool tooOld = due.bytes(0, 4) == "t";
        qint64 attempts = due.int64(0, 5);
        // Returns true so that the caller moves on to the next mail. It captures attempts by
        // reference, so the count written is the one at the time of the call: a refusal adds its
        // own attempt first, while a mail that is too old keeps its count.
        const auto giveUp = [&](const QString &reason) {
            connection.exec(sql("UPDATE @.outbox SET given_up_at = clock_timestamp(), attempts = $2, last_error = $3 WHERE id = $1"),
                            {id, QByteArray::number(attempts), reason.toUtf8()});
            qCWarning(mailLog).noquote() << "Mail abandonne :" << kind << "pour" << email << "-" << reason;
            return true;
        };
        if (tooOld)
            return giveUp(QStringLiteral("le relais ne l'a pas pris en %1 h").arg(m_settings.giveUpAfter.count()));
        if (kind != mail_links::passwordReset && kind != mail_links::verifyEmail)
            return giveUp(QStringLiteral("type de mail inconnu"));

        // The table gets the token's hash and the mail gets the token itself, so the stored row
        // alone does not give the link.
        const QString token = mail_links::newToken();
        const QByteArray tokenHash = "\\x" + mail_links::tokenHash(token).toHex();
        // Committed at once, apart from the held row: a sender that dies after it leaves a link
        // nobody has, pruned with the spent ones.
        const qint64 stored = tokens
                                  .exec(sql("INSERT INTO @.mail_tokens (token_hash, kind, uid, expires_at) "
                                            "SELECT $1::bytea, $2, uid, clock_timestamp() + $3::interval FROM @.accounts WHERE uid = $4"),
                                        {tokenHash, kind.toUtf8(), seconds(mail_links::validity(kind)), uid})
                                  .affectedRows();
        // The INSERT selects from the accounts table, so a deleted account yields zero rows
        // instead of a token without an owner.
        if (stored == 0)
            return giveUp(QStringLiteral("le compte n'existe plus"));

        const AccountMail mail = accountMail(kind, email, mailLink(m_settings.publicUrl, kind, token));
        const RelayAnswer answer =
            m_relay.send(email, mimeMessage(mail, m_settings.mailFrom, QDateTime::currentDateTimeUtc()), m_stop);
        // On acceptance, the account's other pending mails of the same kind are closed as well.
        // SKIP LOCKED passes over those another sender holds, so two senders with mails for one
        // account do not wait for each other.
        if (answer.outcome == RelayAnswer::Outcome::Accepted) {
            connection.exec(sql("UPDATE @.outbox SET sent_at = clock_timestamp(), attempts = attempts + 1, last_error = NULL WHERE id = $1"),
                            {id});
            qCInfo(mailLog).noquote() << "Mail envoye :" << kind << "pour" << email;
            // Older servers queued every request while the relay was off: such a backlog of the
            // same mail for one account goes as this one, not as thousands more.
            const qint64 replaced =
                connection
                    .exec(sql("UPDATE @.outbox SET given_up_at = clock_timestamp(), last_error = 'remplace par un mail envoye' "
                              "WHERE id IN (SELECT id FROM @.outbox WHERE uid = $2 AND kind = $3 AND id <> $1 "
                              "AND sent_at IS NULL AND given_up_at IS NULL FOR UPDATE SKIP LOCKED)"),
                          {id, uid, kind.toUtf8()})
                    .affectedRows();
            if (replaced > 0)
                qCInfo(mailLog).noquote() << replaced << "demandes en double du meme mail abandonnees pour" << email;
            return true;
        }
        // Nobody has this link: it goes.
        tokens.exec(sql("DELETE FROM @.mail_tokens WHERE token_hash = $1::bytea"), {tokenHash});
        if (answer.outcome == RelayAnswer::Outcome::Permanent) {
            ++attempts;
            return giveUp(QStringLiteral("refuse par le relais : ") + answer.detail);
        }
        // attempts still excludes the try that just failed, so the first failure waits exactly
        // firstRetry. A send cut short by the stop flag also ends here and is postponed.
        const std::chrono::seconds delay = retryDelay(m_settings.firstRetry, attempts);
        connection.exec(sql("UPDATE @.outbox SET attempts = attempts + 1, next_attempt_at = clock_timestamp() + $2::interval, "
                            "last_error = $3 WHERE id = $1"),
                        {id, seconds(delay), answer.detail.toUtf8()});
        qCWarning(mailLog).noquote() << "Mail non envoye :" << kind << "pour" << email << "- nouvel essai dans" << delay.count()
                                     << "s :" << answer.detail;
        return true;
    });
}

// Milliseconds until the earliest pending mail, kept between 1 second and a minute. Due in 12.3 s
// gives 12300, half a second overdue gives 1000, and due in half an hour gives 60000.
std::chrono::milliseconds OutboxSender::untilNextDue(docdb::PgConnection &connection)
{
    const docdb::PgResult next = connection.exec(
        sql("SELECT ceil(extract(epoch FROM min(next_attempt_at) - clock_timestamp()) * 1000)::bigint FROM @.outbox "
            "WHERE sent_at IS NULL AND given_up_at IS NULL"));
    // min() over no rows still returns one row, holding NULL: nothing is pending.
    if (next.isNull(0, 0))
        return idleLook;
    // At least a second: a mail due now is one another sender holds while its relay answers.
    return std::clamp(std::chrono::milliseconds(next.int64(0, 0)), std::chrono::milliseconds(1000),
                      std::chrono::duration_cast<std::chrono::milliseconds>(idleLook));
}

// Goes by the expiry date alone, so a used token also stays until seven days past its expiry.
void OutboxSender::pruneSpentLinks(docdb::PgConnection &connection)
{
    connection.exec(sql("DELETE FROM @.mail_tokens WHERE expires_at < clock_timestamp() - interval '7 days'"));
}

} // namespace server::mail
