#pragma once

#include "platform/docdb/value.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace server::program {

// The release every device converges to, as the server's owner publishes it.
struct ReleasePublication {
    QByteArray databaseUrl;
    QString schema = QStringLiteral("orvanel");
    QString versionName;
    qint64 buildNumber = 0;
    QString downloadUrl;
    QString sha256; // lower case
    std::optional<qint64> fileSize;
    std::optional<QString> releaseId;
    std::optional<QString> notes;

    // The document app_release/current.
    docdb::Map toMap() const;
};

// Arguments that cannot be published; the message is for the operator.
class ReleaseArgumentError : public std::runtime_error {
public:
    explicit ReleaseArgumentError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The arguments after "publish-release"; --database and --schema fall back to the server's
// ORVANEL_SERVER_DATABASE and ORVANEL_SERVER_SCHEMA. Devices install only an https package
// whose SHA-256 matches, so a release without them is refused here. Throws ReleaseArgumentError.
ReleasePublication readReleaseArguments(const QStringList &arguments, const QProcessEnvironment &environment);

QString releaseUsage();

// Writes app_release/current whole, through the same commit as the devices' writes (running
// servers tell their listeners). Throws docdb::CloudError.
void publishRelease(const ReleasePublication &release);

} // namespace server::program
