/*
 * Serves one browser request on its own socket: bytes pile up until mail::readPageRequest finds
 * them complete or refused, then path and method choose between showing a link's page and acting
 * on the link. Account lookups run on m_pool and password changes on m_passwordPool, and their
 * callbacks choose the page to send. answer() writes that page and starts the close, and the
 * disconnection deletes the object. The deadline timer ends an exchange that does not get that
 * far.
 */
#include "page_exchange.h"

#include "database_worker_pool.h"

#include "server/accounts/mail_links.h"
#include "server/mail/account_mail.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"

#include <QTcpSocket>

namespace server::net {

namespace {

// Both are read from the posted form in handle(). A missing field gives an empty string, so two
// missing ones compare equal and are then judged by the strength rule.
const QString passwordField = QStringLiteral("motdepasse");
const QString confirmationField = QStringLiteral("confirmation");

} // namespace

PageExchange::PageExchange(QTcpSocket *socket, DatabaseWorkerPool &pool, DatabaseWorkerPool &passwordPool,
                           int passwordCapacity, QObject *parent)
    : QObject(parent), m_socket(socket), m_pool(pool), m_passwordPool(passwordPool), m_passwordCapacity(passwordCapacity)
{
    // Ties the socket's life to this object: deleting the exchange deletes the socket too.
    m_socket->setParent(this);
    connect(m_socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QIODevice::readyRead, this, &PageExchange::readRequest);
    m_deadline.setSingleShot(true);
    // abort() closes at once and drops unwritten bytes. deleteLater() is called as well because a
    // socket that is already disconnected emits no further signal; asking for deletion twice does
    // no harm.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_socket->abort();
        deleteLater();
    });
    // Not stopped by answer(), so the limit covers the database work and the sending of the page
    // as well as the reading.
    m_deadline.start(deadlineMs);
    // The head was only peeked by the door: it is here already.
    QMetaObject::invokeMethod(this, &PageExchange::readRequest, Qt::QueuedConnection);
}

void PageExchange::readRequest()
{
    // Bytes that come after a request was taken or refused are left alone, so one connection gets
    // one answer.
    if (m_answered)
        return;
    // The reader is given everything received so far each time, so a request split over several
    // packets is judged as a whole.
    m_received += m_socket->readAll();
    const mail::PageRequestReading reading = mail::readPageRequest(m_received);
    switch (reading.state) {
    case mail::PageRequestReading::State::Incomplete:
        return;
    case mail::PageRequestReading::State::Refused:
        answer(mail::pages::refused(reading.refusal));
        return;
    case mail::PageRequestReading::State::Complete:
        // Set before handle(), whose answer usually comes later from a worker: bytes arriving in
        // between must not start the same request again.
        m_answered = true;
        handle(reading.request);
        return;
    }
}

void PageExchange::handle(const mail::PageRequest &request)
{
    // Only a POST sets a password or verifies an address; anything else shows the link's page. A
    // mail program that fetches the link in advance therefore triggers neither step.
    const bool post = request.method == "POST";
    const QHash<QString, QString> &fields = post ? request.form : request.query;
    const QString token = fields.value(mail::tokenField);
    if (request.path == mail::resetPagePath) {
        if (post)
            setPassword(token, fields.value(passwordField), fields.value(confirmationField));
        else
            showLink(mail_links::passwordReset, token);
    } else if (request.path == mail::verifyPagePath) {
        if (post)
            verifyAddress(token);
        else
            showLink(mail_links::verifyEmail, token);
    } else {
        answer(mail::pages::notFound());
    }
}

void PageExchange::showLink(const QString &kind, const QString &token)
{
    // The worker receives only the hash. The token itself stays in the callback, which puts it
    // into the form so that the POST can send it back.
    const QByteArray hash = mail_links::tokenHash(token);
    m_pool.run<MailLink>(
        this, [kind, hash](DatabaseWorker &worker) { return worker.accounts.mailLink(kind, hash); },
        [this, kind, token](WorkOutcome<MailLink> outcome) {
            // The error is tested first: value is read only when there is none.
            if (outcome.error)
                answer(mail::pages::unavailable());
            else if (outcome.value->state != LinkState::Valid)
                answer(mail::pages::spentLink(kind, outcome.value->state));
            else if (kind == mail_links::passwordReset)
                answer(mail::pages::resetForm(outcome.value->email, token));
            else
                answer(mail::pages::verifyForm(outcome.value->email, token));
        });
}

void PageExchange::setPassword(const QString &token, const QString &password, const QString &confirmation)
{
    const QByteArray hash = mail_links::tokenHash(token);
    // Looked at first: only a live link costs a derivation, and the form shows again with its address.
    m_pool.run<MailLink>(
        this, [hash](DatabaseWorker &worker) { return worker.accounts.mailLink(mail_links::passwordReset, hash); },
        [this, hash, token, password, confirmation](WorkOutcome<MailLink> outcome) {
            if (outcome.error) {
                answer(mail::pages::unavailable());
                return;
            }
            const MailLink link = *outcome.value;
            if (link.state != LinkState::Valid) {
                answer(mail::pages::spentLink(mail_links::passwordReset, link.state));
                return;
            }
            // From here each refusal shows the form again with the same token, so the person can
            // correct the entry without a new mail.
            if (password != confirmation) {
                answer(mail::pages::resetForm(link.email, token, QStringLiteral("Les deux mots de passe ne sont pas identiques.")));
                return;
            }
            if (!auth::isStrongEnoughPassword(password)) {
                answer(mail::pages::resetForm(link.email, token, auth::authError(auth::codes::weakPassword).message()));
                return;
            }
            // With a capacity of 34, a load of 33 lets this one in and a load of 34 gets the
            // unavailable page.
            if (m_passwordPool.load() >= m_passwordCapacity) {
                answer(mail::pages::unavailable());
                return;
            }
            // The link's state is judged a second time here: it may have changed between the first
            // look and the moment this work runs.
            m_passwordPool.run<LinkState>(
                this, [hash, password](DatabaseWorker &worker) { return worker.accounts.resetPasswordByLink(hash, password); },
                [this, email = link.email, token](WorkOutcome<LinkState> done) {
                    // The worker can refuse the password too. That is the person's to correct, so
                    // it leads back to the form and not to the unavailable page.
                    if (done.error && done.error->code() == auth::codes::weakPassword)
                        answer(mail::pages::resetForm(email, token, done.error->message()));
                    else if (done.error)
                        answer(mail::pages::unavailable());
                    else if (*done.value != LinkState::Valid)
                        answer(mail::pages::spentLink(mail_links::passwordReset, *done.value));
                    else
                        answer(mail::pages::resetDone());
                });
        });
}

void PageExchange::verifyAddress(const QString &token)
{
    const QByteArray hash = mail_links::tokenHash(token);
    // No first look here, unlike setPassword(): one call tries the verification and its resulting
    // state picks the page.
    m_pool.run<LinkState>(
        this, [hash](DatabaseWorker &worker) { return worker.accounts.verifyEmailByLink(hash); },
        [this](WorkOutcome<LinkState> outcome) {
            if (outcome.error)
                answer(mail::pages::unavailable());
            else if (*outcome.value != LinkState::Valid)
                answer(mail::pages::spentLink(mail_links::verifyEmail, *outcome.value));
            else
                answer(mail::pages::verifyDone());
        });
}

void PageExchange::answer(const QByteArray &response)
{
    // Refused requests reach this point without the flag set by readRequest().
    m_answered = true;
    m_socket->write(response);
    // Closes once written; the disconnection deletes this.
    m_socket->disconnectFromHost();
}

} // namespace server::net
