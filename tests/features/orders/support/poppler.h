#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace customerstest {

// Runs a poppler tool on PDF bytes written to a temporary file, the file's path between
// `before` and `after`; its standard output.
inline QString popplerOutput(const QString &tool, const QByteArray &pdf, QStringList before = {},
                             const QStringList &after = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quote.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess process;
    process.start(tool, before << path << after);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text in reading layout, pages parted by form feeds.
inline QString pdfText(const QByteArray &pdf)
{
    return popplerOutput(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-layout")}, {QStringLiteral("-")});
}

} // namespace customerstest
