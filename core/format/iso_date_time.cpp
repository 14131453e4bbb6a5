/*
 * Converts between stored date texts and local date-times. Reading has two stages: a cursor checks
 * the grammar and fills plain fields, then the parser checks that the date and time exist and
 * applies the offset. Writing fills a buffer of known length digit by digit. The two document
 * readers share the text parser and differ only in whether they accept a store timestamp.
 */
#include "iso_date_time.h"

namespace core {

namespace {

// Reads the fixed grammar of stored dates by hand: a regular expression and a QString
// per field cost more than the rest of decoding an order session.
class IsoCursor
{
public:
    // Holds a view, not a copy: the characters must outlive the cursor.
    explicit IsoCursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool next(char16_t c) const { return !atEnd() && m_text[m_pos].unicode() == c; }

    // Moves only when c is there, so after a failed skip the caller can try another character at
    // the same place.
    bool skip(char16_t c)
    {
        if (!next(c))
            return false;
        ++m_pos;
        return true;
    }

    // Exactly count ASCII digits as a number.
    bool number(int count, int &value)
    {
        // On failure neither the position nor value changes.
        if (m_text.size() - m_pos < count)
            return false;
        int result = 0;
        for (int i = 0; i < count; ++i) {
            const int digit = m_text[m_pos + i].unicode() - u'0';
            if (digit < 0 || digit > 9)
                return false;
            result = result * 10 + digit;
        }
        m_pos += count;
        value = result;
        return true;
    }

    // One to nine digits, truncated (or padded) to microseconds.
    bool fractionMicros(int &micros)
    {
        int value = 0;
        int digits = 0;
        while (!atEnd() && digits < 9) {
            const int digit = m_text[m_pos].unicode() - u'0';
            if (digit < 0 || digit > 9)
                break;
            // Digits seven to nine are consumed but not kept: "1234567" gives 123456. A tenth
            // stays unread, and the final atEnd() check then refuses the text.
            if (digits < 6)
                value = value * 10 + digit;
            ++digits;
            ++m_pos;
        }
        if (digits == 0)
            return false;
        // ".5" has one digit, so 5 is multiplied by ten five times and gives 500000.
        for (int i = digits; i < 6; ++i)
            value *= 10;
        micros = value;
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

using IsoFields = IsoDateTimeFields;

// True without reading anything means the part is absent, which is allowed; false means it was
// begun and is malformed. "2026-03-14" passes, "2026-03-14T07" fails for want of minutes.
bool readTime(IsoCursor &in, IsoFields &f)
{
    if (!in.skip(u'T') && !in.skip(u' '))
        return true;
    if (!in.number(2, f.hour) || !in.skip(u':') || !in.number(2, f.minute))
        return false;
    if (!in.skip(u':'))
        return true;
    if (!in.number(2, f.second))
        return false;
    if (!in.skip(u'.') && !in.skip(u','))
        return true;
    return in.fractionMicros(f.micros);
}

bool readZone(IsoCursor &in, IsoFields &f)
{
    if (in.skip(u'Z')) {
        f.offsetSeconds = 0;
        return true;
    }
    const bool negative = in.next(u'-');
    if (!negative && !in.next(u'+'))
        return true;
    in.skip(negative ? u'-' : u'+');
    int hours = 0, minutes = 0;
    if (!in.number(2, hours))
        return false;
    // The colon is optional: "+02:00" and "+0200" read alike.
    in.skip(u':');
    if (!in.number(2, minutes))
        return false;
    // "-05:30" gives -(5 * 60 + 30) * 60 = -19800 seconds.
    f.offsetSeconds = (hours * 60 + minutes) * 60 * (negative ? -1 : 1);
    return true;
}

// Fills from the last digit back, padding with zeros, then moves out past them: 7 on two digits
// gives "07".
void putDigits(char16_t *&out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += count;
}

} // namespace

// Written field by field: going through a format string cost more than the rest of encoding a session.
QString toLocalIsoText(const QDateTime &localDateTime, int extraMicros)
{
    const QDateTime local = localDateTime.toLocalTime();
    const QDate date = local.date();
    const bool withMicros = extraMicros > 0 && extraMicros < 1000;
    // Years Qt writes signed or with a fifth digit, and invalid values, keep Qt's own text.
    if (!local.isValid() || date.year() < 1 || date.year() > 9999) {
        QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        if (withMicros)
            text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
        return text;
    }
    const QTime time = local.time();
    struct Field { char16_t separator; int value; int width; };
    const Field fields[] = {{u'-', date.month(), 2}, {u'-', date.day(), 2},   {u'T', time.hour(), 2},
                            {u':', time.minute(), 2}, {u':', time.second(), 2}, {u'.', time.msec(), 3}};
    // 4 digits of year, five fields of 3 characters and ".mmm" make 23; the extra digits make 26.
    // The buffer starts uninitialized, so the writes below must fill it exactly.
    QString text(withMicros ? 26 : 23, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    putDigits(out, date.year(), 4);
    for (const Field &field : fields) {
        *out++ = field.separator;
        putDigits(out, field.value, field.width);
    }
    if (withMicros)
        putDigits(out, extraMicros, 3);
    return text;
}

std::optional<IsoDateTimeFields> readIsoDateTimeFields(QStringView text)
{
    IsoFields f;
    IsoCursor in(text);
    if (in.number(4, f.year) && in.skip(u'-') && in.number(2, f.month) && in.skip(u'-') && in.number(2, f.day)
        && readTime(in, f) && readZone(in, f) && in.atEnd())
        return f;
    return std::nullopt;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const std::optional<IsoFields> read = readIsoDateTimeFields(QStringView(text).trimmed());
    if (!read)
        return std::nullopt;
    const IsoFields &f = *read;
    const QDate date(f.year, f.month, f.day);
    if (!date.isValid())
        return std::nullopt;
    // QTime stops at milliseconds: 123456 microseconds become 123 ms.
    const QTime time(f.hour, f.minute, f.second, f.micros / 1000);
    if (!time.isValid())
        return std::nullopt;
    // Tests whether an offset was written, not whether it is zero: "Z" stores 0 and is converted
    // from UTC below.
    if (!f.offsetSeconds)
        return QDateTime(date, time, Qt::LocalTime);
    return QDateTime(date, time, Qt::OffsetFromUTC, *f.offsetSeconds).toLocalTime();
}

std::optional<QDateTime> readLenientDateTime(const docdb::Value &value)
{
    if (value.isTimestamp())
        return value.toTimestamp().toLocalDateTime();
    if (value.isString())
        return parseIsoDateTime(value.toString());
    return std::nullopt;
}

std::optional<QDateTime> readIsoTextDateTime(const docdb::Value &value)
{
    if (value.isString())
        return parseIsoDateTime(value.toString());
    return std::nullopt;
}

} // namespace core
