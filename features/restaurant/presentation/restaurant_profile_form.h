#pragma once

#include "features/restaurant/domain/restaurant_profile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace restaurant {

// One text field of the restaurant settings form.
struct RestaurantFormField {
    QString key; // the profile field it edits
    QString card;
    QString label;
    QString helper;
    QString keyboard; // text, number, phone, email, url, decimal, multiline
};

// What the restaurant settings form holds: the texts as typed, the business type, the
// ticked sales modes and the week. Filled once from a profile; saved whole as a profile.
struct RestaurantProfileForm {
    QHash<QString, QString> texts;
    QString businessType;
    QSet<QString> enabledSalesModes;
    QList<RestaurantOpeningHours> openingHours; // sorted by day

    // The 35 fields in screen order.
    static const QList<RestaurantFormField> &fields();
    // code, label pairs in menu order.
    static const QList<QPair<QString, QString>> &businessTypes();
    static const QList<QPair<QString, QString>> &salesModes();

    static RestaurantProfileForm fromProfile(const RestaurantProfile &profile);
    // Every field from the form, with the fall-backs of empty or unreadable entries.
    RestaurantProfile toProfile() const;

    // Replaces the day of the same number and keeps the week sorted.
    void replaceDay(const RestaurantOpeningHours &day);

    // "Ferme", or the set service windows ("12:00-14:00 - 19:00-21:30").
    static QString hoursSummary(const RestaurantOpeningHours &day);
};

} // namespace restaurant
