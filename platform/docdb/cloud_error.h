#pragma once

#include <QString>

#include <exception>

namespace docdb {

// Error codes the store reports.
namespace codes {
inline const QString permissionDenied = QStringLiteral("permission-denied");
inline const QString unavailable = QStringLiteral("unavailable");
inline const QString failedPrecondition = QStringLiteral("failed-precondition");
inline const QString deadlineExceeded = QStringLiteral("deadline-exceeded");
inline const QString notFound = QStringLiteral("not-found");
inline const QString aborted = QStringLiteral("aborted");
inline const QString alreadyExists = QStringLiteral("already-exists");
inline const QString invalidArgument = QStringLiteral("invalid-argument");
inline const QString internal = QStringLiteral("internal");
// A stored document cannot be read back.
inline const QString dataLoss = QStringLiteral("data-loss");
// An answer larger than the server's limit: refused rather than cut.
inline const QString resourceExhausted = QStringLiteral("resource-exhausted");
// The server may or may not have applied a commit: its answer was lost and could not be asked again.
inline const QString unknown = QStringLiteral("unknown");
} // namespace codes

// A failure of a cloud operation: source tag, machine code and message.
// Text form: "[" tag "/" code "] " message.
class CloudError : public std::exception {
public:
    CloudError(QString tag, QString code, QString message)
        : m_tag(std::move(tag)), m_code(std::move(code)), m_message(std::move(message)),
          m_what(toText().toUtf8())
    {
    }

    // Errors raised by the document store itself.
    static CloudError store(const QString &code, const QString &message)
    {
        return CloudError(QStringLiteral("cloud_firestore"), code, message);
    }
    // The program's own refusals, worded in French: screens show their message as it is.
    static CloudError refusal(const QString &code, const QString &frenchMessage)
    {
        return CloudError(QStringLiteral("orvanel"), code, frenchMessage);
    }

    const QString &tag() const { return m_tag; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    QString toText() const { return QLatin1Char('[') + m_tag + QLatin1Char('/') + m_code + QStringLiteral("] ") + m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_tag;
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

// Codes on which a one-shot read falls back to the local cache.
inline bool isCacheFallbackCode(const QString &code)
{
    return code == codes::unavailable || code == codes::failedPrecondition
        || code == codes::deadlineExceeded || code == codes::aborted;
}

} // namespace docdb
