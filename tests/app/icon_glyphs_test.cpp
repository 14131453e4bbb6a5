#include "support/build_paths.h"

#include <QChar>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The font packages the setup script installs: what a fresh machine draws with.
const QStringList setupFontPackages{QStringLiteral("fonts-dejavu-core"), QStringLiteral("fonts-symbola"),
                                    QStringLiteral("fonts-urw-base35")};

std::vector<QRawFont> setupFonts()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("-L")} + setupFontPackages);
    dpkg.waitForFinished(30'000);
    std::vector<QRawFont> fonts;
    for (const QString &line : QString::fromUtf8(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.endsWith(QStringLiteral(".ttf")) && !line.endsWith(QStringLiteral(".otf")))
            continue;
        QRawFont font(line.trimmed(), 16);
        if (font.isValid())
            fonts.push_back(font);
    }
    return fonts;
}

// Characters that draw nothing of their own: joiners, variation selectors, marks.
bool drawsAGlyph(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
        return false;
    default:
        return code >= 0x80;
    }
}

// Every character a screen's source writes: as itself or as a \u escape (surrogate pairs
// joined), with the first file that uses it.
void collectCharacters(const QString &path, std::map<char32_t, QString> &found)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    const auto add = [&](char32_t code) {
        if (drawsAGlyph(code))
            found.emplace(code, path);
    };
    for (const char32_t code : text.toUcs4())
        add(code);
    static const QRegularExpression escape(QStringLiteral(R"(\\u([0-9A-Fa-f]{4})(?:\\u([0-9A-Fa-f]{4}))?|\\U([0-9A-Fa-f]{8}))"));
    for (auto match = escape.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        if (!m.captured(3).isEmpty()) {
            add(char32_t(m.captured(3).toUInt(nullptr, 16)));
            continue;
        }
        const char16_t high = char16_t(m.captured(1).toUInt(nullptr, 16));
        if (QChar::isHighSurrogate(high) && !m.captured(2).isEmpty()) {
            add(QChar::surrogateToUcs4(high, char16_t(m.captured(2).toUInt(nullptr, 16))));
            continue;
        }
        add(high);
        if (!m.captured(2).isEmpty())
            add(char32_t(m.captured(2).toUInt(nullptr, 16)));
    }
}

// Each icon of the screens (a symbol in QML or in the C++ that hands texts to QML) is in a
// font the setup script installs, so a fresh machine draws it rather than an empty box.
TEST(IconGlyphsTest, EveryCharacterOfTheScreensIsDrawnByTheSetupFonts)
{
    const std::vector<QRawFont> fonts = setupFonts();
    ASSERT_GE(fonts.size(), 3u) << "scripts/setup installs " << setupFontPackages.join(QStringLiteral(", ")).toStdString();

    std::map<char32_t, QString> used;
    const QString root = testsupport::buildPath("ORVANEL_SOURCE_DIR");
    for (const QString &folder : {QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("features")}) {
        QDirIterator files(root + QLatin1Char('/') + folder, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            collectCharacters(files.next(), used);
    }
    ASSERT_FALSE(used.empty());
    EXPECT_TRUE(used.contains(U'\u26A0')) << "the scan finds the escapes of the screens";

    for (const auto &[code, path] : used) {
        const bool drawn = std::any_of(fonts.cbegin(), fonts.cend(), [code](const QRawFont &font) {
            return font.supportsCharacter(code);
        });
        EXPECT_TRUE(drawn) << "U+" << QString::number(code, 16).toUpper().toStdString() << " ("
                           << QString::fromUcs4(&code, 1).toStdString() << ") of "
                           << QString(path).remove(root + QLatin1Char('/')).toStdString() << " has no glyph in the setup fonts";
    }
}

} // namespace
