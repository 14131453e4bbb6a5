/*
 * Holds a stream against two stored files, its raw bytes and their readable listing, or rewrites
 * both when the environment asks for it. The stored listing is compared with the decoded golden
 * bytes, not with the stream, so two golden files that disagree with each other fail on their own.
 */
#include "golden_file.h"

#include "escpos_decoder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace printingtest {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty one; the caller reports
    // both as missing bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A failed ASSERT leaves this function only: the caller still goes on to the other file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

} // namespace

void expectMatchesGolden(const QString &fixturesFolder, const QString &name, const QByteArray &bytes)
{
    const QDir folder(fixturesFolder);
    const QString bytesPath = folder.filePath(name + QStringLiteral(".escpos"));
    const QString listingPath = folder.filePath(name + QStringLiteral(".txt"));
    const auto decoded = decodeEscPos(bytes);
    // Comes before the update branch, so an undecodable stream fails the test even while the files
    // are being rewritten.
    EXPECT_EQ(decoded.error, std::nullopt) << name.toStdString();
    if (qEnvironmentVariableIntValue("ORVANEL_UPDATE_GOLDEN") == 1) {
        writeAll(bytesPath, bytes);
        writeAll(listingPath, decoded.listing().toUtf8());
        return;
    }
    const QByteArray golden = readAll(bytesPath);
    ASSERT_FALSE(golden.isEmpty()) << "golden file missing: " << bytesPath.toStdString();
    const auto goldenDecoded = decodeEscPos(golden);
    EXPECT_EQ(goldenDecoded.error, std::nullopt) << bytesPath.toStdString();
    EXPECT_EQ(QString::fromUtf8(readAll(listingPath)).toStdString(), goldenDecoded.listing().toStdString())
        << listingPath.toStdString();
    // The listings first, so a difference reads as commands; then every byte.
    EXPECT_EQ(decoded.listing().toStdString(), goldenDecoded.listing().toStdString()) << name.toStdString();
    EXPECT_EQ(bytes.toHex(' ').toStdString(), golden.toHex(' ').toStdString()) << name.toStdString();
}

} // namespace printingtest
