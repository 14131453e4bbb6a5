/*
 * Holds the profile as a plain value whose member initialisers are the application's defaults,
 * used for a new profile and, for many keys, when a stored key is missing. Stored maps come in
 * through fromMap and leave through toMap, and edits are made on a copy through Changes. A new
 * text field needs a member here, one of the same name in Changes and a row in the table of the
 * source file.
 */
#pragma once

#include "restaurant_opening_hours.h"

#include "platform/docdb/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace restaurant {

// The restaurant's identity and standing defaults. Texts are never absent:
// an empty text means "not given".
struct RestaurantProfile {
    QString name = QStringLiteral("Orvanel");
    QString legalName;
    // This default shows only in a profile not read from a filled map; fromMap uses the name when
    // no trade name is stored.
    QString tradeName = QStringLiteral("Orvanel");
    QString logoUrl;
    QString address;
    QString addressLine1;
    QString addressLine2;
    QString postalCode;
    QString city;
    QString country = QStringLiteral("France");
    QString phone;
    QString email;
    QString billingPhone;
    QString billingEmail;
    QString siren;
    QString siret;
    QString vatNumber;
    QString legalForm;
    QString shareCapital;
    QString rcsCity;
    QString apeCode;
    QString iban;
    QString bic;
    QString paymentTerms = QStringLiteral("Paiement comptant a reception de facture.");
    // A filled map without this key reads as empty, not as this text.
    QString latePenaltyTerms = QStringLiteral("Penalites selon taux legal en vigueur.");
    QString recoveryIndemnity = QStringLiteral("40 EUR");
    QString invoicePrefix = QStringLiteral("FAC");
    // At least 1 after fromMap; a value set directly or through copyWith is not checked.
    int nextInvoiceNumber = 1;
    QString invoiceLegalNotice;
    QString currency = QStringLiteral("EUR");
    QString timezone = QStringLiteral("Europe/Paris");
    QString locale = QStringLiteral("fr-FR");
    QString businessType = QStringLiteral("restaurant");
    QStringList enabledSalesModes = defaultSalesModes();
    double defaultVatOnSite = 10.0;
    double defaultVatTakeaway = 10.0;
    // 0 also stands for a stored capacity that could not be read, so it cannot be told from "not
    // given".
    int capacity = 0;
    QString managerContactName;
    // fromMap finds days by their number and returns all seven; code that sets the list itself has
    // to keep that shape.
    QList<RestaurantOpeningHours> openingHours = defaultOpeningHours(); // Monday first

    // An unset optional leaves the field alone, while a set but empty text clears it. The text
    // members must keep the names and type of their counterparts, because the table builds both
    // member pointers from one name.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> legalName{};
        std::optional<QString> tradeName{};
        std::optional<QString> logoUrl{};
        std::optional<QString> address{};
        std::optional<QString> addressLine1{};
        std::optional<QString> addressLine2{};
        std::optional<QString> postalCode{};
        std::optional<QString> city{};
        std::optional<QString> country{};
        std::optional<QString> phone{};
        std::optional<QString> email{};
        std::optional<QString> billingPhone{};
        std::optional<QString> billingEmail{};
        std::optional<QString> siren{};
        std::optional<QString> siret{};
        std::optional<QString> vatNumber{};
        std::optional<QString> legalForm{};
        std::optional<QString> shareCapital{};
        std::optional<QString> rcsCity{};
        std::optional<QString> apeCode{};
        std::optional<QString> iban{};
        std::optional<QString> bic{};
        std::optional<QString> paymentTerms{};
        std::optional<QString> latePenaltyTerms{};
        std::optional<QString> recoveryIndemnity{};
        std::optional<QString> invoicePrefix{};
        std::optional<int> nextInvoiceNumber{};
        std::optional<QString> invoiceLegalNotice{};
        std::optional<QString> currency{};
        std::optional<QString> timezone{};
        std::optional<QString> locale{};
        std::optional<QString> businessType{};
        std::optional<QStringList> enabledSalesModes{};
        std::optional<double> defaultVatOnSite{};
        std::optional<double> defaultVatTakeaway{};
        std::optional<int> capacity{};
        std::optional<QString> managerContactName{};
        // Replaces the whole week, not single days: to change one day, pass the full list with
        // that day replaced.
        std::optional<QList<RestaurantOpeningHours>> openingHours{};
    };

    static RestaurantProfile defaults() { return {}; }
    // Static, so that the member initialiser above and the reading of stored modes share one list.
    static QStringList defaultSalesModes() { return {QStringLiteral("salle"), QStringLiteral("emporter")}; }
    // Monday closed; the other days 12:00-14:00 and 19:00-21:30.
    static QList<RestaurantOpeningHours> defaultOpeningHours();

    // Reads the settings document or the restaurant document (its nested
    // `restaurantProfile` map under the top-level keys); an empty map gives the defaults.
    // Throws std::invalid_argument when `nextInvoiceNumber` or a `day` is not a number.
    static RestaurantProfile fromMap(const docdb::Map &map);
    // The settings document; `updatedAt` is the local time of the call.
    docdb::Map toMap() const;
    // Leaves this object as it is and returns the changed copy.
    RestaurantProfile copyWith(const Changes &changes) const;

    // Compares every member, the rates exactly and the lists in order; the time of the last save
    // is not a member and plays no part.
    friend bool operator==(const RestaurantProfile &, const RestaurantProfile &) = default;

private:
    // Used for opening hours stored as a map, to turn each key into a day from 1 to 7; entries
    // whose key gives nothing are skipped.
    static std::optional<int> dayNumberFromKey(const QString &key);
};

} // namespace restaurant
