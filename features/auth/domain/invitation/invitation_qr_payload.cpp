/*
 * Writes an invitation as prefixed JSON and recovers the invitation code from scanned or typed
 * text. The parser tries the prefixed body, then the query of the text taken as a URL, then its
 * fragment, then the bare text, and stops at the first usable code. Each route ends in
 * normalizeInviteCode, so they share one rule for what a code may be. Reading keeps only the code
 * and ignores the other members of the payload.
 */
#include "invitation_qr_payload.h"

#include "platform/docdb/document_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QUrlQuery>

namespace auth {

namespace {

// Only the query of the rebuilt URL is read, so any fixed origin serves.
const QString placeholderOrigin = QStringLiteral("https://invite.invalid");

// A code that could not name the invitation document is no code: it would
// otherwise reach a document path built from outside input.
std::optional<QString> normalizeInviteCode(const QString &text)
{
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty() || !docdb::paths::isValidSegment(code))
        return std::nullopt;
    return code;
}

// The prefix matches in any letter case. Text that is only the prefix gives an empty body, not
// nullopt; the later steps then refuse it.
std::optional<QString> prefixedPayloadBody(const QString &text)
{
    if (!text.startsWith(restaurantInviteQrPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    return text.mid(restaurantInviteQrPrefix.size());
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A whole number is written without exponent or decimals, so 12345678 stays "12345678"; 17
        // significant digits are enough to restore any other double exactly.
        return number == qint64(number) ? QString::number(qint64(number)) : QString::number(number, 'g', 17);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined become empty text, which normalizeInviteCode refuses.
    default: return {};
    }
}

std::optional<QString> parseJsonPayload(const QString &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QJsonValue value = object.value(QStringLiteral("inviteCode"));
    // "code" is consulted only when "inviteCode" is absent or JSON null. An empty "inviteCode"
    // string is taken as it is and yields nothing.
    if (value.isNull() || value.isUndefined())
        value = object.value(QStringLiteral("code"));
    return normalizeInviteCode(jsonText(value));
}

std::optional<QString> queryInviteCode(const QUrl &uri)
{
    if (!uri.isValid())
        return std::nullopt;
    const QUrlQuery query(uri);
    for (const auto &key : {QStringLiteral("invite"), QStringLiteral("code")}) {
        // The first key present decides, even if its value is unusable: "?invite=&code=ZLT-AB"
        // gives nothing here.
        if (query.hasQueryItem(key))
            return normalizeInviteCode(query.queryItemValue(key, QUrl::FullyDecoded));
    }
    return std::nullopt;
}

std::optional<QString> fragmentInviteCode(const QUrl &uri)
{
    if (!uri.isValid())
        return std::nullopt;
    // The fragment stays encoded because it is parsed again as a URL; decoding "%26" early would
    // split one query value in two.
    const QString fragment = uri.fragment(QUrl::FullyEncoded).trimmed();
    if (fragment.isEmpty())
        return std::nullopt;
    const QString separator = fragment.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return queryInviteCode(QUrl(placeholderOrigin + separator + fragment));
}

// The JSON text of one string, quotes included.
QString jsonString(const QString &value)
{
    // The one-element array lets QJsonDocument do the escaping; cutting the first and last byte
    // then removes its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString buildRestaurantInviteQrPayload(const QString &adminUid, const QString &inviteCode,
                                       const QString &restaurantId, const QString &restaurantName)
{
    // Built by hand: the members keep this order, which a JSON object would sort.
    const std::pair<const char *, QString> members[] = {
        {"v", QStringLiteral("2")},
        {"inviteCode", inviteCode.trimmed().toUpper()},
        {"adminUid", adminUid.trimmed()},
        {"restaurantId", restaurantId.trimmed()},
        {"restaurantName", restaurantName.trimmed()},
    };
    QStringList parts;
    for (const auto &[key, value] : members)
        parts << jsonString(QString::fromLatin1(key)) + QLatin1Char(':') + jsonString(value);
    return restaurantInviteQrPrefix + QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::optional<RestaurantInviteQrData> parseRestaurantInviteQrPayload(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    auto found = [](const QString &code) { return RestaurantInviteQrData{code}; };

    if (const auto body = prefixedPayloadBody(text)) {
        // JSON goes first, as the whole JSON text must not be tried as a code while it holds one.
        if (const auto code = parseJsonPayload(*body))
            return found(*code);
        // After the prefix a plain code needs no "ZLT-" start.
        if (const auto code = normalizeInviteCode(*body))
            return found(*code);
    }
    const QUrl uri(text, QUrl::StrictMode);
    if (const auto code = queryInviteCode(uri))
        return found(*code);
    if (const auto code = fragmentInviteCode(uri))
        return found(*code);
    const auto bare = normalizeInviteCode(text);
    // Tested after upper-casing, so "zlt-ab" is accepted, while an ordinary word such as "hello"
    // is not taken for a code.
    if (bare && bare->startsWith(QLatin1String("ZLT-")))
        return found(*bare);
    return std::nullopt;
}

std::optional<QString> extractRestaurantInviteCodeFromQrPayload(const QString &text)
{
    if (const auto data = parseRestaurantInviteQrPayload(text))
        return data->inviteCode;
    return std::nullopt;
}

} // namespace auth
