/*
 * Checks what the reservation card's call and SMS actions send out, and how message templates are
 * filled in. A recording launcher stands in for the platform and a lambda stands in for the
 * clipboard, so a test reads the link that was tried, the text that was copied and the message
 * returned for the user. An empty message means there is nothing to tell the user.
 */
#include "features/reservations/application/reservation_card_actions.h"
#include "features/reservations/application/reservation_contact_links.h"
#include "features/reservations/domain/reservation_message_template.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <stdexcept>

using namespace reservations;

namespace {

// Records every link; answers as told, or fails with an error.
class RecordingUrlLauncher final : public plugins::UrlLauncherPlugin {
public:
    enum class Answer { opened, refused, error };
    Answer answer = Answer::opened;
    QStringList links;

    bool launchUrl(const QUrl &url) override
    {
        // The link is recorded before the answer is decided, so refused and failing launches count
        // in links too.
        links << url.toString(QUrl::FullyEncoded);
        if (answer == Answer::error)
            throw std::runtime_error("pas de messagerie");
        return answer == Answer::opened;
    }
};

Reservation friday(const QString &name, const QString &phone)
{
    Reservation r;
    r.customerName = name;
    r.phone = phone;
    r.guests = 4;
    r.reservedAt = QDateTime(QDate(2025, 6, 13), QTime(19, 30), Qt::LocalTime);
    return r;
}

QString smsBody(const QString &link)
{
    // Takes everything after the first "?body=", so a body that itself contained that text would
    // come back whole.
    const QString encoded = link.section(QStringLiteral("?body="), 1);
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}

} // namespace

TEST(ReservationCardActions, CallsTheSanitizedNumberOrCopiesIt)
{
    RecordingUrlLauncher launcher;
    QStringList copied;
    const ReservationCardActions actions(&launcher, [&](const QString &text) { copied << text; });
    const auto dupont = friday("Dupont", "+33 6 12-34.56.78");

    EXPECT_EQ(actions.callClient(dupont), "");
    // Spaces, hyphen and dots are dropped from the number while the leading plus stays.
    EXPECT_EQ(launcher.links, QStringList{"tel:+33612345678"});
    EXPECT_TRUE(copied.isEmpty());

    launcher.answer = RecordingUrlLauncher::Answer::refused;
    EXPECT_EQ(actions.callClient(dupont), "Impossible d’ouvrir l’appel. Numéro copié.");
    EXPECT_EQ(copied, QStringList{"+33612345678"});

    launcher.answer = RecordingUrlLauncher::Answer::error;
    EXPECT_EQ(actions.callClient(dupont), "Erreur lors de l’appel : pas de messagerie");
    // The count is still 1 from the refusal above: an error during a call copies nothing, whereas
    // the SMS action copies in both cases.
    EXPECT_EQ(copied.size(), 1);

    // Nothing dialable is left of " - ", so no launch is tried. The three links are the opened,
    // refused and failed calls above.
    EXPECT_EQ(actions.callClient(friday("Sans", " - ")), "");
    EXPECT_EQ(launcher.links.size(), 3);
}

TEST(ReservationCardActions, SendsTheExactTextAsTheSmsBody)
{
    RecordingUrlLauncher launcher;
    QStringList copied;
    const ReservationCardActions actions(&launcher, [&](const QString &text) { copied << text; });
    const auto dupont = friday("Dupont", "06 12 34 56 78");
    // The text holds characters with a meaning of their own in a URL (#, &, +, ?, %, =), a line
    // break and accents. Left raw, a # would start the fragment and cut the message short.
    const QString text = QStringLiteral("Table #4 & 2 enfants + 1 bébé ? 50%=ok\nÀ bientôt");

    EXPECT_EQ(actions.deliverSmsOrCopy(dupont, text), "");
    ASSERT_EQ(launcher.links.size(), 1);
    EXPECT_TRUE(launcher.links[0].startsWith("sms:0612345678?body=")) << launcher.links[0].toStdString();
    EXPECT_FALSE(launcher.links[0].section("?body=", 1).contains(QRegularExpression("[+&# ]")));
    EXPECT_EQ(smsBody(launcher.links[0]), text);

    launcher.answer = RecordingUrlLauncher::Answer::refused;
    EXPECT_EQ(actions.deliverSmsOrCopy(dupont, text), "Impossible d’ouvrir le SMS. Message copié.");
    launcher.answer = RecordingUrlLauncher::Answer::error;
    EXPECT_EQ(actions.deliverSmsOrCopy(dupont, text), "Erreur SMS. Message copié. (pas de messagerie)");
    EXPECT_EQ(copied, (QStringList{text, text}));
}

TEST(ReservationCardActions, FillsTheTemplatePlaceholders)
{
    const auto confirmation = ReservationMessageTemplate::defaults().value(0).message;
    // A name made only of blanks is replaced by "Client", and the date and time come out in French
    // from the reservation's local time.
    EXPECT_EQ(contactlinks::interpolate(confirmation, friday("  ", ""), "Le Bistrot du Port"),
              "Bonjour Client, nous vous confirmons avec plaisir votre réservation chez Le Bistrot du Port pour le "
              "vendredi 13 juin à 19:30.");
    // A repeated placeholder is filled at each occurrence, and an unknown one stays in the text as
    // typed.
    EXPECT_EQ(contactlinks::interpolate("{personnes} pers {nom}{nom} {inconnu}", friday("Léa", ""), "X"),
              "4 pers LéaLéa {inconnu}");
}
