/*
 * Checks the printer settings from the whole document down to single values: a configuration and a
 * ticket layout for each role, plus the buzzer, text scales and paper widths. The reads follow two
 * policies that must not be mixed up. A missing key or an unknown name gives a default, whereas a
 * value of the wrong type in most configuration keys throws StoredTypeError and fails the read of
 * the whole document. Several tests also write a value with toMap and read it back, since the
 * stored form has to keep all that the object holds.
 */
#include "features/printing/domain/printer_settings.h"

#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// Puts one role's map under its key, so that a wrong value can be tried through the read of the
// whole document.
docdb::Map settingsWithRole(const QString &role, const docdb::Map &roleMap)
{
    return {{role, roleMap}};
}

} // namespace

TEST(PrinterSettingsTest, MissingDocumentGivesDisabledNetworkPrintersWithDefaultLayouts)
{
    // nullopt stands for a document that does not exist; it must give the same settings as
    // empty().
    const auto settings = PrinterSettings::fromMap(std::nullopt);
    EXPECT_EQ(settings, PrinterSettings::empty());
    for (const auto role : PrinterRole::values) {
        const auto &config = settings.configFor(role);
        EXPECT_EQ(config.port, 9100);
        EXPECT_EQ(config.connectionType, PrinterConnectionType::lan);
        EXPECT_EQ(config.paperWidth, PrinterPaperWidth::mm80);
        EXPECT_FALSE(config.enabled);
        EXPECT_FALSE(config.isConfigured());
        EXPECT_EQ(settings.layoutFor(role), PrinterTicketLayoutConfig::defaultsFor(role));
    }
    // The default sizes depend on the role, so three layouts are sampled with sizes that are not
    // all alike.
    EXPECT_EQ(settings.cuisineLayout.sizeFor(TicketLayoutComponent::primaryHeader), TicketTextScale::xlarge);
    EXPECT_EQ(settings.caisseLayout.sizeFor(TicketLayoutComponent::total), TicketTextScale::xlarge);
    EXPECT_EQ(settings.barLayout.sizeFor(TicketLayoutComponent::sectionHeader), TicketTextScale::normal);
}

TEST(PrinterSettingsTest, RolesHaveTheirLabelsAndTitles)
{
    EXPECT_EQ(PrinterRole(PrinterRole::cuisine).label(), "Imprimante Cuisine");
    EXPECT_EQ(PrinterRole(PrinterRole::bar).ticketTitle(), "Ticket Bar");
    EXPECT_EQ(PrinterRole(PrinterRole::caisse).storageValue(), "caisse");
}

TEST(PrinterConfigTest, ConnectionDetailsAndConfiguredState)
{
    // An embedded printer needs no address to have its connection details, but it is not
    // configured until it is enabled.
    const auto embedded = PrinterConfig::fromMap(docdb::Map{{"connectionType", "embedded"}});
    EXPECT_TRUE(embedded.hasConnectionDetails());
    EXPECT_FALSE(embedded.isConfigured());
    // An ip of spaces counts as none, so neither the port nor the enabled flag makes this printer
    // usable.
    const auto blank = PrinterConfig::fromMap(docdb::Map{{"ip", "  "}, {"port", 9100}, {"enabled", true}});
    EXPECT_FALSE(blank.hasConnectionDetails());
    EXPECT_FALSE(blank.isConfigured());
    // A fractional port is cut, not rounded: 9100.7 gives 9100. A missing one gives the default
    // 9100.
    EXPECT_EQ(PrinterConfig::fromMap(docdb::Map{{"port", 9100.7}}).port, 9100);
    EXPECT_EQ(PrinterConfig::fromMap(docdb::Map{}).port, 9100);
    // Port 0 spoils the details even with an ip, whereas the next line leaves the port out and
    // gets the default.
    EXPECT_FALSE(PrinterConfig::fromMap(docdb::Map{{"ip", "10.0.0.5"}, {"port", 0}}).hasConnectionDetails());
    EXPECT_TRUE(PrinterConfig::fromMap(docdb::Map{{"ip", "10.0.0.5"}, {"enabled", true}}).isConfigured());
}

TEST(PrinterConfigTest, DetectedValuesKeepBlanksButNotBlankTexts)
{
    // A text of spaces alone reads as no value, but a text with content is kept exactly, so " SN1"
    // does not lose its leading space.
    const auto config = PrinterConfig::fromMap(
        docdb::Map{{"detectedModel", "   "}, {"detectedSerial", " SN1"}, {"hostDeviceId", nullptr}});
    EXPECT_EQ(config.detectedModel, std::nullopt);
    EXPECT_EQ(config.detectedSerial, QString(" SN1"));
    EXPECT_EQ(config.hostDeviceId, std::nullopt);
}

TEST(PrinterConfigTest, RoundTripWritesAllKeysAndMovesTheLegacyBuzzer)
{
    // The older shape, with the buzzer directly in the printer's map and not under
    // attachedPeripherals.
    const docdb::Map legacy{{"ip", "192.168.1.50"},
                            {"paperWidth", "58mm"},
                            {"buzzer", docdb::Map{{"enabled", true}, {"pinMode", "both"}, {"repeatCount", 3}}},
                            {"updatedAt", "2026-03-14T19:05:33.120"}};
    const auto config = PrinterConfig::fromMap(legacy);
    EXPECT_TRUE(config.buzzer.enabled);
    EXPECT_EQ(config.buzzer.pinMode, PrinterBuzzerPinMode::both);
    EXPECT_EQ(config.buzzer.repeatCount, 3);
    EXPECT_EQ(config.paperWidth, PrinterPaperWidth::mm58);
    ASSERT_TRUE(config.updatedAt);
    EXPECT_EQ(config.updatedAt->time(), QTime(19, 5, 33, 120));

    const auto map = config.toMap();
    // Optional values are written too, as nulls, so the number of keys does not depend on what is
    // set. A new stored field has to change this count.
    EXPECT_EQ(map.size(), 14);
    // A document written before printers were asked for their status: not known to answer.
    EXPECT_FALSE(config.answersStatusRequests);
    EXPECT_EQ(map.value("answersStatusRequests"), docdb::Value(false));
    EXPECT_FALSE(map.contains("buzzer"));
    // The buzzer now sits one level deeper, and the old key is gone from the written map.
    EXPECT_EQ(docdb::fieldAt(map, "attachedPeripherals.buzzer.pinMode"), docdb::Value("both"));
    // The date goes out with its milliseconds and without a zone, in the same form as it came in.
    EXPECT_EQ(map.value("updatedAt"), docdb::Value("2026-03-14T19:05:33.120"));
    EXPECT_EQ(map.value("detectedModel"), docdb::Value());
    EXPECT_EQ(PrinterConfig::fromMap(map), config);

    // Once written back, a stale legacy key is ignored.
    auto rewritten = map;
    rewritten.insert("buzzer", docdb::Map{{"enabled", false}});
    EXPECT_TRUE(PrinterConfig::fromMap(rewritten).buzzer.enabled);
}

TEST(PrinterConfigTest, UpdatedAtThatIsNotIsoTextReadsAsNoDate)
{
    // A date is the exception to the strict types: a Timestamp here gives no date, where a wrong
    // kind under other keys would throw.
    EXPECT_EQ(PrinterConfig::fromMap(docdb::Map{{"updatedAt", docdb::Timestamp{1000}}}).updatedAt, std::nullopt);
    EXPECT_EQ(PrinterConfig::fromMap(docdb::Map{{"updatedAt", "hier"}}).updatedAt, std::nullopt);
}

TEST(PrinterConfigTest, CopyWithAlwaysTakesTheDateAndKeepsTheAddress)
{
    PrinterConfig config;
    config.name = "Cuisine";
    config.ip = "10.0.0.9";
    config.hostDeviceName = "Caisse 1";
    const QDateTime now(QDate(2026, 3, 14), QTime(20, 0));
    // The date is a required argument, while the other changes are named one by one and what is
    // not named keeps its value. That is why the host's name and the ip are still there below.
    const auto copy = config.copyWith(now, {.enabled = true, .hostDeviceId = QString("dev-1")});
    EXPECT_EQ(copy.updatedAt, now);
    EXPECT_TRUE(copy.enabled);
    EXPECT_EQ(copy.hostDeviceId, QString("dev-1"));
    EXPECT_EQ(copy.hostDeviceName, QString("Caisse 1"));
    EXPECT_EQ(copy.ip, "10.0.0.9");

    auto answering = copy.copyWith(now, {.answersStatusRequests = true});
    EXPECT_TRUE(answering.answersStatusRequests);
    // An omitted flag must not be taken for false: disabling the printer leaves
    // answersStatusRequests true.
    EXPECT_TRUE(answering.copyWith(now, {.enabled = false}).answersStatusRequests);
    EXPECT_TRUE(PrinterConfig::fromMap(answering.toMap()).answersStatusRequests);
}

TEST(PrinterBuzzerSettingsTest, NumbersAreClampedOnReadAndCopy)
{
    // Numbers out of range are pulled to the nearest limit: a pulse of 20 ms becomes 50, nine
    // repeats become 5 and a pause of 900 ms becomes 500.
    const auto buzzer = PrinterBuzzerSettings::fromMap(
        docdb::Map{{"pulseDurationMs", 20}, {"repeatCount", 9}, {"pauseBetweenPulsesMs", 900}});
    EXPECT_EQ(buzzer.pulseDurationMs, 50);
    EXPECT_EQ(buzzer.repeatCount, 5);
    EXPECT_EQ(buzzer.pauseBetweenPulsesMs, 500);
    // The copy clamps as the read does, so 0 repeats becomes 1.
    EXPECT_EQ(buzzer.copyWith({.repeatCount = 0}).repeatCount, 1);
    // Fractions are cut: 121.9 gives 121, where rounding would give 122.
    EXPECT_EQ(PrinterBuzzerSettings::fromMap(docdb::Map{{"pulseDurationMs", 121.9}}).pulseDurationMs, 121);
    EXPECT_EQ(PrinterBuzzerSettings::fromMap(std::nullopt), PrinterBuzzerSettings{});
    // An unknown name falls back to pin2; a pinMode that is not text throws instead, as the
    // wrong-type cases show.
    EXPECT_EQ(PrinterBuzzerSettings::fromMap(docdb::Map{{"pinMode", "pin9"}}).pinMode, PrinterBuzzerPinMode::pin2);
}

// A document with a single value of the wrong type, and the name its test is listed under.
struct WrongTypeCase {
    const char *name;
    docdb::Map document;
};

class PrinterSettingsWrongTypeTest : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(PrinterSettingsWrongTypeTest, FailsTheWholeRead)
{
    // One bad value anywhere in these documents must stop the read, so no settings with a part
    // silently replaced by defaults are returned.
    EXPECT_THROW(PrinterSettings::fromMap(GetParam().document), orders::StoredTypeError);
}

// Near misses are refused too: the text "9100" for a port, "true" for a flag, or 1 for a boolean.
// The buzzer is tried both under attachedPeripherals and under its old key, since either place can
// supply it.
INSTANTIATE_TEST_SUITE_P(
    Keys, PrinterSettingsWrongTypeTest,
    ::testing::Values(
        WrongTypeCase{"roleNotAMap", {{"bar", "oui"}}},
        WrongTypeCase{"layoutNotAMap", {{"layouts", docdb::Map{{"cuisine", 3}}}}},
        WrongTypeCase{"name", settingsWithRole("bar", {{"name", 4}})},
        WrongTypeCase{"ip", settingsWithRole("bar", {{"ip", true}})},
        WrongTypeCase{"connectionType", settingsWithRole("caisse", {{"connectionType", 1}})},
        WrongTypeCase{"paperWidth", settingsWithRole("caisse", {{"paperWidth", 80}})},
        WrongTypeCase{"port", settingsWithRole("cuisine", {{"port", "9100"}})},
        WrongTypeCase{"enabled", settingsWithRole("cuisine", {{"enabled", "true"}})},
        WrongTypeCase{"answersStatusRequests", settingsWithRole("bar", {{"answersStatusRequests", 1}})},
        WrongTypeCase{"pinMode", settingsWithRole("bar", {{"attachedPeripherals",
                                                            docdb::Map{{"buzzer", docdb::Map{{"pinMode", 2}}}}}})},
        WrongTypeCase{"buzzerNumber", settingsWithRole("bar", {{"attachedPeripherals",
                                                                 docdb::Map{{"buzzer", docdb::Map{{"repeatCount", "2"}}}}}})},
        WrongTypeCase{"buzzerEnabled", settingsWithRole("bar", {{"buzzer", docdb::Map{{"enabled", 1}}}})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrinterSettingsTest, LayoutsValueThatIsNotAMapCountsAsEmpty)
{
    // The container is treated more gently than its contents: a text under "layouts" counts as no
    // layouts, while a number in place of one role's layout throws.
    const auto settings = PrinterSettings::fromMap(docdb::Map{{"layouts", "aucun"}});
    EXPECT_EQ(settings.barLayout, PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar));
}

TEST(PrinterTicketLayoutConfigTest, ReadsSizesAndVisibilityOverTheRoleDefaults)
{
    using C = TicketLayoutComponent;
    // Scale names are matched by case, so "XL" is unknown and gives normal. itemTitle is not
    // stored and keeps the large size that the cuisine role starts from.
    const auto caseSensitive = PrinterTicketLayoutConfig::fromMap(
        docdb::Map{{"components", docdb::Map{{"total", "XL"}}}}, PrinterRole::cuisine);
    EXPECT_EQ(caseSensitive.sizeFor(C::total), TicketTextScale::normal);
    EXPECT_EQ(caseSensitive.sizeFor(C::itemTitle), TicketTextScale::large);

    // Without a "components" map the sizes are taken from the top level of the layout itself. A
    // size that is not text, such as 3, gives normal and does not throw.
    const auto legacy = PrinterTicketLayoutConfig::fromMap(docdb::Map{{"total", "xl"}, {"itemTitle", 3}},
                                                           PrinterRole::caisse);
    EXPECT_EQ(legacy.sizeFor(C::total), TicketTextScale::xlarge);
    EXPECT_EQ(legacy.sizeFor(C::itemTitle), TicketTextScale::normal);

    // Only a real boolean can hide a component; the text "no" leaves it visible.
    const auto visibility = PrinterTicketLayoutConfig::fromMap(
        docdb::Map{{"visibility", docdb::Map{{"total", "no"}, {"subtitle", false}}}}, PrinterRole::bar);
    EXPECT_TRUE(visibility.isVisible(C::total));
    EXPECT_FALSE(visibility.isVisible(C::subtitle));

    // Changing one size must not lose the hidden subtitle, so both maps are looked at after the
    // copy is written.
    const auto written = visibility.copyWithComponent(C::contextInfo, TicketTextScale::xsmall);
    EXPECT_EQ(PrinterTicketLayoutConfig::fromMap(written.toMap(), PrinterRole::bar), written);
    EXPECT_EQ(docdb::fieldAt(written.toMap(), "components.contextInfo"), docdb::Value("xsmall"));
    EXPECT_EQ(docdb::fieldAt(written.toMap(), "visibility.subtitle"), docdb::Value(false));
}

TEST(PrinterTicketLayoutConfigTest, PresetsResetVisibility)
{
    using C = TicketLayoutComponent;
    // Starts from a layout with one hidden component and one changed size, so a preset has both to
    // undo.
    auto layout = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar)
                      .copyWithVisibility(C::total, false)
                      .copyWithComponent(C::itemTitle, TicketTextScale::xsmall);
    EXPECT_FALSE(layout.isVisible(C::total));
    // Equality with the role's defaults covers sizes and visibility together, so the hidden total
    // must be back.
    EXPECT_EQ(layout.applyPreset(TicketLayoutPreset::standard), PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar));
    const auto compact = layout.applyPreset(TicketLayoutPreset::compact);
    EXPECT_TRUE(compact.isVisible(C::total));
    // Presets replace sizes and visibility but leave the layout with its role.
    EXPECT_EQ(compact.role, PrinterRole::bar);
    EXPECT_EQ(compact.sizeFor(C::modificationLine), TicketTextScale::xsmall);
    EXPECT_EQ(layout.applyPreset(TicketLayoutPreset::productionReadable).sizeFor(C::deliveryHighlight),
              TicketTextScale::xlarge);
    // A layout built without a role or stored values still answers: normal size, and visible.
    EXPECT_EQ(PrinterTicketLayoutConfig{}.sizeFor(C::total), TicketTextScale::normal);
    EXPECT_TRUE(PrinterTicketLayoutConfig{}.isVisible(C::total));
}

// A stored text and the scale it must give.
struct ScaleAliasCase {
    const char *text;
    TicketTextScale::Value scale;
};

class TicketTextScaleTest : public ::testing::TestWithParam<ScaleAliasCase> {};

TEST_P(TicketTextScaleTest, ReadsNamesAndAliasesExactly)
{
    EXPECT_EQ(TicketTextScale::fromStorageKey(GetParam().text), GetParam().scale);
}

// Short and long names both lead to a scale, but only when the text matches exactly: "XL" and "
// large" are neither lowered nor trimmed and end up as normal.
INSTANTIATE_TEST_SUITE_P(Aliases, TicketTextScaleTest,
                         ::testing::Values(ScaleAliasCase{"xsmall", TicketTextScale::xsmall},
                                           ScaleAliasCase{"xs", TicketTextScale::xsmall},
                                           ScaleAliasCase{"s", TicketTextScale::small},
                                           ScaleAliasCase{"medium", TicketTextScale::normal},
                                           ScaleAliasCase{"m", TicketTextScale::normal},
                                           ScaleAliasCase{"l", TicketTextScale::large},
                                           ScaleAliasCase{"xl", TicketTextScale::xlarge},
                                           ScaleAliasCase{"XL", TicketTextScale::normal},
                                           ScaleAliasCase{" large", TicketTextScale::normal}));

TEST(PrinterPaperWidthTest, CharactersPerLine)
{
    const PrinterPaperWidth narrow = PrinterPaperWidth::mm58;
    const PrinterPaperWidth wide = PrinterPaperWidth::mm80;
    // The larger the text, the fewer characters fit: 58 mm paper holds 16 large ones or 40 xsmall
    // ones, and 80 mm paper holds 24 large ones or 18 xlarge ones.
    EXPECT_EQ(narrow.charsPerLine(TicketTextScale::large), 16);
    EXPECT_EQ(wide.charsPerLine(TicketTextScale::large), 24);
    EXPECT_EQ(narrow.charsPerLine(TicketTextScale::xsmall), 40);
    EXPECT_EQ(wide.charsPerLine(TicketTextScale::xlarge), 18);
    // The key must match exactly. With a space inside, "58 mm" is unknown and falls back to the 80
    // mm width.
    EXPECT_EQ(PrinterPaperWidth::fromStorageKey(QString("58 mm")), PrinterPaperWidth::mm80);
}
