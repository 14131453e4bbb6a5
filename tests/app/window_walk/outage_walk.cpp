/*
 * Walks the application's windows through a server outage, with devices and an outside script kept
 * in step by marker files. The first device creates a restaurant and an unsent order, checks that
 * sending and editing are refused while the server is away, then sends once it is back. The second
 * device opens a table, is refused in the same way, and presses send again after the first has
 * printed. The helpers return false at the first missing element, and the walks chain them so that
 * nothing runs after a failure.
 */
#include "outage_walk.h"

#include "walk_steps.h"

#include <QDir>
#include <QFile>

namespace walk {
namespace {

const QString kBanner = QStringLiteral("Hors ligne : le serveur est injoignable.");

// The two devices and the script that stops and starts the server meet through files.
QString syncPath(const QString &name)
{
    return QDir(qEnvironmentVariable("ORVANEL_WALK_SYNC")).filePath(name);
}

// The file stays empty: its existence is the sign. Marks are not removed here, so a folder used by
// an earlier run would let the waits pass at once.
void mark(const QString &name)
{
    QFile file(syncPath(name));
    file.open(QIODevice::WriteOnly);
}

bool awaitMark(Walker &w, const QString &name)
{
    // Polls for up to 180 s, as the other side may have long steps of its own before it leaves the
    // mark.
    return w.waitFor([&] { return QFile::exists(syncPath(name)); }, 180000)
        || w.fail(QStringLiteral("no sign ") + name);
}

// Signed in already when the program kept the session.
bool signIn(Walker &w)
{
    // The home screen is looked for first, for 20 s, because a kept session shows no sign-in page
    // at all.
    if (w.find(QStringLiteral("Salle"), 20000))
        return true;
    if (!w.findNamed(QStringLiteral("mailField"), 30000))
        return w.fail(QStringLiteral("no sign-in page"));
    if (!w.type(w.findNamed(QStringLiteral("mailField")), ownerMail())
        || !w.type(w.findNamed(QStringLiteral("passwordField")), kPassword))
        return false;
    QQuickItem *main = w.findNamed(QStringLiteral("mainButton"));
    if (!main || !w.clickItem(main))
        return false;
    return w.find(QStringLiteral("Salle"), 30000) != nullptr || w.fail(QStringLiteral("no home screen"));
}

bool back(Walker &w)
{
    // The back arrow is one of two characters depending on the page. Each gets 3 s, so a page with
    // the second one costs the wait for the first.
    QQuickItem *arrow = w.find(QStringLiteral("\u2190"), 3000);
    if (!arrow)
        arrow = w.find(QStringLiteral("\u2039"), 3000);
    return arrow && w.clickItem(arrow);
}

// A network printer of the role at a local port.
bool printer(Walker &w, const QString &role, const QString &port)
{
    // The role is both the text to click and the name given to the printer; category() later picks
    // the printer by that same text.
    if (!w.click(role))
        return false;
    QQuickItem *ip = w.findNamed(QStringLiteral("ipField"));
    if (!w.type(w.findNamed(QStringLiteral("nameField")), role) || !w.type(ip, QStringLiteral("127.0.0.1")))
        return false;
    QQuickItem *portField = w.findNamed(QStringLiteral("portField"));
    if (!portField || !w.clickItem(portField))
        return false;
    // Emptied first, so that the port typed next does not join text already in the field.
    portField->setProperty("text", QString());
    if (!w.type(portField, port) || !w.clickContaining(QStringLiteral("Enregistrer")))
        return false;
    w.wait(1500);
    return back(w);
}

// Creates the category, opens it and adds one article. It ends inside the category, so the caller
// has to go back before it creates another.
bool category(Walker &w, const QString &name, const QString &role, const QString &article, const QString &price)
{
    if (!w.click(QStringLiteral("+ Ajouter une categorie")) || !w.type(w.field(QStringLiteral("Exemple : Boissons")), name)
        || !w.click(role) || !w.click(QStringLiteral("Ajouter")))
        return false;
    w.wait(1000);
    if (!w.click(name) || !w.click(QStringLiteral("+ Ajouter un article")))
        return false;
    if (!w.type(w.fieldAfter(QStringLiteral("Nom de l'article")), article))
        return false;
    // The price has one of two labels. The longer is tried first, because the plain "Prix" is the
    // fallback for a form without it.
    QQuickItem *priceField = w.fieldAfter(QStringLiteral("Prix sur place"));
    if (!priceField)
        priceField = w.fieldAfter(QStringLiteral("Prix"));
    if (!w.type(priceField, price) || !w.click(QStringLiteral("Ajouter")))
        return false;
    w.wait(1500);
    return true;
}

// The printers come first, since each category is tied to one by name. Food goes to the kitchen
// port and drinks to the bar port, so one order reaches both.
bool setUpRestaurant(Walker &w)
{
    if (!w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Peripheriques et imprimantes")))
        return false;
    if (!printer(w, QStringLiteral("Imprimante Cuisine"), qEnvironmentVariable("ORVANEL_WALK_KITCHEN_PORT"))
        || !printer(w, QStringLiteral("Imprimante Bar"), qEnvironmentVariable("ORVANEL_WALK_BAR_PORT")))
        return false;
    if (!back(w) || !w.click(QStringLiteral("Point de vente")) || !w.click(QStringLiteral("Catalogue")))
        return false;
    if (!category(w, QStringLiteral("Plats"), QStringLiteral("Imprimante Cuisine"), QStringLiteral("Burger"), QStringLiteral("14"))
        || !back(w)
        || !category(w, QStringLiteral("Boissons"), QStringLiteral("Imprimante Bar"), QStringLiteral("Coca"), QStringLiteral("3.50")))
        return false;
    return backToTabs(w);
}

// Table 1 opened, a burger and a coca added, nothing sent.
bool openTableWithTwoLines(Walker &w)
{
    if (!w.click(QStringLiteral("Salle")))
        return false;
    QQuickItem *add = w.findNamed(QStringLiteral("addTableButton"));
    if (!add || !w.clickItem(add) || !w.click(QStringLiteral("Passer")))
        return w.fail(QStringLiteral("no table opened"));
    // Pressing "Ajouter" is repeated until the categories show. After one burger and one coca the
    // confirm button has to read "Ajouter 2", which also checks that both were counted.
    if (!w.clickUntil(QString::fromUtf8("\xF0\x9F\x9B\x92 Ajouter"), QStringLiteral("Plats")) || !w.click(QStringLiteral("Plats"))
        || !w.click(QStringLiteral("Burger")) || !w.click(QStringLiteral("Boissons")) || !w.click(QStringLiteral("Coca"))
        || !w.clickContaining(QStringLiteral("Ajouter 2")))
        return false;
    return w.findContaining(QStringLiteral("Envoyer"), 15000) != nullptr;
}

bool press(Walker &w, const QString &name)
{
    QQuickItem *item = w.findNamed(name);
    return item && w.clickItem(item);
}

// Matches a part of the text, for up to 20 s, so the rest of the message may vary.
bool awaitMessage(Walker &w, const QString &part)
{
    return w.findContaining(part, 20000) != nullptr || w.fail(QStringLiteral("no message ") + part);
}

} // namespace

bool walkOutageFirstDevice(Walker &w)
{
    w.resize(1280, 720);
    if (!signUp(w) || !createRestaurant(w) || !setUpRestaurant(w) || !openTableWithTwoLines(w))
        return false;
    w.shot(QStringLiteral("before"));
    // Left once the order is on screen and unsent; from here the server may be stopped.
    mark(QStringLiteral("first-ready"));
    if (!awaitMark(w, QStringLiteral("server-away")) || !w.findContaining(kBanner, 30000))
        return w.fail(QStringLiteral("no banner"));
    w.shotWideAndNarrow(QStringLiteral("banner"));
    if (!press(w, QStringLiteral("sendButton")) || !awaitMessage(w, QStringLiteral("Serveur injoignable : rien n'est imprime")))
        return false;
    w.shot(QStringLiteral("send_refused"));
    w.wait(4500);
    if (!w.click(QStringLiteral("+")) || !awaitMessage(w, QStringLiteral("Modification non enregistree")))
        return false;
    w.shot(QStringLiteral("plus_refused"));
    w.wait(4500);
    // The third refusal is in the picker: the burger is chosen but cannot be added, and the picker
    // stays open with it. The send after the server's return relies on that.
    if (!w.clickUntil(QString::fromUtf8("\xF0\x9F\x9B\x92 Ajouter"), QStringLiteral("Plats")) || !w.click(QStringLiteral("Plats"))
        || !w.click(QStringLiteral("Burger")) || !w.clickContaining(QStringLiteral("Ajouter "))
        || !awaitMessage(w, QStringLiteral("ajout impossible avant son retour")))
        return false;
    w.shotWideAndNarrow(QStringLiteral("picker_refused"));
    mark(QStringLiteral("first-sent"));
    if (!awaitMark(w, QStringLiteral("server-back")))
        return false;
    // Both the exact and the partial search must find nothing. The partial one gets no time of its
    // own, since waitFor already repeats the test for up to 60 s.
    if (!w.waitFor([&] { return !w.shows(kBanner) && w.findContaining(kBanner, 0) == nullptr; }, 60000))
        return w.fail(QStringLiteral("banner still shown"));
    // The burger kept in the picker goes in now, then "Envoyer" prints each line once.
    if (!w.clickContaining(QStringLiteral("Ajouter ")) || !awaitMessage(w, QStringLiteral(" ajoute")))
        return false;
    w.wait(1500);
    if (!press(w, QStringLiteral("sendButton")) || !awaitMessage(w, QStringLiteral("Impression envoyee")))
        return false;
    w.wait(2000);
    w.shot(QStringLiteral("sent_once_back"));
    // Left after the print message and 2 s more, so that the second device presses send on lines
    // already printed.
    mark(QStringLiteral("first-printed"));
    // Keeps this device running while the second makes its last attempt.
    return awaitMark(w, QStringLiteral("second-done"));
}

bool walkOutageSecondAccount(Walker &w)
{
    w.resize(1280, 720);
    if (!signUp(w) || !w.findNamed(QStringLiteral("createButton"), 30000))
        return w.fail(QStringLiteral("no account without a restaurant"));
    // Tells the script that the account exists; the wait below then holds the window open, as no
    // walk here leaves the mark it names.
    mark(QStringLiteral("second-signed-up"));
    // The script makes the account a member of the restaurant, then starts the program again.
    return awaitMark(w, QStringLiteral("never"));
}

bool walkOutageSecondDevice(Walker &w)
{
    w.resize(1280, 720);
    if (!signIn(w) || !w.click(QStringLiteral("Salle")))
        return false;
    // The name is matched by its start because the table's own id follows. The 30 s leave time for
    // the table made on the other device to arrive.
    QQuickItem *cell = w.findNamedStarting(QStringLiteral("tableCell_table_"), 30000);
    if (!cell || !w.clickItem(cell) || !w.clickContaining(QStringLiteral("Ouvrir")))
        return w.fail(QStringLiteral("no table to open"));
    if (!w.findNamed(QStringLiteral("sendButton")))
        return w.fail(QStringLiteral("no order page"));
    mark(QStringLiteral("second-ready"));
    if (!awaitMark(w, QStringLiteral("server-away")) || !w.findContaining(kBanner, 30000))
        return w.fail(QStringLiteral("no banner"));
    if (!press(w, QStringLiteral("sendButton")) || !awaitMessage(w, QStringLiteral("Serveur injoignable : rien n'est imprime")))
        return false;
    w.shot(QStringLiteral("send_refused"));
    mark(QStringLiteral("second-sent"));
    // From here the server is back and the first device has printed the shared order.
    if (!awaitMark(w, QStringLiteral("first-printed")))
        return false;
    w.wait(3000);
    // The result is not checked: with the lines already sent the button may not be there, and in
    // both cases the walk goes on to the shot.
    press(w, QStringLiteral("sendButton"));
    w.wait(3000);
    w.shot(QStringLiteral("after_first_printed"));
    // Frees the first device, whose walk ends on this mark.
    mark(QStringLiteral("second-done"));
    return true;
}

} // namespace walk
