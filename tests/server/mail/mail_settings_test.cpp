// What the server accepts as its mail relay and its public address, and what it refuses.

#include "server/mail/mail_settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using server::mail::MailSettings;
using server::mail::MailSettingsError;
using server::mail::readMailSettings;

using Values = QHash<QString, QString>;

Values relay(Values extra = {})
{
    Values values{{QStringLiteral("--smtp-url"), QStringLiteral("smtps://relais.bistro.test:465")},
                  {QStringLiteral("--mail-from"), QStringLiteral("Caisse@Bistro.test")},
                  {QStringLiteral("--public-url"), QStringLiteral("https://caisse.bistro.test:8443/")}};
    values.insert(extra);
    return values;
}

QString refusal(const Values &values, const QProcessEnvironment &environment = {}, bool tls = true)
{
    try {
        readMailSettings(values, environment, tls);
    } catch (const MailSettingsError &error) {
        return error.message();
    }
    return {};
}

TEST(MailSettingsTest, WithoutARelayMailsAreOffAndTheirOtherOptionsRefused)
{
    EXPECT_FALSE(readMailSettings({}, {}, true).enabled());
    EXPECT_FALSE(refusal({{QStringLiteral("--public-url"), QStringLiteral("https://a:1")}}).isEmpty());
}

TEST(MailSettingsTest, ARelayNeedsASenderAndAPublicHttpsAddress)
{
    const MailSettings settings = readMailSettings(relay(), {}, true);
    EXPECT_TRUE(settings.enabled());
    EXPECT_EQ(settings.mailFrom, QStringLiteral("caisse@bistro.test"));
    EXPECT_EQ(settings.publicUrl.toString(), QStringLiteral("https://caisse.bistro.test:8443"));
    EXPECT_EQ(settings.firstRetry, std::chrono::seconds(30));
    // smtp:// is allowed: STARTTLS is then required when sending.
    EXPECT_TRUE(refusal(relay({{QStringLiteral("--smtp-url"), QStringLiteral("smtp://relais:587")}})).isEmpty());
    // Plain http pages only on loopback, for a server without TLS.
    EXPECT_TRUE(refusal(relay({{QStringLiteral("--public-url"), QStringLiteral("http://127.0.0.1:9000")}}), {}, false).isEmpty());

    const Values refused[] = {
        relay({{QStringLiteral("--smtp-url"), QStringLiteral("http://relais:25")}}),
        relay({{QStringLiteral("--smtp-url"), QStringLiteral("smtps://user:secret@relais:465")}}),
        relay({{QStringLiteral("--mail-from"), QStringLiteral("pas une adresse")}}),
        relay({{QStringLiteral("--public-url"), QStringLiteral("http://caisse.bistro.test:8443")}}),
        relay({{QStringLiteral("--public-url"), QStringLiteral("https://caisse.bistro.test:8443/sous/dossier")}}),
        relay({{QStringLiteral("--mail-retry-seconds"), QStringLiteral("0")}}),
        relay({{QStringLiteral("--smtp-user"), QStringLiteral("caisse")}}),
    };
    for (const Values &values : refused)
        EXPECT_FALSE(refusal(values).isEmpty()) << values.value(QStringLiteral("--smtp-url")).toStdString();
    Values noPublic = relay();
    noPublic.remove(QStringLiteral("--public-url"));
    EXPECT_FALSE(refusal(noPublic).isEmpty());
    // https pages need the server's certificate.
    EXPECT_FALSE(refusal(relay(), {}, false).isEmpty());
}

TEST(MailSettingsTest, TheRelaysPasswordComesFromAFileOrTheEnvironmentAndIsNeverShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("smtp-password"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("s3cret du relais\n");
    file.close();
    const Values fromFile = relay({{QStringLiteral("--smtp-user"), QStringLiteral("caisse")},
                                   {QStringLiteral("--smtp-password-file"), path}});
    const MailSettings settings = readMailSettings(fromFile, {}, true);
    EXPECT_EQ(settings.smtpPassword, QStringLiteral("s3cret du relais"));
    EXPECT_FALSE(settings.relayText().contains(QStringLiteral("s3cret")));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVANEL_SERVER_SMTP_PASSWORD"), QStringLiteral("Zq9-relais"));
    EXPECT_EQ(readMailSettings(relay({{QStringLiteral("--smtp-user"), QStringLiteral("caisse")}}), environment, true).smtpPassword,
              QStringLiteral("Zq9-relais"));
    const QString both = refusal(fromFile, environment);
    EXPECT_FALSE(both.isEmpty());
    EXPECT_FALSE(both.contains(QStringLiteral("Zq9-relais")));
    const QString unreadable =
        refusal(relay({{QStringLiteral("--smtp-user"), QStringLiteral("caisse")},
                       {QStringLiteral("--smtp-password-file"), dir.filePath(QStringLiteral("absent"))}}));
    EXPECT_TRUE(unreadable.contains(QStringLiteral("absent")));
}

} // namespace
