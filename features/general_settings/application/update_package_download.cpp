/*
 * Downloads one https resource into a file and reports the outcome as a single bool. The coroutine
 * at the end creates a shared job, starts it and awaits its deferred; from then on signals of the
 * reply and timers drive the job. The head opens the file, body chunks fill it, and the end of the
 * reply commits it. Success and failure both leave through finish(), which settles the deferred
 * once; the steps after the head test that deferred or the open file before they act.
 */
#include "update_package_download.h"

#include "core/async/deferred.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace general_settings {

namespace {

// Past this limit the reply ends with an error, which onFinished() turns into false.
constexpr int maxRedirects = 5;

bool isHttpsWithHost(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// One download; it ends once, on the first of: the body complete, an error, a bound crossed,
// a time-out.
class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
public:
    DownloadJob(QString targetPath, qint64 maxBytes, UpdateDownloadSettings settings)
        : m_file(targetPath), m_maxBytes(maxBytes), m_settings(std::move(settings))
    {
        // Without the fallback, open() fails when no temporary file can be made beside the target,
        // instead of writing straight into the target.
        m_file.setDirectWriteFallback(false);
    }

    // Needs a job already owned by a shared_ptr: otherwise weak_from_this() is empty and the
    // callbacks would do nothing.
    core::Deferred<bool> start(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(m_settings.tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maxRedirects);
        m_reply = m_manager.get(request);
        std::weak_ptr<DownloadJob> weak = weak_from_this();
        // Wraps a step so that the callback does not own the job: a late signal or timer finds it
        // gone and does nothing, and the lock keeps it alive while the step runs.
        auto guarded = [weak](auto step) {
            return [weak, step] {
                if (auto job = weak.lock())
                    step(*job);
            };
        };
        m_connectTimer = m_settings.timers->singleShot(m_settings.connectTimeout, guarded([](DownloadJob &j) { j.finish(false); }));
        // Started once and not renewed on redirects, so this bound covers the whole chain up to
        // the final head.
        m_headTimer = m_settings.timers->singleShot(m_settings.headTimeout, guarded([](DownloadJob &j) { j.finish(false); }));
        QObject::connect(m_reply, &QNetworkReply::requestSent, m_reply, guarded([](DownloadJob &j) { j.m_connectTimer.cancel(); }));
        QObject::connect(m_reply, &QNetworkReply::redirected, m_reply, [weak](const QUrl &next) {
            if (auto job = weak.lock())
                job->onRedirect(next);
        });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, guarded([](DownloadJob &j) { j.onHead(); }));
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, guarded([](DownloadJob &j) { j.onBody(); }));
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, guarded([](DownloadJob &j) { j.onFinished(); }));
        return m_done;
    }

private:
    void onRedirect(const QUrl &next)
    {
        if (!isHttpsWithHost(next)) {
            finish(false);
            return;
        }
        // Under the user-verified policy Qt follows a redirect only after this signal.
        emit m_reply->redirectAllowed();
    }

    // Can run several times, as metaDataChanged may repeat and redirects have heads of their own;
    // an open file marks the final head as handled.
    void onHead()
    {
        if (m_file.isOpen() || m_done.isSettled())
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        const int code = status.toInt();
        if (code >= 300 && code < 400)
            return; // the redirect step decides
        m_headTimer.cancel();
        m_connectTimer.cancel();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // An absent length is let through here, since onBody() counts the real bytes.
        if (code != 200 || (length.isValid() && length.toLongLong() > m_maxBytes)) {
            finish(false);
            return;
        }
        if (!m_file.open(QIODevice::WriteOnly)) {
            finish(false);
            return;
        }
        restartIdleTimer();
    }

    void onBody()
    {
        if (!m_file.isOpen() || m_done.isSettled())
            return;
        const QByteArray chunk = m_reply->readAll();
        m_written += chunk.size();
        // The bound is tested before the write, so the chunk that crosses it is not stored; a body
        // of exactly m_maxBytes passes.
        if (m_written > m_maxBytes || m_file.write(chunk) != chunk.size()) {
            finish(false);
            return;
        }
        restartIdleTimer();
    }

    void onFinished()
    {
        if (m_done.isSettled())
            return;
        // A closed file means no acceptable head came: a 304, for instance, is skipped by onHead()
        // and ends here as a failure.
        if (m_reply->error() != QNetworkReply::NoError || !m_file.isOpen()) {
            finish(false);
            return;
        }
        // Takes what is still buffered in the reply; this last write can itself fail and settle
        // the job.
        onBody();
        if (m_done.isSettled())
            return;
        // commit() renames the temporary file to the target and closes it, so finish() finds no
        // open file and only passes the result on.
        finish(m_file.commit());
    }

    void restartIdleTimer()
    {
        std::weak_ptr<DownloadJob> weak = weak_from_this();
        m_idleTimer = m_settings.timers->singleShot(m_settings.idleTimeout, [weak] {
            if (auto job = weak.lock())
                job->finish(false);
        });
    }

    void finish(bool ok)
    {
        if (m_done.isSettled())
            return;
        m_connectTimer.cancel();
        m_headTimer.cancel();
        m_idleTimer.cancel();
        // After cancelWriting(), the commit() below discards the temporary file instead of
        // renaming it.
        if (!ok && m_file.isOpen())
            m_file.cancelWriting();
        if (m_file.isOpen())
            m_file.commit();
        // Ends the connection at once; the reply goes with the manager.
        m_reply->disconnect();
        // abort() emits finished(). The signals are cut off before it because m_done is not
        // settled yet, and onFinished() would enter finish() again.
        if (!m_reply->isFinished())
            m_reply->abort();
        m_manager.clearConnectionCache();
        // Settled last, so that whoever awaits the result finds the target in place or the partial
        // file gone.
        m_done.setValue(ok);
    }

    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    QSaveFile m_file;
    qint64 m_maxBytes;
    qint64 m_written = 0;
    UpdateDownloadSettings m_settings;
    core::Timer m_connectTimer;
    core::Timer m_headTimer;
    core::Timer m_idleTimer;
    core::Deferred<bool> m_done;
};

} // namespace

// The parameters are taken by value, so they live in the coroutine frame and cannot dangle across
// the await.
QCoro::Task<bool> downloadUpdatePackage(QString targetPath, QUrl url, qint64 maxBytes, UpdateDownloadSettings settings)
{
    if (!isHttpsWithHost(url))
        co_return false;
    auto job = std::make_shared<DownloadJob>(std::move(targetPath), maxBytes, std::move(settings));
    const core::Deferred<bool> done = job->start(url);
    const bool ok = co_await done;
    // The job may have ended inside a signal of its reply: release it once that signal returned.
    QTimer::singleShot(0, [job] {});
    co_return ok;
}

} // namespace general_settings
