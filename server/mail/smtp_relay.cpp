/*
 * Hands one mail to the relay through libcurl, or tries the connection without a mail. Both paths
 * create a fresh handle, share the setup of address, TLS and credentials, run a blocking transfer,
 * and turn the result into accepted, temporary or permanent. That verdict decides whether the
 * outbox sender marks a mail sent, postpones it or gives it up. The settings are held by reference
 * and must outlive the relay object.
 */
#include "smtp_relay.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace server::mail {

namespace {

// The read position of one transfer. The message is referenced, not copied, so it has to stay
// alive until curl_easy_perform returns.
struct Upload {
    const QByteArray &message;
    qsizetype sent = 0;
};

// libcurl calls this repeatedly for the next piece. With 100000 bytes to send and room for 65536,
// it returns 65536, then 34464, then 0, which means the end of the data.
size_t readMessage(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    const size_t left = size_t(upload->message.size() - upload->sent);
    const size_t length = std::min(left, size * count);
    std::memcpy(buffer, upload->message.constData() + upload->sent, length);
    upload->sent += qsizetype(length);
    return length;
}

// A non-zero return makes libcurl abort the transfer, and answerOf() then reports an ordinary
// failure.
int progress(void *stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(stop)->load() ? 1 : 0;
}

// libcurl's global setup applies to the whole process, so it runs once however many relay objects
// are built, even from several threads.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The relay's address, its TLS rule and its credentials, alike for a mail and a check.
void setRelay(CURL *handle, const MailSettings &settings, const QByteArray &url, const QByteArray &user,
              const QByteArray &password, char *errorText)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // Keeps the handle to mail protocols, whatever scheme the address carries.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Plain text only to a relay on this machine; elsewhere STARTTLS or the session ends.
    const bool loopback = isLoopbackHost(settings.smtpUrl.host());
    // TRY goes on in plain text when the relay offers no STARTTLS, while ALL fails the session,
    // which answerOf() sees as CURLE_USE_SSL_FAILED.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(loopback ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    // Without a user no credentials are set; the settings reader has already made sure that user
    // and password are both present or both empty.
    if (!user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
}

// Judges by the transfer result first, then by the last SMTP code. A 550 is permanent; a 451 is
// temporary, and so is 0, the code left when the relay gave no answer at all.
RelayAnswer answerOf(CURL *handle, CURLcode result, const char *errorText)
{
    long reply = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
    if (result == CURLE_OK)
        return {RelayAnswer::Outcome::Accepted, QString()};
    // libcurl may leave the error buffer empty, and the general text for the result code is used
    // then.
    const QString detail = QStringLiteral("%1 (code SMTP %2)")
                               .arg(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)))
                               .arg(reply);
    // Tested before the 5xx range: a relay that turns STARTTLS down with a 5xx code would
    // otherwise have its mail given up instead of tried again.
    if (result == CURLE_USE_SSL_FAILED)
        return {RelayAnswer::Outcome::Temporary, QStringLiteral("le relais ne propose pas STARTTLS, rien n'est envoye en clair : ") + detail};
    // 5xx: the relay refuses for good (mailbox, sender, credentials).
    if (reply >= 500 && reply < 600)
        return {RelayAnswer::Outcome::Permanent, detail};
    return {RelayAnswer::Outcome::Temporary, detail};
}

} // namespace

SmtpRelay::SmtpRelay(const MailSettings &settings) : m_settings(settings)
{
    initialiseCurl();
}

// Blocks the calling thread until the relay has answered, a timeout has run out or stop is set.
// Each call opens its own session.
RelayAnswer SmtpRelay::send(const QString &to, const QByteArray &message, const std::atomic<bool> &stop) const
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return {RelayAnswer::Outcome::Temporary, QStringLiteral("libcurl indisponible")};
    const QByteArray url = m_settings.smtpUrl.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray from = '<' + m_settings.mailFrom.toUtf8() + '>';
    const QByteArray recipient = '<' + to.toUtf8() + '>';
    const QByteArray user = m_settings.smtpUser.toUtf8();
    const QByteArray password = m_settings.smtpPassword.toUtf8();
    // libcurl copies its string options but not this list, which therefore has to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(curl_slist_append(nullptr, recipient.constData()),
                                                                           &curl_slist_free_all);
    Upload upload{message};
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *handle = curl.get();
    setRelay(handle, m_settings, url, user, password, errorText);
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 15L);
    // Bounds the whole session, connection included, and so how long the sender keeps its outbox
    // row locked. Running out of time is a temporary failure.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    // The progress callback, and with it the stop flag, is ignored unless this is switched off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(&stop));

    const CURLcode result = curl_easy_perform(handle);
    return answerOf(handle, result, errorText);
}

// Uses the same setup and the same verdicts as a real send, so refused credentials come back as
// Permanent here too. There is no stop flag: the timeout is what ends a check that hangs.
RelayAnswer SmtpRelay::check() const
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return {RelayAnswer::Outcome::Temporary, QStringLiteral("libcurl indisponible")};
    const QByteArray url = m_settings.smtpUrl.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray user = m_settings.smtpUser.toUtf8();
    const QByteArray password = m_settings.smtpPassword.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *handle = curl.get();
    setRelay(handle, m_settings, url, user, password, errorText);
    // The greeting, EHLO, STARTTLS and the credentials, then QUIT at the cleanup: no mail.
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(checkTimeoutSeconds));
    // Set to the same value as the connect timeout because that one alone would not limit the
    // whole exchange.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(checkTimeoutSeconds));
    const CURLcode result = curl_easy_perform(handle);
    return answerOf(handle, result, errorText);
}

} // namespace server::mail
