/*
 * Composes the test ticket as one byte sequence: printer commands and encoded lines are appended
 * in print order to a small stream object, and the finished bytes are returned for the caller to
 * send. Blank names are replaced before anything is appended. The printer keeps a style until told
 * otherwise, so a change of size or weight is followed by the command that ends it. build keeps
 * nothing between calls and depends on the clock for the date.
 */
#include "printer_test_ticket_builder.h"

#include "features/printing/application/thermal_printer_codec.h"

namespace printing {

namespace {

// Text made of spaces alone gives the fallback and " Bar " gives "Bar". The fallback is returned
// untouched, so a blank one stays blank.
QString orFallback(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Commands and text share one buffer, so the order of calls is the order on paper.
class TestTicketStream {
public:
    void command(std::initializer_list<int> values)
    {
        // Each value must fit in one byte, since the cast keeps no more than that.
        for (int value : values)
            m_bytes.append(char(value));
    }
    void text(const QString &line)
    {
        m_bytes.append(ThermalPrinterCodec::encodeRawText(line));
        // The line feed makes an empty string print as a blank line.
        m_bytes.append('\n');
    }
    void texts(std::initializer_list<QString> lines)
    {
        for (const QString &line : lines)
            text(line);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

constexpr int ESC = 0x1B;
constexpr int GS = 0x1D;
constexpr int LF = 0x0A;

} // namespace

// A null clock is replaced by the system clock, so build can use m_clock without a check.
PrinterTestTicketBuilder::PrinterTestTicketBuilder(std::shared_ptr<const core::Clock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<core::SystemClock>())
{
}

QByteArray PrinterTestTicketBuilder::build(const QString &ip, PrinterPaperWidth paperWidth, int port,
                                           const QString &printerName, const QString &roleLabel,
                                           const QString &jobTitle, const QString &userName,
                                           const QString &restaurantName) const
{
    const QString restaurant = orFallback(restaurantName, QStringLiteral("Orvanel"));
    const QString printer = orFallback(printerName, roleLabel);
    const QString user = orFallback(userName, QStringLiteral("Utilisateur inconnu"));
    const QString title = orFallback(jobTitle, QStringLiteral("Poste non renseigne"));
    const QString testDate = m_clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The rule has as many signs as the paper takes at normal size, so it follows the paper width.
    const QString rule(paperWidth.charsPerLine(TicketTextScale::normal), QLatin1Char('='));
    const QString digits = QStringLiteral("0123456789");

    TestTicketStream out;
    // ESC @ resets the printer, so no style of an earlier job leaks in; ESC a 1 then centres.
    out.command({ESC, '@', ESC, 'a', 1, LF, LF, LF});
    // GS ! holds the extra width in its high half and the extra height in its low half: 0x11
    // doubles both, 0x22 triples both and 0x00 returns to normal.
    out.command({ESC, 'E', 1, GS, '!', 0x11});
    out.text(restaurant);
    out.command({GS, '!', 0x00, ESC, 'E', 0});
    out.texts({QStringLiteral("TEST IMPRIMANTE"), QString()});
    out.command({ESC, 'a', 0});
    out.texts({QStringLiteral("Date du test : ") + testDate, QStringLiteral("Type : ") + roleLabel,
               QStringLiteral("Largeur papier : ") + paperWidth.label(), QStringLiteral("Nom imprimante : ") + printer,
               QStringLiteral("IP : ") + ip, QStringLiteral("Port : ") + QString::number(port), QString(),
               QStringLiteral("Demande par : ") + user, QStringLiteral("Poste : ") + title, QString(), rule, QString(),
               QStringLiteral("Informations generales"), QStringLiteral("Impression LAN TCP / ESC-POS"),
               QStringLiteral("Marge haute et marge basse prevues"), QString(), QStringLiteral("Alphabet majuscule"),
               QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QString()});
    out.command({ESC, 'a', 1});
    out.text(QStringLiteral("CHIFFRES TAILLE 1"));
    out.command({GS, '!', 0x00});
    out.texts({digits, QString()});
    out.text(QStringLiteral("CHIFFRES TAILLE 2"));
    out.command({GS, '!', 0x11});
    out.text(digits);
    out.command({GS, '!', 0x00});
    out.text(QString());
    out.text(QStringLiteral("CHIFFRES TAILLE 3"));
    out.command({GS, '!', 0x22});
    out.text(digits);
    out.command({GS, '!', 0x00});
    out.text(QString());
    out.command({ESC, 'a', 0});
    out.texts({QStringLiteral("Fin du ticket de test."), QStringLiteral("Modele d impression a affiner plus tard.")});
    // The line feeds push the last text out before GS V 66 moves the paper to the cutter and cuts
    // it.
    out.command({LF, LF, LF, LF, LF, LF, GS, 'V', 66, 0});
    return out.bytes();
}

} // namespace printing
