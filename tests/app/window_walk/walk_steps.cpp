/*
 * Plays a restaurant's first evening through the program's window: an account and a restaurant are
 * made, then a catalogue, an order, its payment and a look at the figures, followed by a
 * customer's account, opening hours and a reservation. Steps find items by their text or object
 * name, act on them, and check what the screen shows next, with screenshots on the way. They share
 * no variables; what links them is the program's own state, so their order matters: the order
 * needs the article from the catalogue, and the payment needs the order page left open. The first
 * step to fail stops the walk.
 */
#include "walk_steps.h"

#include <QTest>

namespace walk {

bool signUp(Walker &w)
{
    // The long timeout leaves the program time to start and draw its first page.
    if (!w.findNamed(QStringLiteral("mailField"), 30000))
        return w.fail(QStringLiteral("no sign-in page"));
    // The show-password button, drawn by the fonts of a fresh machine, before and after a click.
    w.shot(QStringLiteral("login_icons"));
    // Clicked twice in all, so the password is hidden again before the form is filled in.
    QQuickItem *eye = w.findNamed(QStringLiteral("passwordEye"));
    if (!eye || !w.clickItem(eye))
        return w.fail(QStringLiteral("no show-password button"));
    w.shot(QStringLiteral("login_icons_password_shown"));
    if (!w.clickItem(eye))
        return false;
    // Pressed before the name, username, telephone and job fields are looked up, as they belong to
    // the sign-up form and not to signing in.
    QQuickItem *mode = w.findNamed(QStringLiteral("modeButton"));
    if (!mode || !w.clickItem(mode))
        return false;
    if (!w.type(w.field(QStringLiteral("Nom complet")), QStringLiteral("Claire Martin"))
        || !w.type(w.field(QStringLiteral("Username")), QStringLiteral("claire"))
        || !w.type(w.field(QStringLiteral("Telephone")), QStringLiteral("0612345678"))
        || !w.type(w.field(QStringLiteral("Poste / fonction")), QStringLiteral("Gerante")))
        return false;
    if (!w.type(w.findNamed(QStringLiteral("mailField")), ownerMail()) || !w.type(w.findNamed(QStringLiteral("passwordField")), kPassword))
        return false;
    // Success here means that the form was submitted, not that the account exists.
    // createRestaurant finds that out by waiting for its button.
    QQuickItem *main = w.findNamed(QStringLiteral("mainButton"));
    if (!main || !w.clickItem(main))
        return false;
    return true;
}

bool createRestaurant(Walker &w)
{
    // Waits up to 30 s because signUp returns right after its last click, while the account may
    // still be in the making.
    QQuickItem *create = w.findNamed(QStringLiteral("createButton"), 30000);
    if (!create || !w.clickItem(create))
        return w.fail(QStringLiteral("no restaurant to create"));
    if (!w.type(w.field(QStringLiteral("Nom du restaurant")), QStringLiteral("Chez Claire")) || !w.click(QStringLiteral("Creer")))
        return false;
    // "Regl." is one of the home screen's tabs, so finding it shows that the restaurant was
    // created and opened.
    return w.find(QStringLiteral("Regl."), 30000) != nullptr || w.fail(QStringLiteral("no home screen"));
}

// Can be called from the tabs themselves: the loop then runs zero times. Steps that begin with it
// do not depend on the page where the previous one stopped.
bool backToTabs(Walker &w)
{
    // Back through the settings pages to the tabs.
    for (int i = 0; i < 5 && !w.shows(QStringLiteral("Salle")); ++i) {
        // Pages draw their back button with one of two arrow characters, so the second is tried
        // when the first is not found. A round that finds neither clicks nothing, and the check
        // after the loop decides.
        QQuickItem *back = w.find(QStringLiteral("\u2190"), 2000);
        if (!back)
            back = w.find(QStringLiteral("\u2039"), 2000);
        if (back)
            w.clickItem(back);
    }
    return w.find(QStringLiteral("Salle")) != nullptr || w.fail(QStringLiteral("no tabs"));
}

namespace {

// A category made through its dialog; the dialog scrolled down, closed and opened again
// opens at its top.
bool catalog(Walker &w)
{
    if (!w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Point de vente")) || !w.click(QStringLiteral("Catalogue"))
        || !w.click(QStringLiteral("+ Ajouter une categorie")))
        return false;
    QQuickItem *name = w.field(QStringLiteral("Exemple : Boissons"));
    if (!w.type(name, QStringLiteral("Pizzas")))
        return false;
    // The category goes without a printer, so the order sent later in this walk needs none to be
    // set up.
    QQuickItem *noPrinter = w.find(QStringLiteral("Aucune imprimante autorisée"));
    if (!noPrinter || !w.clickItem(noPrinter))
        return w.fail(QStringLiteral("no printer switch"));
    // Scrolled to its last switch before it is left.
    if (QQuickItem *last = w.find(QStringLiteral("Divisible en suppléments")))
        w.ensureVisible(last);
    if (!w.click(QStringLiteral("Annuler")) || !w.click(QStringLiteral("+ Ajouter une categorie")))
        return false;
    // Taken before anything is typed or clicked in the reopened dialog, since either could scroll
    // it and hide where it opened.
    w.shotWideAndNarrow(QStringLiteral("category_dialog_reopened"));
    if (!w.type(w.field(QStringLiteral("Exemple : Boissons")), QStringLiteral("Pizzas")))
        return false;
    // Looked up again and clicked again: the earlier item belonged to the cancelled dialog, and so
    // did its choice.
    noPrinter = w.find(QStringLiteral("Aucune imprimante autorisée"));
    if (!noPrinter || !w.clickItem(noPrinter) || !w.click(QStringLiteral("Ajouter")))
        return false;
    // An article of 12.50 in it.
    if (!w.click(QStringLiteral("Pizzas")) || !w.click(QStringLiteral("+ Ajouter un article")))
        return false;
    if (!w.type(w.fieldAfter(QStringLiteral("Nom de l'article")), QStringLiteral("Reine")))
        return false;
    // The price may stand under either of two labels; the more precise one is tried first.
    QQuickItem *price = w.fieldAfter(QStringLiteral("Prix sur place"));
    if (!price)
        price = w.fieldAfter(QStringLiteral("Prix"));
    if (!w.type(price, QStringLiteral("12.50")))
        return false;
    if (!w.click(QStringLiteral("Ajouter")))
        return false;
    w.wait(1500);
    return true;
}

// A table opened from the room, the article added through the picker, the order sent.
bool takeOrder(Walker &w)
{
    if (!w.click(QStringLiteral("Salle")))
        return false;
    // "Passer" skips the dialog that opens with the new table, so the table is used with its
    // default details.
    QQuickItem *add = w.findNamed(QStringLiteral("addTableButton"));
    if (!add || !w.clickItem(add) || !w.click(QStringLiteral("Passer")))
        return w.fail(QStringLiteral("no table opened"));
    // Both names are those given in catalog; this step fails if that one has not run.
    if (!w.clickUntil(QString::fromUtf8("\xF0\x9F\x9B\x92 Ajouter"), QStringLiteral("Pizzas")) || !w.click(QStringLiteral("Pizzas"))
        || !w.click(QStringLiteral("Reine")))
        return false;
    // "Ajouter 1", or more when the article shows twice (among the recent ones).
    if (!w.clickContaining(QStringLiteral("Ajouter ")))
        return false;
    QQuickItem *send = w.findNamed(QStringLiteral("sendButton"));
    if (!send || !w.clickItem(send))
        return w.fail(QStringLiteral("nothing to send"));
    // Leaves the order time to go out. The order page stays open, and pay starts from it.
    w.wait(1500);
    return true;
}

// The payment dialogs on the way: an amount typed ("Clavier") paid in cash with change
// given back, then the rest by card with a surplus kept as a tip; then the session closes.
bool pay(Walker &w)
{
    // Expects the page of a sent order of 12.50, the price of the one article. The amounts below
    // follow from that total.
    if (!w.click(QStringLiteral("Paiement et actions de fin")) || !w.click(QStringLiteral("Paiement")))
        return false;
    if (!w.click(QStringLiteral("Clavier")) || !w.find(QStringLiteral("Montant encaisse")))
        return w.fail(QStringLiteral("no amount dialog"));
    w.shotWideAndNarrow(QStringLiteral("payment_keyboard"));
    // A part of the bill: 5 of 12.50, which leaves 7.50 for the second round.
    if (!w.type(w.field(QStringLiteral("0.00")), QStringLiteral("5")) || !w.click(QStringLiteral("OK")))
        return false;
    if (!w.find(QStringLiteral("Moyen de paiement")))
        return w.fail(QStringLiteral("no payment method dialog"));
    w.shotWideAndNarrow(QStringLiteral("payment_method"));
    if (!w.clickContaining(QStringLiteral("Especes")) || !w.find(QStringLiteral("Montant recu")))
        return w.fail(QStringLiteral("no cash dialog"));
    w.shotWideAndNarrow(QStringLiteral("payment_cash_received"));
    // A note of 10 for the 5 due gives 5 back, which is what brings up the change dialog checked
    // below.
    QQuickItem *tenEuros = w.find(QStringLiteral("10 EUR"));
    if (!tenEuros || !w.clickItem(tenEuros))
        return w.fail(QStringLiteral("no 10 EUR note"));
    QQuickItem *confirm = w.findNamed(QStringLiteral("confirmCash"));
    if (!confirm || !w.clickItem(confirm))
        return w.fail(QStringLiteral("no cash confirmation"));
    if (!w.find(QStringLiteral("Rendu monnaie")))
        return w.fail(QStringLiteral("no change dialog"));
    w.shotWideAndNarrow(QStringLiteral("payment_cash_change"));
    if (!w.click(QStringLiteral("Valider le paiement")))
        return false;
    w.wait(1000);
    // The rest, 7.50, by card with 10.
    if (!w.click(QStringLiteral("Clavier")) || !w.find(QStringLiteral("Montant encaisse")))
        return w.fail(QStringLiteral("no amount dialog for the rest"));
    // More than what is left, on purpose: 10 by card for 7.50 leaves a surplus of 2.50, and the
    // tip dialog appears because of it. Typing 7.50 would give no surplus to keep.
    if (!w.type(w.field(QStringLiteral("0.00")), QStringLiteral("10")) || !w.click(QStringLiteral("OK")))
        return false;
    if (!w.clickContaining(QStringLiteral("Carte bancaire")))
        return false;
    if (!w.find(QStringLiteral("Pourboire")))
        return w.fail(QStringLiteral("no tip dialog"));
    w.shotWideAndNarrow(QStringLiteral("payment_tip"));
    if (!w.click(QStringLiteral("OK")))
        return false;
    // Shown once the two payments cover the bill: 5 in cash and 7.50 by card make 12.50.
    if (!w.find(QStringLiteral("Paiement termine")))
        return w.fail(QStringLiteral("no end-of-session sheet"));
    w.shotWideAndNarrow(QStringLiteral("payment_finalization"));
    QQuickItem *finish = w.findNamed(QStringLiteral("finishTicket"));
    if (!finish || !w.clickItem(finish))
        return w.fail(QStringLiteral("no way to finish"));
    w.wait(2000);
    w.shotWideAndNarrow(QStringLiteral("order_page_closed_here"));
    return true;
}

// Cash collected on a customer's account: "Clavier" 5,50, "Especes"; the cash sheet's
// confirmation in view at 1280 x 720 and 700 wide, its own "Clavier" setting what was
// received (3: not enough), a 10 EUR note, the change, the receipt.
bool collectOnAccount(Walker &w)
{
    // Goes back to the tabs first, as the step before ends on the version page.
    if (!backToTabs(w) || !w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Point de vente"))
        || !w.click(QStringLiteral("Clients")) || !w.click(QStringLiteral("+ Ajouter client")))
        return w.fail(QStringLiteral("no customer form"));
    if (!w.type(w.field(QStringLiteral("Nom")), QStringLiteral("Dupont")) || !w.type(w.field(QStringLiteral("Prenom")), QStringLiteral("Lea")))
        return false;
    QQuickItem *submit = w.findNamed(QStringLiteral("submitCustomer"));
    if (!submit || !w.clickItem(submit))
        return w.fail(QStringLiteral("no customer saved"));
    w.wait(1000);
    // The list shows the surname first, so the text to click is "Dupont Lea", though the form took
    // the two names separately.
    if (!w.clickUntil(QStringLiteral("Dupont Lea"), QStringLiteral("Encaisser")))
        return w.fail(QStringLiteral("no customer listed"));
    QQuickItem *collect = w.findNamed(QStringLiteral("collectButton"));
    if (!collect || !w.clickItem(collect) || !w.find(QStringLiteral("Encaisser compte client")))
        return w.fail(QStringLiteral("no collection sheet"));
    QQuickItem *keyboard = w.findNamed(QStringLiteral("keyboardTile"));
    if (!keyboard || !w.clickItem(keyboard) || !w.find(QStringLiteral("Montant encaisse")))
        return w.fail(QStringLiteral("no amount dialog"));
    // Typed with a comma, while other amounts in this walk use a point, so both ways of writing
    // decimals are exercised.
    if (!w.type(w.field(QStringLiteral("0.00")), QStringLiteral("5,50")) || !w.click(QStringLiteral("OK")))
        return false;
    if (!w.clickContaining(QStringLiteral("Especes")) || !w.find(QStringLiteral("Montant recu")))
        return w.fail(QStringLiteral("no cash dialog"));
    // Lets the sheet settle before its picture is taken and the button's position is checked.
    w.wait(500);
    w.shotWideAndNarrow(QStringLiteral("account_cash_received"));
    // Kept for the click further down as well, so the same sheet has to stay open through the
    // resizing and the keyboard dialog. A null result is caught in the loop.
    QQuickItem *confirm = w.findNamed(QStringLiteral("confirmCash"));
    // Existing in the sheet is not enough: at both widths the button has to lie within the window,
    // at a height of 720.
    for (const int width : {1280, 700}) {
        w.resize(width, 720);
        w.wait(300);
        if (!confirm || !w.onScreen(confirm))
            return w.fail(QStringLiteral("the cash confirmation is off screen at %1 px").arg(width));
    }
    // Back to the walk's usual size, as the loop ends at 700 wide.
    w.resize(1280, 720);
    QQuickItem *sheetKeyboard = w.findNamed(QStringLiteral("cashKeyboardButton"));
    if (!sheetKeyboard || !w.clickItem(sheetKeyboard) || !w.find(QStringLiteral("Montant recu en especes")))
        return w.fail(QStringLiteral("no keyboard in the cash sheet"));
    if (!w.type(w.findNamed(QStringLiteral("cashKeyboardField")), QStringLiteral("3")) || !w.click(QStringLiteral("OK")))
        return false;
    // 3 received for 5.50 due is 2.50 short.
    if (!w.find(QStringLiteral("Montant insuffisant")))
        return w.fail(QStringLiteral("3 received is not refused"));
    w.shotWideAndNarrow(QStringLiteral("account_cash_short"));
    // The note is added to the 3 already entered and does not replace it, hence 13.00 on the
    // button. With 5.50 due, the change is 7.50.
    QQuickItem *tenEuros = w.find(QStringLiteral("10 EUR"));
    if (!tenEuros || !w.clickItem(tenEuros) || !w.find(QStringLiteral("Valider especes 13.00 EUR")))
        return w.fail(QStringLiteral("no 10 EUR note"));
    if (!w.clickItem(confirm) || !w.find(QStringLiteral("Rendu monnaie")))
        return w.fail(QStringLiteral("no change dialog"));
    if (!w.click(QStringLiteral("Valider le paiement")) || !w.find(QStringLiteral("Encaissement enregistre")))
        return w.fail(QStringLiteral("no receipt sheet"));
    w.shotWideAndNarrow(QStringLiteral("account_cash_recorded"));
    return true;
}

// Monday's lunch reversed (11:00 to 12:00) is refused with its reason and cannot be saved.
bool reversedLunch(Walker &w)
{
    if (!backToTabs(w) || !w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Restaurant")))
        return w.fail(QStringLiteral("no restaurant settings"));
    QQuickItem *monday = w.findNamed(QStringLiteral("day1"));
    if (!monday || !w.clickItem(monday))
        return w.fail(QStringLiteral("no Monday row"));
    // Closed by default: opened first.
    QQuickItem *open = w.findNamed(QStringLiteral("openSwitch"));
    // Clicked only when it is off: a click on a day already open would close it and take the lunch
    // hours with it.
    if (!open || (!open->property("checked").toBool() && !w.clickItem(open)))
        return w.fail(QStringLiteral("no opening switch"));
    QQuickItem *start = w.findNamed(QStringLiteral("lunchStartField"));
    QQuickItem *end = w.findNamed(QStringLiteral("lunchEndField"));
    if (!start || !end)
        return w.fail(QStringLiteral("no lunch fields"));
    // Both fields are emptied first, so that the hours already there do not mix with the typed
    // ones.
    start->setProperty("text", QString());
    end->setProperty("text", QString());
    if (!w.type(start, QStringLiteral("12:00")) || !w.type(end, QStringLiteral("11:00")))
        return false;
    // The message quotes both hours as typed, so finding it also shows that each went into its own
    // field.
    if (!w.find(QStringLiteral("Service midi : la fin (11:00) doit être après le début (12:00).")))
        return w.fail(QStringLiteral("a reversed lunch is not refused"));
    // A missing button counts as a failure too; it has to be there and be disabled.
    QQuickItem *save = w.findNamed(QStringLiteral("saveHoursButton"));
    if (!save || save->isEnabled())
        return w.fail(QStringLiteral("a reversed lunch can be saved"));
    w.shotWideAndNarrow(QStringLiteral("opening_hours_reversed_lunch"));
    // Leaves without saving, so the restaurant's hours stay as they were.
    return w.click(QStringLiteral("Annuler"));
}

// A new reservation's time typed as 20:15; a wrong time says why and stays as typed.
bool typedReservationTime(Walker &w)
{
    if (!backToTabs(w) || !w.click(QStringLiteral("Reserv.")))
        return false;
    QQuickItem *add = w.findNamed(QStringLiteral("addReservationButton"));
    if (!add || !w.clickItem(add))
        return w.fail(QStringLiteral("no new reservation"));
    QQuickItem *time = w.findNamed(QStringLiteral("timeButton"));
    if (!time || !w.clickItem(time) || !w.find(QStringLiteral("Choisir l'heure")))
        return w.fail(QStringLiteral("no time picker"));
    QQuickItem *field = w.findNamed(QStringLiteral("timeField"));
    if (!field)
        return w.fail(QStringLiteral("no time field"));
    // Emptied so that the field holds just the typed text, which the error message below has to
    // quote exactly.
    field->setProperty("text", QString());
    if (!w.type(field, QStringLiteral("25:00")) || !w.click(QStringLiteral("Valider")))
        return false;
    // The picker has to stay open with the reason shown, as the next attempt is typed in the same
    // field.
    if (!w.find(QStringLiteral("Heure invalide \"25:00\". Saisissez une heure entre 00:00 et 23:59 (HH:MM).")))
        return w.fail(QStringLiteral("a wrong time says nothing"));
    w.shotWideAndNarrow(QStringLiteral("reservation_time_wrong"));
    field->setProperty("text", QString());
    if (!w.type(field, QStringLiteral("20:15")))
        return false;
    // The right time is confirmed with the Return key, where the wrong one went through "Valider",
    // so both ways are walked. The key goes to the window and so to the item with the focus, the
    // field just typed in.
    QTest::keyClick(&w.window(), Qt::Key_Return);
    // Two signs are needed: the picker has closed, and the reservation behind it now shows the
    // time.
    if (!w.waitFor([&w] { return !w.shows(QStringLiteral("Choisir l'heure")); }) || !w.findContaining(QStringLiteral("20:15")))
        return w.fail(QStringLiteral("20:15 not taken"));
    w.shotWideAndNarrow(QStringLiteral("reservation_time_typed"));
    // The reservation is given up, so none is left behind by this step.
    return w.click(QStringLiteral("Annuler"));
}

// After the service: the tickets' figures, the reports' counts, the ticket's audit and the
// version page, each naming the same device the same way.
bool afterService(Walker &w)
{
    if (!backToTabs(w) || !w.click(QStringLiteral("Regl.")) || !w.click(QStringLiteral("Point de vente"))
        || !w.click(QStringLiteral("Tickets")))
        return false;
    if (!w.findContaining(QStringLiteral(" tickets")))
        return w.fail(QStringLiteral("no tickets figures"));
    w.wait(1500);
    w.shot(QStringLiteral("tickets_chips"));
    // The result is left aside: if the details do not open, the audit picture below is skipped and
    // the walk goes on.
    w.click(QStringLiteral("Informations detaillees"));
    if (QQuickItem *audit = w.find(QStringLiteral("Appareil createur"), 5000)) {
        QQuickItem *printers = w.find(QStringLiteral("Appareils impression"), 2000);
        // Scrolls to the printing devices when they are listed, and otherwise to the creating
        // device, so the picture shows the audit part of a long page.
        w.ensureVisible(printers ? printers : audit);
        w.wait(500);
        w.shot(QStringLiteral("tickets_audit"));
    }
    // Back to the point-of-sale hub (the tickets' own chips read "Salle" too), then its reports.
    const auto back = [&w] {
        // A missing arrow is no failure here; the click that follows the return tells whether the
        // right page was reached.
        if (QQuickItem *arrow = w.find(QStringLiteral("\u2190"), 3000))
            w.clickItem(arrow);
        w.wait(800);
    };
    // One step back by hand, because backToTabs stops as soon as "Salle" shows and would take the
    // chips of the tickets page for the tabs.
    back();
    if (!w.click(QStringLiteral("Rapports")))
        return false;
    if (!w.findContaining(QStringLiteral("table(s) cloturees")))
        return w.fail(QStringLiteral("no reports"));
    w.wait(1000);
    w.shot(QStringLiteral("reports_counts"));
    // Two steps up: from the reports to the point-of-sale hub, then to the settings, where the
    // version entry is.
    back();
    back();
    if (!w.click(QStringLiteral("Version application")))
        return false;
    if (!w.findContaining(QStringLiteral("Appareil ")))
        return w.fail(QStringLiteral("no device on the version page"));
    w.wait(2000);
    w.shot(QStringLiteral("version_page"));
    return true;
}

} // namespace

bool walkSignUp(Walker &w)
{
    // Sets a known size before the first picture, so that pictures of different runs can be
    // compared.
    w.resize(1280, 720);
    return signUp(w) && createRestaurant(w);
}

bool walkFirstEvening(Walker &w)
{
    w.resize(1280, 720);
    // The chain stops at the first false. catalog, takeOrder and pay build on one another, and
    // afterService needs the ticket that pay has closed; the last three steps return to the tabs
    // by themselves.
    if (!signUp(w) || !createRestaurant(w) || !catalog(w) || !backToTabs(w) || !takeOrder(w) || !pay(w)
        || !afterService(w) || !collectOnAccount(w) || !reversedLunch(w) || !typedReservationTime(w))
        return false;
    return true;
}

} // namespace walk
