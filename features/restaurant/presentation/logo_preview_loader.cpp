/*
 * Downloads one image at a time and reports it through a signal. load replaces any current reply,
 * and m_reply marks the one that still counts: handlers compare against it, so a superseded reply
 * has no effect. The time and size limits go through fail, whose abort leads to the same finished
 * handler as a normal end.
 */
#include "logo_preview_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace restaurant {

LogoPreviewLoader::LogoPreviewLoader(Limits limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_network(new QNetworkAccessManager(this))
{
}

LogoPreviewLoader::~LogoPreviewLoader()
{
    cancel();
}

bool LogoPreviewLoader::isFetchable(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void LogoPreviewLoader::cancel()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared and disconnected before abort, because abort makes the reply emit its finished
        // signal, which would otherwise be reported to the listener.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void LogoPreviewLoader::load(const QString &link)
{
    cancel();
    if (!isFetchable(link)) {
        emit finished(link, QImage());
        return;
    }
    QNetworkRequest request(QUrl(link.trimmed(), QUrl::StrictMode));
    // Never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;

    // The reply owns the timer, so the deadline disappears with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] { fail(reply); });
    deadline->start(m_limits.timeout);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > m_limits.maxBytes)
            fail(reply);
    });
    // The declared length can be absent, so the bytes actually received are checked as well.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > m_limits.maxBytes)
            fail(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, link] {
        if (reply != m_reply)
            return;
        // Cleared before the signal, so that a slot may call load again without cancelling this
        // completed reply.
        m_reply = nullptr;
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError) {
            const QByteArray bytes = reply->readAll();
            if (bytes.size() <= m_limits.maxBytes)
                image = QImage::fromData(bytes);
        }
        emit finished(link, image);
    });
}

void LogoPreviewLoader::fail(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    // The reply finishes with an error, which gives the null image.
    reply->abort();
}

} // namespace restaurant
