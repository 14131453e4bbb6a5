#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace general_settings {

// Computes the SHA-256 of a downloaded file, in hexadecimal.
class Sha256Hasher {
public:
    virtual ~Sha256Hasher() = default;
    virtual QCoro::Task<QString> sha256File(QString filePath) = 0;
};

// Reads the file in chunks, so a large package never sits in memory whole.
class StreamingSha256Hasher final : public Sha256Hasher {
public:
    QCoro::Task<QString> sha256File(QString filePath) override;
};

// The native channel the desktop host leaves without a handler: every call fails.
class UnansweredChannelSha256Hasher final : public Sha256Hasher {
public:
    static QString channelName() { return QStringLiteral("orvanel_pos/app_update"); }
    static QString methodName() { return QStringLiteral("sha256File"); }

    QCoro::Task<QString> sha256File(QString filePath) override;
};

} // namespace general_settings
