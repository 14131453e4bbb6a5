/*
 * Drives the program's window through printing on two pretend network printers, then through
 * saving a quote's PDF. The pretend printers are listening sockets on the loopback address, and
 * the walk takes a ticket as printed from their count of closed connections rather than from what
 * the screen says. Small helpers fill in the settings, catalogue and order pages, and leave the
 * window where the next step expects it. The quote walk has to follow the print walk in the same
 * session, since it orders the Coca created there. A step that fails ends its walk with false.
 */
#include "walk_print.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace walk {
namespace {

// A network printer on this machine: refuses while it is off, then keeps each connection's
// bytes in a file of the walk's folder once the program closes it.
class Printer : public QObject {
public:
    Printer(QString name, QString folder) : m_name(std::move(name)), m_folder(std::move(folder))
    {
        // The port is taken, then let go: nothing answers on it until the printer is on.
        QTcpServer probe;
        // Port 0 asks the system for a free port. The probe closes when the constructor ends, so
        // the number can be saved in the program's settings before anything listens on it.
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    quint16 port() const { return m_port; }
    int tickets() const { return m_tickets; }
    bool switchOn()
    {
        // Connected before listening starts, so that no connection arrives without a handler. The
        // loop takes all the connections already waiting, as several may have queued up.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // On the heap because one ticket can arrive in several readyRead signals: both
                // handlers append to the same buffer, and the disconnected one frees it after its
                // last read.
                auto *bytes = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] { *bytes += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket, bytes] {
                    *bytes += socket->readAll();
                    // The count rises when the connection closes, so a ticket that is counted has
                    // had its bytes read. It also numbers the files: the bar's first one is
                    // bar_1.escpos. It rises even if the file cannot be opened.
                    QFile file(m_folder + QStringLiteral("/%1_%2.escpos").arg(m_name).arg(++m_tickets));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(*bytes);
                    delete bytes;
                    socket->deleteLater();
                });
            }
        });
        // The port is the one chosen in the constructor, so the address saved in the program stays
        // valid however often the printer goes off and on.
        return m_server.listen(QHostAddress::LocalHost, m_port);
    }
    void switchOff()
    {
        m_server.close();
        // switchOn connects the handler again; without this, a second handler would pile up on the
        // first after an off and on.
        disconnect(&m_server, nullptr, this, nullptr);
    }

private:
    QString m_name;
    QString m_folder;
    quint16 m_port = 0;
    QTcpServer m_server;
    // Not reset by switchOff, so a wait for a later ticket has to count the earlier ones.
    int m_tickets = 0;
};

// Starts and ends on the page that lists the printers, so that calls can follow one another;
// finding "Imprimantes" after the arrow confirms the return.
bool setPrinter(Walker &w, const QString &role, quint16 port)
{
    if (!w.click(role))
        return w.fail(QStringLiteral("no page for ") + role);
    if (!w.type(w.field(QStringLiteral("Exemple : 192.168.1.50")), QStringLiteral("127.0.0.1"))
        || !w.type(w.field(QStringLiteral("9100")), QString::number(port)) || !w.clickContaining(QStringLiteral("Enregistrer")))
        return false;
    w.wait(1500);
    QQuickItem *back = w.find(QStringLiteral("\u2190"), 3000);
    return (back && w.clickItem(back) && w.find(QStringLiteral("Imprimantes"))) || w.fail(QStringLiteral("not back from ") + role);
}

// Starts and ends on the catalogue page: the last arrow leaves the new category, so the next call
// finds "+ Ajouter une categorie" again.
bool categoryWithArticle(Walker &w, const QString &category, const QString &printer, const QString &article,
                         const QString &price)
{
    if (!w.click(QStringLiteral("+ Ajouter une categorie")) || !w.type(w.field(QStringLiteral("Exemple : Boissons")), category))
        return false;
    QQuickItem *choice = w.find(printer);
    if (!choice || !w.clickItem(choice) || !w.click(QStringLiteral("Ajouter")))
        return w.fail(QStringLiteral("no printer choice ") + printer);
    if (!w.click(category) || !w.click(QStringLiteral("+ Ajouter un article"))
        || !w.type(w.fieldAfter(QStringLiteral("Nom de l'article")), article))
        return false;
    // The price may stand under either of two labels; the more precise one is tried first.
    QQuickItem *field = w.fieldAfter(QStringLiteral("Prix sur place"));
    if (!field)
        field = w.fieldAfter(QStringLiteral("Prix"));
    if (!w.type(field, price) || !w.click(QStringLiteral("Ajouter")))
        return false;
    w.wait(1500);
    QQuickItem *back = w.find(QStringLiteral("\u2190"), 3000);
    return back && w.clickItem(back);
}

bool addArticle(Walker &w, const QString &category, const QString &article)
{
    return w.clickUntil(QString::fromUtf8("\xF0\x9F\x9B\x92 Ajouter"), category) && w.click(category) && w.click(article)
        && w.clickContaining(QStringLiteral("Ajouter "));
}

bool addAndSend(Walker &w, const QString &category, const QString &article)
{
    if (!addArticle(w, category, article))
        return false;
    // Looked up once the article is in the order. The same named button later serves to retry a
    // refused ticket.
    QQuickItem *send = w.findNamed(QStringLiteral("sendButton"));
    return (send && w.clickItem(send)) || w.fail(QStringLiteral("nothing to send"));
}

} // namespace

bool walkPrintRetry(Walker &w, const QString &folder)
{
    // Both printers live until this function returns, after which nothing of theirs listens on the
    // saved ports. The bar stays off for now, but its port is already known and can be entered in
    // the settings.
    Printer bar(QStringLiteral("bar"), folder);
    Printer kitchen(QStringLiteral("kitchen"), folder);
    if (!kitchen.switchOn())
        return w.fail(QStringLiteral("no kitchen printer"));
    if (!w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Peripheriques et imprimantes"))
        || !setPrinter(w, QStringLiteral("Imprimante Bar"), bar.port())
        || !setPrinter(w, QStringLiteral("Imprimante Cuisine"), kitchen.port()))
        return false;
    QQuickItem *back = w.find(QStringLiteral("\u2190"), 3000);
    if (!back || !w.clickItem(back) || !w.click(QStringLiteral("Point de vente")) || !w.click(QStringLiteral("Catalogue")))
        return w.fail(QStringLiteral("no catalogue"));
    if (!categoryWithArticle(w, QStringLiteral("Boissons"), QStringLiteral("Imprimante Bar"), QStringLiteral("Coca"),
                             QStringLiteral("3.50"))
        || !categoryWithArticle(w, QStringLiteral("Pizzas"), QStringLiteral("Imprimante Cuisine"), QStringLiteral("Reine"),
                                QStringLiteral("12.50")))
        return false;
    // Goes up one page per round until "Salle" shows, for five rounds at most. If the tabs are
    // still not reached, the click on "Emporter" below is what fails.
    for (int i = 0; i < 5 && !w.shows(QStringLiteral("Salle")); ++i)
        if (QQuickItem *up = w.find(QStringLiteral("\u2190"), 2000))
            w.clickItem(up);

    // A takeaway order of a pizza: its kitchen ticket goes to the kitchen printer.
    if (!w.click(QStringLiteral("Emporter")))
        return false;
    QQuickItem *tile = w.findNamed(QStringLiteral("newTakeawayTile"));
    if (!tile || !w.clickItem(tile) || !addAndSend(w, QStringLiteral("Pizzas"), QStringLiteral("Reine")))
        return w.fail(QStringLiteral("no takeaway sent"));
    // Waits on the printer's own count, which proves that the bytes arrived and the program closed
    // the connection.
    if (!w.waitFor([&] { return kitchen.tickets() >= 1; }, 15000))
        return w.fail(QStringLiteral("no kitchen ticket"));
    w.wait(1000);
    w.shot(QStringLiteral("print_takeaway_sent_1280"));
    QQuickItem *leave = w.find(QStringLiteral("\u2190"), 3000);
    if (leave)
        w.clickItem(leave);

    // A table's Coca to the bar printer, which is off.
    if (!w.click(QStringLiteral("Salle")))
        return false;
    QQuickItem *add = w.findNamed(QStringLiteral("addTableButton"));
    if (!add || !w.clickItem(add) || !w.click(QStringLiteral("Passer")) || !addAndSend(w, QStringLiteral("Boissons"), QStringLiteral("Coca")))
        return w.fail(QStringLiteral("no table sent"));
    // The queue's answer follows "1 article ajoute." in the messages.
    if (!w.findContaining(QStringLiteral("Impression indisponible pour Imprimante Bar"), 10000))
        return w.fail(QStringLiteral("the refusal is not said"));
    w.shot(QStringLiteral("print_bar_refused_1280"));
    // The automatic retries (1.5 s apart, three attempts in all) are spent; the button retries.
    w.wait(5000);
    // Three attempts 1.5 s apart end about 3 s after the first, so the 5 s wait outlasts them. The
    // ticket awaited below therefore has to come from the button.
    QQuickItem *send = w.findNamed(QStringLiteral("sendButton"));
    if (!send || !send->isEnabled() || !w.findContaining(QStringLiteral("Impression a retenter"), 3000))
        return w.fail(QStringLiteral("the retry button is not offered"));
    w.shot(QStringLiteral("print_retry_offered_1280"));
    // The printer is on before the click, so that the retry finds its port open.
    if (!bar.switchOn() || !w.clickItem(send))
        return w.fail(QStringLiteral("no retry"));
    if (!w.waitFor([&] { return bar.tickets() >= 1; }, 15000))
        return w.fail(QStringLiteral("the retried ticket did not print"));
    w.wait(800);
    w.shot(QStringLiteral("print_retried_1280"));

    // Another table's drink while the printer is off again; it is back within the automatic
    // retries: the ticket prints with no tap.
    bar.switchOff();
    leave = w.find(QStringLiteral("\u2190"), 3000);
    if (!leave || !w.clickItem(leave) || !w.clickItem(w.findNamed(QStringLiteral("addTableButton")))
        || !w.click(QStringLiteral("Passer")) || !addAndSend(w, QStringLiteral("Boissons"), QStringLiteral("Coca")))
        return w.fail(QStringLiteral("no second table sent"));
    // Long enough for the first attempt to meet the closed port, yet shorter than the 1.5 s before
    // the second, which should find the printer back.
    w.wait(800);
    if (!bar.switchOn())
        return w.fail(QStringLiteral("bar printer not back"));
    // Two, because the ticket printed by the button is still in the count.
    if (!w.waitFor([&] { return bar.tickets() >= 2; }, 15000))
        return w.fail(QStringLiteral("the automatic retry did not come"));
    w.wait(1500);
    w.shot(QStringLiteral("print_retried_automatically_1280"));
    return true;
}

bool walkQuotePdf(Walker &w)
{
    // A quote of a table not yet sent, its PDF saved: the screen says where, and whether a
    // viewer took it.
    QQuickItem *leave = w.find(QStringLiteral("\u2190"), 3000);
    // The arrow leaves the table page on which walkPrintRetry ended. The Coca is added to the new
    // table but not sent, so no printer is needed.
    if (!leave || !w.clickItem(leave) || !w.clickItem(w.findNamed(QStringLiteral("addTableButton")))
        || !w.click(QStringLiteral("Passer")) || !addArticle(w, QStringLiteral("Boissons"), QStringLiteral("Coca")))
        return w.fail(QStringLiteral("no table for the quote"));
    if (!w.click(QStringLiteral("Paiement et actions de fin")) || !w.click(QStringLiteral("Creer un devis")))
        return w.fail(QStringLiteral("no quote offered"));
    if (!w.type(w.fieldAfter(QStringLiteral("Nom du client")), QStringLiteral("Dupont")) || !w.click(QStringLiteral("Creer")))
        return w.fail(QStringLiteral("no quote dialog"));
    if (!w.clickContaining(QStringLiteral("Enregistrer / partager le PDF")))
        return w.fail(QStringLiteral("no export sheet"));
    if (!w.findContaining(QStringLiteral("PDF enregistre : "), 15000))
        return w.fail(QStringLiteral("the saved PDF is not said"));
    w.shot(QStringLiteral("quote_pdf_saved_1280"));
    // This machine has no PDF viewer: its opener tries every browser it knows, then gives up.
    if (!w.findContaining(QStringLiteral("Aucune application n'a pu l'ouvrir"), 25000))
        return w.fail(QStringLiteral("the unopened PDF is not said"));
    w.shot(QStringLiteral("quote_pdf_not_opened_1280"));
    return true;
}

} // namespace walk
