#pragma once

#include <QString>

#include <array>

namespace catalog {

// One VAT rate offered by the forms, with its label.
struct CatalogVatOption {
    double value = 10.0; // percent
    QString label;

    static constexpr double defaultRate = 10.0;
    static const std::array<CatalogVatOption, 3> options;

    // The option of exactly that rate; the default "10 %" for any other rate.
    static const CatalogVatOption &fromValue(double rate);

    friend bool operator==(const CatalogVatOption &, const CatalogVatOption &) = default;
};

} // namespace catalog
