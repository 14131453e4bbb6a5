/*
 * Pins down the short texts the workspace shows for amounts, dates, VAT rates, services and
 * devices, and the parsing of typed discounts. The tests call free functions on literal values and
 * share no state, so they can run in any order. Missing or unusable input is covered too: it gives
 * a fallback label, an empty string or nullopt.
 */
#include "features/workspace/domain/discount_input.h"
#include "features/workspace/domain/euro_text.h"
#include "features/workspace/domain/ticket_dates.h"
#include "features/workspace/domain/ticket_history.h"
#include "features/workspace/domain/ticket_print_jobs.h"

#include "support/session_builder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace workspace;
using workspacetest::at;

namespace {

TEST(WorkspaceTexts, AmountsHaveTwoDecimalsRoundedHalfAwayFromZero)
{
    // As doubles, 1.005 and 2.675 lie just below the half, yet they must give 1.01 and 2.68, so
    // rounding the raw binary value is not enough. 0.125 is exact and tells half away from zero
    // (0.13) from half to even (0.12). -0.001 loses its sign along with its digits.
    const QList<std::pair<double, QString>> cases{
        {12.5, "12.50"},   {0.125, "0.13"},    {1.005, "1.01"},   {2.675, "2.68"},  {-0.125, "-0.13"},
        {-0.001, "0.00"},  {0.0, "0.00"},      {9.995, "10.00"},  {99.999, "100.00"}, {19.5, "19.50"},
        {1234567.891, "1234567.89"},           {std::numeric_limits<double>::quiet_NaN(), "0.00"},
        {std::numeric_limits<double>::infinity(), "0.00"},
    };
    for (const auto &[amount, expected] : cases)
        EXPECT_EQ(formatAmount(amount), expected) << amount;
    EXPECT_EQ(formatEuros(12.5), QStringLiteral("12.50 EUR"));
}

TEST(WorkspaceTexts, DatesAndDayHeaders)
{
    const QDateTime closed = at(2025, 3, 14, 21, 10);
    EXPECT_EQ(formatShortDateTime(closed), QStringLiteral("14/03 21:10"));
    EXPECT_EQ(formatLongDateTime(closed), QStringLiteral("14/03/2025 21:10"));
    EXPECT_EQ(dateKey(closed), QStringLiteral("2025-03-14"));
    EXPECT_EQ(formatShortDateTime(std::nullopt), QString());
    EXPECT_EQ(dateKey(std::nullopt), QString());
    // The second argument plays the part of today: one closing time reads "Aujourd hui" on 14
    // March and as a full date the day after. A missing date gets its own label here, where the
    // formatters above return an empty string.
    EXPECT_EQ(dateHeaderLabel(std::nullopt, QDate(2025, 3, 14)), QStringLiteral("Date inconnue"));
    EXPECT_EQ(dateHeaderLabel(closed, QDate(2025, 3, 14)), QStringLiteral("Aujourd hui"));
    EXPECT_EQ(dateHeaderLabel(closed, QDate(2025, 3, 15)), QStringLiteral("14/03/2025"));
}

TEST(WorkspaceTexts, VatRatesServicesAndDevices)
{
    // Rates take a decimal comma and drop a zero fraction, while amounts keep a dot and two
    // decimals.
    EXPECT_EQ(formatVatRate(10), QStringLiteral("10 %"));
    EXPECT_EQ(formatVatRate(5.5), QStringLiteral("5,5 %"));
    EXPECT_EQ(formatVatRate(20.0), QStringLiteral("20 %"));
    EXPECT_EQ(serviceLabel(QStringLiteral("2025-01-10-midi")), QStringLiteral("Midi"));
    // Spaces around the key and its case do not matter; an ending other than midi or soir falls
    // back to "Service", as does an empty key.
    EXPECT_EQ(serviceLabel(QStringLiteral(" 2025-01-10-SOIR ")), QStringLiteral("Soir"));
    EXPECT_EQ(serviceLabel(QStringLiteral("2025-01-10-service")), QStringLiteral("Service"));
    EXPECT_EQ(serviceLabel(QString()), QStringLiteral("Service"));

    // A label keeps the first six characters of an id, so 0123456789 is cut to 012345 and POS-1
    // stays whole. In a session id they are counted after the "::".
    const QList<std::pair<std::optional<QString>, QString>> devices{
        {std::nullopt, "Inconnu"},
        {QStringLiteral("   "), "Inconnu"},
        {QStringLiteral("POS-1"), "Appareil POS-1"},
        {QStringLiteral("0123456789"), "Appareil 012345"},
        // The version page's name of the same device.
        {QStringLiteral("9b2f6f5e-8a1c-4c55-a0a8-3d1e7c2b9f40"), "Appareil 9b2f6f"},
        // An order's device session id: its device part.
        {QStringLiteral("uid-1::9b2f6f5e-8a1c-4c55-a0a8-3d1e7c2b9f40"), "Appareil 9b2f6f"},
    };
    for (const auto &[id, expected] : devices)
        EXPECT_EQ(formatDeviceAuditLabel(id), expected);

    // The creator is the device its print jobs and the version page name, when kept.
    const QString installation = QStringLiteral("5caecf21-8e26-4e07-b103-fc6d8e26e075");
    const QString session = QStringLiteral("uid-1::0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
    EXPECT_EQ(creatorDeviceAuditLabel(installation, session), QStringLiteral("Appareil 5caecf"));
    // Without an installation id the label comes from the session's device part; a blank id with
    // no session leaves nothing to name.
    EXPECT_EQ(creatorDeviceAuditLabel(std::nullopt, session), QStringLiteral("Appareil 0f1e2d"));
    EXPECT_EQ(creatorDeviceAuditLabel(QStringLiteral(" "), std::nullopt), QStringLiteral("Inconnu"));
    PrinterQueuedJob printed;
    printed.deviceId = installation;
    EXPECT_EQ(uniqueDeviceAuditLabels({printed}), creatorDeviceAuditLabel(installation, session));
}

} // namespace

namespace {

TEST(WorkspaceTexts, DiscountInputAcceptsOnlyFiniteDecimals)
{
    EXPECT_EQ(parseDiscountInput(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(parseDiscountInput(QStringLiteral(" 10 ")), 10.0);
    // A sign is accepted: the parser does not check the range of a discount.
    EXPECT_EQ(parseDiscountInput(QStringLiteral("-5")), -5.0);
    // 1e999 is a well-formed decimal but overflows a double, so it is refused like the infinities.
    for (const QString text : {"", "  ", "abc", "NaN", "Infinity", "-Infinity", "0x10", "1e999"})
        EXPECT_EQ(parseDiscountInput(text), std::nullopt) << text.toStdString();
    EXPECT_EQ(discountPercentHint(12), QStringLiteral("Ex: 10 (max 12%)"));
    EXPECT_EQ(discountPercentHint(1), QStringLiteral("Ex: 10 (max 1%)"));
    EXPECT_EQ(discountChipLabel(5), QStringLiteral("5.0%"));
}

} // namespace
