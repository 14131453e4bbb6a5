/*
 * Turns an ESC/POS byte stream into readable commands, stopping at the first byte or command it
 * cannot name. The main loop takes one byte, then hands ESC and GS to their own functions, which
 * read the arguments from the same Reader; its position is how they stay in step. Each of those
 * functions either appends one entry and returns nullopt, or appends nothing and returns an error
 * text. Entries decoded before an error are kept.
 */
#include "escpos_decoder.h"

namespace printingtest {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char LF = 0x0A;

// Printable ASCII only: tabs, carriage returns and bytes from 0x80 up end in the unknown byte
// error.
bool isText(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

QString hex(unsigned char byte)
{
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Keeps a reference, not a copy, so the array must outlive the reader. peek and next check no
// bounds: callers ask atEnd or has first. The casts keep bytes from 0x80 up from turning negative
// where char is signed.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype position() const { return m_pos; }
    unsigned char peek() const { return static_cast<unsigned char>(m_bytes.at(m_pos)); }
    unsigned char next() { return static_cast<unsigned char>(m_bytes.at(m_pos++)); }
    bool has(qsizetype count) const { return m_pos + count <= m_bytes.size(); }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

// Decodes the command whose introducer was just read; an error text otherwise.
std::optional<QString> decodeEsc(Reader &in, QStringList &out)
{
    if (in.atEnd())
        return QStringLiteral("ESC sans commande");
    const unsigned char command = in.next();
    switch (command) {
    case '@':
        out.append(QStringLiteral("ESC @"));
        return std::nullopt;
    case 'a': {
        if (!in.has(1))
            return QStringLiteral("ESC a sans argument");
        const unsigned char n = in.next();
        // The argument may be a number or its ASCII digit. The listing shows the byte value, so
        // '1' appears as 49 and stays distinct from 1.
        if (n > 2 && n != '0' && n != '1' && n != '2')
            return QStringLiteral("ESC a %1 inconnu").arg(hex(n));
        out.append(QStringLiteral("ESC a %1").arg(n));
        return std::nullopt;
    }
    case 'E': {
        // Emphasis: only the lowest bit counts.
        if (!in.has(1))
            return QStringLiteral("ESC E sans argument");
        // 3 is listed as 1 and 2 as 0, so streams that differ only in the upper bits share a
        // listing; only a comparison of bytes tells them apart.
        out.append(QStringLiteral("ESC E %1").arg(in.next() & 1));
        return std::nullopt;
    }
    case 'p': {
        // Asks for all three bytes at once, so none of the reads below can run past the end.
        if (!in.has(3))
            return QStringLiteral("ESC p incomplet");
        const unsigned char pin = in.next();
        const unsigned char on = in.next();
        const unsigned char off = in.next();
        if (pin > 1 && pin != '0' && pin != '1')
            return QStringLiteral("ESC p broche %1 inconnue").arg(hex(pin));
        out.append(QStringLiteral("ESC p %1 %2 %3").arg(pin).arg(on).arg(off));
        return std::nullopt;
    }
    default: return QStringLiteral("ESC %1 inconnu").arg(hex(command));
    }
}

std::optional<QString> decodeGs(Reader &in, QStringList &out)
{
    if (in.atEnd())
        return QStringLiteral("GS sans commande");
    const unsigned char command = in.next();
    switch (command) {
    case '!': {
        if (!in.has(1))
            return QStringLiteral("GS ! sans argument");
        // Each half of the byte holds a multiplier less one, from 0 to 7, so the top bit of each
        // half must be clear: 0x11 passes as double width and height, 0x08 is refused.
        const unsigned char n = in.next();
        // Width and height multipliers 1 to 8 each.
        if ((n & 0x88) != 0)
            return QStringLiteral("GS ! %1 inconnu").arg(hex(n));
        out.append(QStringLiteral("GS ! %1").arg(hex(n)));
        return std::nullopt;
    }
    case 'V': {
        if (!in.has(1))
            return QStringLiteral("GS V sans argument");
        const unsigned char m = in.next();
        if (m == 0 || m == 1 || m == 48 || m == 49) {
            out.append(QStringLiteral("GS V %1").arg(m));
            return std::nullopt;
        }
        // These two forms carry one more byte. It has to be consumed here, or the main loop would
        // take it for the start of the next command.
        if (m == 65 || m == 66) {
            if (!in.has(1))
                return QStringLiteral("GS V %1 sans avance").arg(m);
            out.append(QStringLiteral("GS V %1 %2").arg(m).arg(in.next()));
            return std::nullopt;
        }
        return QStringLiteral("GS V %1 inconnu").arg(m);
    }
    default: return QStringLiteral("GS %1 inconnu").arg(hex(command));
    }
}

} // namespace

QString EscPosDecoding::listing() const
{
    // Without any command this gives a lone line feed, not an empty string.
    return commands.join(u'\n') + u'\n';
}

EscPosDecoding decodeEscPos(const QByteArray &bytes)
{
    EscPosDecoding decoding;
    Reader in(bytes);
    while (!in.atEnd()) {
        // Taken before the byte is read, so an error points at the introducer: for 41 1B 7A it
        // reports position 1, where ESC stands, not 2.
        const qsizetype start = in.position();
        const unsigned char byte = in.next();
        std::optional<QString> error;
        if (byte == ESC) {
            error = decodeEsc(in, decoding.commands);
        } else if (byte == GS) {
            error = decodeGs(in, decoding.commands);
        } else if (byte == LF) {
            decoding.commands.append(QStringLiteral("LF"));
        } else if (isText(byte)) {
            QByteArray text(1, char(byte));
            // Takes the whole printable run, so one entry ends only at a control byte, an unknown
            // byte or the end.
            while (!in.atEnd() && isText(in.peek()))
                text.append(char(in.next()));
            decoding.commands.append(QStringLiteral("TEXT \"%1\"").arg(QString::fromLatin1(text)));
        } else {
            error = QStringLiteral("octet %1 inconnu").arg(hex(byte));
        }
        if (error) {
            decoding.error = QStringLiteral("position %1 : %2").arg(start).arg(*error);
            break;
        }
    }
    return decoding;
}

} // namespace printingtest
