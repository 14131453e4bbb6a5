/*
 * Converts a restaurant profile into editable form texts and back. fromProfile copies the plain
 * texts through a table of member pointers, formats the numbers and fills a few blanks from
 * related values. toProfile walks the same table the other way, trims, applies defaults, parses
 * the numbers and rebuilds the postal address. The static lists describe the fields and choices by
 * the same keys and codes that the conversions use. Opening hours are kept as structured days,
 * sorted by day number, which replaceDay updates and hoursSummary puts into words.
 */
#include "restaurant_profile_form.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace restaurant {

namespace {

using TextMember = QString RestaurantProfile::*;

// The card titles, which fields() repeats in each row to say where the field belongs.
const QString identity = QStringLiteral("Identite commerciale");
const QString addressCard = QStringLiteral("Adresse");
const QString billing = QStringLiteral("Facturation");
const QString payment = QStringLiteral("Paiement et mentions");
const QString operations = QStringLiteral("Informations operationnelles utiles");

// The text fields saved as they are typed (trimmed), by key.
const QList<QPair<QString, TextMember>> &plainTexts()
{
    // Both directions of the conversion loop over this table, so a text field added here is loaded
    // and saved without further code. The key must equal the one in fields(). The invoice number,
    // the two VAT rates and the capacity are left out because they are numbers in the profile and
    // need parsing.
    static const QList<QPair<QString, TextMember>> members{
        {QStringLiteral("legalName"), &RestaurantProfile::legalName},
        {QStringLiteral("logoUrl"), &RestaurantProfile::logoUrl},
        {QStringLiteral("phone"), &RestaurantProfile::phone},
        {QStringLiteral("email"), &RestaurantProfile::email},
        {QStringLiteral("addressLine1"), &RestaurantProfile::addressLine1},
        {QStringLiteral("addressLine2"), &RestaurantProfile::addressLine2},
        {QStringLiteral("postalCode"), &RestaurantProfile::postalCode},
        {QStringLiteral("city"), &RestaurantProfile::city},
        {QStringLiteral("siren"), &RestaurantProfile::siren},
        {QStringLiteral("siret"), &RestaurantProfile::siret},
        {QStringLiteral("vatNumber"), &RestaurantProfile::vatNumber},
        {QStringLiteral("legalForm"), &RestaurantProfile::legalForm},
        {QStringLiteral("shareCapital"), &RestaurantProfile::shareCapital},
        {QStringLiteral("rcsCity"), &RestaurantProfile::rcsCity},
        {QStringLiteral("apeCode"), &RestaurantProfile::apeCode},
        {QStringLiteral("billingEmail"), &RestaurantProfile::billingEmail},
        {QStringLiteral("billingPhone"), &RestaurantProfile::billingPhone},
        {QStringLiteral("iban"), &RestaurantProfile::iban},
        {QStringLiteral("bic"), &RestaurantProfile::bic},
        {QStringLiteral("paymentTerms"), &RestaurantProfile::paymentTerms},
        {QStringLiteral("latePenaltyTerms"), &RestaurantProfile::latePenaltyTerms},
        {QStringLiteral("recoveryIndemnity"), &RestaurantProfile::recoveryIndemnity},
        {QStringLiteral("invoicePrefix"), &RestaurantProfile::invoicePrefix},
        {QStringLiteral("invoiceLegalNotice"), &RestaurantProfile::invoiceLegalNotice},
        {QStringLiteral("managerContactName"), &RestaurantProfile::managerContactName},
        // Their empty fall-backs are applied on save.
        {QStringLiteral("name"), &RestaurantProfile::name},
        {QStringLiteral("tradeName"), &RestaurantProfile::tradeName},
        {QStringLiteral("country"), &RestaurantProfile::country},
        {QStringLiteral("currency"), &RestaurantProfile::currency},
        {QStringLiteral("timezone"), &RestaurantProfile::timezone},
        {QStringLiteral("locale"), &RestaurantProfile::locale},
    };
    return members;
}

// Whole numbers without decimals, others in their shortest form with a point.
QString formatNumber(double value)
{
    // 10.0 gives "10" and 5.5 goes on to the next return as "5.5". The finite check and the bound
    // keep the cast to qint64 within its range.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A rate typed with "," or "."; unreadable, negative or not finite gives 10.
double readPercent(const QString &text)
{
    // "5,5" becomes "5.5" and reads as 5.5, while an empty text fails to parse and gives 10. A
    // typed "0" is a valid rate and stays 0.
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? value : 10.0;
}

// Unreadable or negative gives 0.
int readInt(const QString &text)
{
    // "40" gives 40; an empty text, "12.5" and "-3" all give 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? value : 0;
}

// Only an empty text counts as missing, so callers trim first.
QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

// Each row gives the key, the card, the label, a hint that may be empty, and the kind of input.
// Rows of one card stand together. A key must be in plainTexts or be handled by name in both
// fromProfile and toProfile; otherwise what is typed under it would never reach the profile. The
// kind does not decide how a value is stored: the postal code, SIREN and SIRET are "number" fields
// but stay texts, so leading zeros survive.
const QList<RestaurantFormField> &RestaurantProfileForm::fields()
{
    static const QList<RestaurantFormField> all{
        {QStringLiteral("name"), identity, QStringLiteral("Nom du restaurant"), {}, QStringLiteral("text")},
        {QStringLiteral("tradeName"), identity, QStringLiteral("Enseigne / nom commercial"), QStringLiteral("Exemple : Orvanel"), QStringLiteral("text")},
        {QStringLiteral("legalName"), identity, QStringLiteral("Raison sociale"), QStringLiteral("Nom legal de la societe, si different."), QStringLiteral("text")},
        {QStringLiteral("logoUrl"), identity, QStringLiteral("Logo URL"), QStringLiteral("Lien public du logo pour les factures et tickets."), QStringLiteral("url")},
        {QStringLiteral("phone"), identity, QStringLiteral("Telephone"), {}, QStringLiteral("phone")},
        {QStringLiteral("email"), identity, QStringLiteral("Email"), {}, QStringLiteral("email")},
        {QStringLiteral("addressLine1"), addressCard, QStringLiteral("Adresse ligne 1"), {}, QStringLiteral("text")},
        {QStringLiteral("addressLine2"), addressCard, QStringLiteral("Complement adresse"), {}, QStringLiteral("text")},
        {QStringLiteral("postalCode"), addressCard, QStringLiteral("Code postal"), {}, QStringLiteral("number")},
        {QStringLiteral("city"), addressCard, QStringLiteral("Ville"), {}, QStringLiteral("text")},
        {QStringLiteral("country"), addressCard, QStringLiteral("Pays"), {}, QStringLiteral("text")},
        {QStringLiteral("siren"), billing, QStringLiteral("SIREN"), QStringLiteral("9 chiffres."), QStringLiteral("number")},
        {QStringLiteral("siret"), billing, QStringLiteral("SIRET"), QStringLiteral("14 chiffres."), QStringLiteral("number")},
        {QStringLiteral("vatNumber"), billing, QStringLiteral("Numero de TVA intracommunautaire"), {}, QStringLiteral("text")},
        {QStringLiteral("legalForm"), billing, QStringLiteral("Forme juridique"), {}, QStringLiteral("text")},
        {QStringLiteral("shareCapital"), billing, QStringLiteral("Capital social"), {}, QStringLiteral("text")},
        {QStringLiteral("rcsCity"), billing, QStringLiteral("RCS / ville immatriculation"), {}, QStringLiteral("text")},
        {QStringLiteral("apeCode"), billing, QStringLiteral("Code APE / NAF"), {}, QStringLiteral("text")},
        {QStringLiteral("billingEmail"), payment, QStringLiteral("Email de facturation"), {}, QStringLiteral("email")},
        {QStringLiteral("billingPhone"), payment, QStringLiteral("Telephone de facturation"), {}, QStringLiteral("phone")},
        {QStringLiteral("iban"), payment, QStringLiteral("IBAN"), {}, QStringLiteral("text")},
        {QStringLiteral("bic"), payment, QStringLiteral("BIC"), {}, QStringLiteral("text")},
        {QStringLiteral("paymentTerms"), payment, QStringLiteral("Conditions de paiement"), {}, QStringLiteral("text")},
        {QStringLiteral("latePenaltyTerms"), payment, QStringLiteral("Penalites de retard"), {}, QStringLiteral("text")},
        {QStringLiteral("recoveryIndemnity"), payment, QStringLiteral("Indemnite forfaitaire de recouvrement"), {}, QStringLiteral("text")},
        {QStringLiteral("invoicePrefix"), payment, QStringLiteral("Prefixe facture"), {}, QStringLiteral("text")},
        {QStringLiteral("nextInvoiceNumber"), payment, QStringLiteral("Prochain numero de facture"), {}, QStringLiteral("number")},
        {QStringLiteral("invoiceLegalNotice"), payment, QStringLiteral("Mentions legales personnalisees"), {}, QStringLiteral("multiline")},
        {QStringLiteral("currency"), operations, QStringLiteral("Devise principale"), {}, QStringLiteral("text")},
        {QStringLiteral("timezone"), operations, QStringLiteral("Fuseau horaire"), {}, QStringLiteral("text")},
        {QStringLiteral("locale"), operations, QStringLiteral("Langue principale"), {}, QStringLiteral("text")},
        {QStringLiteral("defaultVatOnSite"), operations, QStringLiteral("TVA par defaut sur place"), {}, QStringLiteral("decimal")},
        {QStringLiteral("defaultVatTakeaway"), operations, QStringLiteral("TVA par defaut emporter"), {}, QStringLiteral("decimal")},
        {QStringLiteral("capacity"), operations, QStringLiteral("Nombre de couverts / capacite"), {}, QStringLiteral("number")},
        {QStringLiteral("managerContactName"), operations, QStringLiteral("Contact responsable"), {}, QStringLiteral("text")},
    };
    return all;
}

// Each pair holds the stored code and then its label. fromProfile accepts only the codes listed
// here, so removing one makes profiles that use it open as "restaurant".
const QList<QPair<QString, QString>> &RestaurantProfileForm::businessTypes()
{
    static const QList<QPair<QString, QString>> types{
        {QStringLiteral("restaurant"), QStringLiteral("Restaurant")},
        {QStringLiteral("snack"), QStringLiteral("Snack")},
        {QStringLiteral("boulangerie"), QStringLiteral("Boulangerie")},
        {QStringLiteral("food_truck"), QStringLiteral("Food truck")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return types;
}

// Stored code first, then label. Unlike business types, the modes of a profile are not checked
// against this list, so an unlisted code passes through the form and is saved again.
const QList<QPair<QString, QString>> &RestaurantProfileForm::salesModes()
{
    static const QList<QPair<QString, QString>> modes{
        {QStringLiteral("salle"), QStringLiteral("Salle")},
        {QStringLiteral("emporter"), QStringLiteral("Emporter")},
        {QStringLiteral("livraison"), QStringLiteral("Livraison")},
    };
    return modes;
}

// Fills every key of fields(), then the choices and the hours. The blanks filled here are ordinary
// form texts afterwards, so saving without an edit writes them into the profile.
RestaurantProfileForm RestaurantProfileForm::fromProfile(const RestaurantProfile &profile)
{
    RestaurantProfileForm form;
    for (const auto &[key, member] : plainTexts())
        form.texts.insert(key, profile.*member);
    // A blank trade name shows the restaurant's name, the same fallback that toProfile applies on
    // save.
    if (profile.tradeName.trimmed().isEmpty())
        form.texts.insert(QStringLiteral("tradeName"), profile.name);
    // When the first address line is blank, the combined address is shown there instead, so that
    // it stays visible and editable. This must follow the loop, which has just inserted the blank
    // line.
    if (profile.addressLine1.trimmed().isEmpty())
        form.texts.insert(QStringLiteral("addressLine1"), profile.address);
    form.texts.insert(QStringLiteral("nextInvoiceNumber"), QString::number(profile.nextInvoiceNumber));
    form.texts.insert(QStringLiteral("defaultVatOnSite"), formatNumber(profile.defaultVatOnSite));
    form.texts.insert(QStringLiteral("defaultVatTakeaway"), formatNumber(profile.defaultVatTakeaway));
    // A capacity of zero or less shows as an empty field, and readInt turns an empty field back
    // into 0.
    form.texts.insert(QStringLiteral("capacity"), profile.capacity > 0 ? QString::number(profile.capacity) : QString());

    const bool knownType = std::any_of(businessTypes().begin(), businessTypes().end(),
                                       [&](const auto &type) { return type.first == profile.businessType; });
    form.businessType = knownType ? profile.businessType : QStringLiteral("restaurant");
    // The set drops duplicates and the stored order; toProfile sorts the modes again.
    form.enabledSalesModes = QSet<QString>(profile.enabledSalesModes.begin(), profile.enabledSalesModes.end());
    form.openingHours = profile.openingHours;
    // Being stable, the sort keeps several entries for one day in their stored order.
    std::stable_sort(form.openingHours.begin(), form.openingHours.end(),
                     [](const auto &a, const auto &b) { return a.day < b.day; });
    return form;
}

// Builds a new profile instead of changing the one the form came from, so a member that the form
// does not carry keeps the default of RestaurantProfile. Unreadable numbers are replaced, not
// reported.
RestaurantProfile RestaurantProfileForm::toProfile() const
{
    // A key that was never filled reads as an empty text, and so ends in the same defaults as a
    // blank field.
    const auto text = [this](const char *key) { return texts.value(QLatin1String(key)).trimmed(); };
    RestaurantProfile profile;
    for (const auto &[key, member] : plainTexts())
        profile.*member = texts.value(key).trimmed();
    // The loop has already trimmed these texts, so a field with only spaces counts as empty. The
    // name must be settled before the trade name, which falls back on it: with both blank, both
    // receive the default name.
    profile.name = orDefault(profile.name, QStringLiteral("Orvanel"));
    profile.tradeName = orDefault(profile.tradeName, profile.name);
    profile.country = orDefault(profile.country, QStringLiteral("France"));
    profile.currency = orDefault(profile.currency, QStringLiteral("EUR"));
    profile.timezone = orDefault(profile.timezone, QStringLiteral("Europe/Paris"));
    profile.locale = orDefault(profile.locale, QStringLiteral("fr-FR"));

    bool ok = false;
    const int invoiceNumber = text("nextInvoiceNumber").toInt(&ok);
    // Numbering starts at 1, so "0", "-3", "A12" and an empty text all give 1, while "57" stays
    // 57.
    profile.nextInvoiceNumber = ok && invoiceNumber >= 1 ? invoiceNumber : 1;
    profile.defaultVatOnSite = readPercent(text("defaultVatOnSite"));
    profile.defaultVatTakeaway = readPercent(text("defaultVatTakeaway"));
    profile.capacity = readInt(text("capacity"));

    // The country as typed: its default does not enter the address.
    QStringList cityParts{text("postalCode"), text("city")};
    // Empty parts go before joining, or a missing postal code would leave a space in front of the
    // city.
    cityParts.removeAll(QString());
    QStringList lines{text("addressLine1"), text("addressLine2"), cityParts.join(QLatin1Char(' ')), text("country")};
    // Drops unused lines, including a city line with neither part. First line "1 rue Haute", no
    // second line, "75001", "Paris" and no country give two lines: "1 rue Haute" and "75001
    // Paris".
    lines.removeAll(QString());
    profile.address = lines.join(QLatin1Char('\n'));

    profile.businessType = businessType;
    QStringList modes(enabledSalesModes.begin(), enabledSalesModes.end());
    // A QSet has no dependable order. Sorting makes the same selection always save the same list:
    // "salle" and "emporter" are stored as "emporter", "salle".
    modes.sort();
    profile.enabledSalesModes = modes;
    profile.openingHours = openingHours;
    return profile;
}

// Overwrites every entry with the same day number. A day without an entry is not added, so the
// list keeps its length. The sort afterwards keeps the hours in weekday order.
void RestaurantProfileForm::replaceDay(const RestaurantOpeningHours &day)
{
    for (RestaurantOpeningHours &entry : openingHours)
        if (entry.day == day.day)
            entry = day;
    std::stable_sort(openingHours.begin(), openingHours.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
}

// Open hours of 12:00 to 14:00 and 19:00 to 21:30 give "12:00-14:00 - 19:00-21:30". An open day
// without a complete service gives an empty text.
QString RestaurantProfileForm::hoursSummary(const RestaurantOpeningHours &day)
{
    if (!day.isOpen)
        return QStringLiteral("Ferme");
    QStringList windows;
    const auto window = [&](const std::optional<QString> &start, const std::optional<QString> &end) {
        // A time can be present yet empty, as when it was cleared in the hours dialog, so both
        // conditions are tested. A service with only one end is left out.
        if (start && end && !start->isEmpty() && !end->isEmpty())
            windows << *start + QLatin1Char('-') + *end;
    };
    window(day.lunchStart, day.lunchEnd);
    window(day.dinnerStart, day.dinnerEnd);
    return windows.join(QStringLiteral(" - "));
}

} // namespace restaurant
