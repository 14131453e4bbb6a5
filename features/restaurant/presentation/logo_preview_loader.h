#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace restaurant {

// Fetches the picture of a logo link for its preview. Only absolute "http" and "https"
// links with a host are fetched; the download stops after `timeout` or past `maxBytes`,
// and what arrives must decode as an image. Every failure gives a null image.
class LogoPreviewLoader : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::chrono::milliseconds timeout{10000};
        qint64 maxBytes = 5LL * 1024 * 1024;
    };

    explicit LogoPreviewLoader(QObject *parent = nullptr) : LogoPreviewLoader(Limits{}, parent) {}
    LogoPreviewLoader(Limits limits, QObject *parent);
    ~LogoPreviewLoader() override;

    // Drops any load under way; `finished` follows, at once when the link is refused.
    void load(const QString &link);

    // Drops the load under way, without `finished`.
    void cancel();

    static bool isFetchable(const QString &link);

signals:
    void finished(const QString &link, const QImage &image);

private:
    void fail(QNetworkReply *reply);

    Limits m_limits;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
};

} // namespace restaurant
