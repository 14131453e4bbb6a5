// The mails and pages of the account links, without a server: what a relay and a browser get.

#include "server/accounts/mail_links.h"
#include "server/mail/account_mail.h"
#include "server/mail/account_pages.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace server;
using namespace server::mail;

// The decoded body of the MIME part of that type.
QString partOf(const QByteArray &message, const QByteArray &type)
{
    const qsizetype start = message.indexOf("Content-Type: " + type);
    if (start < 0)
        return {};
    const qsizetype bodyStart = message.indexOf("\r\n\r\n", start) + 4;
    const qsizetype bodyEnd = message.indexOf("\r\n--", bodyStart);
    return QString::fromUtf8(QByteArray::fromBase64(message.mid(bodyStart, bodyEnd - bodyStart).replace("\r\n", "")));
}

TEST(AccountMailTextTest, EachMailCarriesItsLinkInPlainTextAndHtmlAndSaysWhatToDoIfNotAsked)
{
    const QUrl publicUrl(QStringLiteral("https://caisse.bistro.test:8443"));
    const QString token = mail_links::newToken();
    const struct {
        QString kind;
        QString path;
        QString notAsked;
    } kinds[] = {
        {mail_links::passwordReset, QStringLiteral("/reinitialisation"), QStringLiteral("Si vous n'avez rien demandé")},
        {mail_links::verifyEmail, QStringLiteral("/verification"), QStringLiteral("Si vous n'avez pas créé ce compte")},
    };
    for (const auto &kind : kinds) {
        const QUrl link = mailLink(publicUrl, kind.kind, token);
        EXPECT_EQ(link.toString(), QStringLiteral("https://caisse.bistro.test:8443%1?jeton=%2").arg(kind.path, token));
        const QByteArray message = mimeMessage(accountMail(kind.kind, QStringLiteral("lea@bistro.test"), link),
                                               QStringLiteral("caisse@bistro.test"), QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(message.contains("To: <lea@bistro.test>\r\n"));
        EXPECT_TRUE(message.contains("From: =?UTF-8?B?"));
        EXPECT_TRUE(message.contains("@bistro.test>\r\nMIME-Version: 1.0"));
        const QString text = partOf(message, "text/plain");
        const QString html = partOf(message, "text/html");
        for (const QString &body : {text, html}) {
            EXPECT_TRUE(body.contains(link.toString(QUrl::FullyEncoded))) << body.toStdString();
            EXPECT_TRUE(body.contains(QStringLiteral("Zelto Restaurants"))) << body.toStdString();
        }
        EXPECT_TRUE(text.contains(kind.notAsked)) << text.toStdString();
        EXPECT_TRUE(html.contains(escapeHtml(kind.notAsked))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"%1\">").arg(link.toString(QUrl::FullyEncoded))));
    }
}

TEST(AccountMailTextTest, TokensAreRandom256BitsAndOnlyWellFormedOnesHaveAHash)
{
    const QString first = mail_links::newToken();
    EXPECT_EQ(first.size(), 43);
    EXPECT_EQ(QByteArray::fromBase64(first.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    EXPECT_NE(first, mail_links::newToken());
    EXPECT_EQ(mail_links::tokenHash(first).size(), 32);
    for (const QString &bad : {QString(), first.left(42), first + QLatin1Char('A'), QString(first).replace(0, 1, QLatin1Char('\''))})
        EXPECT_TRUE(mail_links::tokenHash(bad).isEmpty()) << bad.toStdString();
}

TEST(AccountPagesTest, EveryPageSendsNoReferrerNoCookieAndNoCache)
{
    const QByteArray answers[] = {
        pages::resetForm(QStringLiteral("a@b.fr"), mail_links::newToken()),
        pages::resetDone(),
        pages::verifyForm(QStringLiteral("a@b.fr"), mail_links::newToken()),
        pages::verifyDone(),
        pages::spentLink(mail_links::passwordReset, LinkState::Used),
        pages::notFound(),
        pages::refused(400),
        pages::unavailable(),
    };
    for (const QByteArray &answer : answers) {
        const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
        EXPECT_TRUE(head.contains("\r\nReferrer-Policy: no-referrer\r\n")) << head.constData();
        EXPECT_TRUE(head.contains("\r\nCache-Control: no-store\r\n")) << head.constData();
        EXPECT_FALSE(head.toLower().contains("set-cookie")) << head.constData();
        const qsizetype length = head.mid(head.indexOf("Content-Length: ") + 16).split('\r').first().toLongLong();
        EXPECT_EQ(length, answer.size() - head.size() - 4);
    }
}

TEST(AccountPagesTest, WhatThePagesShowIsEscaped)
{
    const QString hostile = QStringLiteral("\"><script>alert('x')</script>");
    const QString page = QString::fromUtf8(pages::resetForm(hostile, hostile, hostile));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(page.contains(QStringLiteral("&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)")));
}

TEST(AccountPagesTest, SpentLinksSayWhyAndWhatToDo)
{
    const struct {
        QString kind;
        LinkState state;
        int status;
        QString says;
    } cases[] = {
        {mail_links::passwordReset, LinkState::Used, 410, QStringLiteral("Ce lien a deja servi")},
        {mail_links::passwordReset, LinkState::Expired, 410, QStringLiteral("il vaut une heure")},
        {mail_links::passwordReset, LinkState::Unknown, 404, QStringLiteral("n'est pas valable")},
        {mail_links::verifyEmail, LinkState::Expired, 410, QStringLiteral("il vaut 24 heures")},
        {mail_links::verifyEmail, LinkState::Used, 410, QStringLiteral("a ete confirmee a sa premiere ouverture")},
        {mail_links::verifyEmail, LinkState::Unknown, 404, QStringLiteral("reste utilisable sans cette confirmation")},
    };
    for (const auto &c : cases) {
        const QString page = QString::fromUtf8(pages::spentLink(c.kind, c.state));
        EXPECT_TRUE(page.startsWith(QStringLiteral("HTTP/1.1 %1 ").arg(c.status))) << page.left(40).toStdString();
        EXPECT_TRUE(page.contains(escapeHtml(c.says))) << c.says.toStdString();
        // No screen of the application asks for a new address check.
        if (c.kind == mail_links::verifyEmail) {
            EXPECT_FALSE(page.contains(QStringLiteral("depuis l"))) << page.toStdString();
        }
    }
}

TEST(AccountPagesTest, RequestsAreReadWholeWithinTheirBounds)
{
    using State = PageRequestReading::State;
    const QByteArray post = "POST /reinitialisation HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                            "content-length: 43\r\n\r\njeton=abc&motdepasse=a+b%26c&confirmation=z";
    const struct {
        QByteArray received;
        State state;
        int refusal;
    } cases[] = {
        {"GET /reinitialisation?jeton=abc HTTP/1.1\r\nHost: x\r", State::Incomplete, 0},
        {"GET /reinitialisation?jeton=abc HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, 0},
        {post.left(post.size() - 1), State::Incomplete, 0},
        {post, State::Complete, 0},
        {"DELETE / HTTP/1.1\r\n\r\n", State::Refused, 405},
        {"GET nowhere\r\n\r\n", State::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: nine\r\n\r\n", State::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 999999\r\n\r\n", State::Refused, 413},
        {"GET /" + QByteArray(maxPageHeadBytes, 'a'), State::Refused, 413},
    };
    for (const auto &c : cases) {
        const PageRequestReading reading = readPageRequest(c.received);
        EXPECT_EQ(reading.state, c.state) << c.received.left(60).constData();
        EXPECT_EQ(reading.refusal, c.refusal) << c.received.left(60).constData();
    }
    const PageRequest form = readPageRequest(post).request;
    EXPECT_EQ(form.path, QStringLiteral("/reinitialisation"));
    EXPECT_EQ(form.form.value(QStringLiteral("jeton")), QStringLiteral("abc"));
    EXPECT_EQ(form.form.value(QStringLiteral("motdepasse")), QStringLiteral("a b&c"));
    EXPECT_EQ(form.form.value(QStringLiteral("confirmation")), QStringLiteral("z"));
    EXPECT_EQ(readPageRequest("GET /verification?jeton=t%2Bu HTTP/1.1\r\n\r\n").request.query.value(QStringLiteral("jeton")),
              QStringLiteral("t+u"));
}

} // namespace
