#include "host/core/console_choice.h"
#include "host/core/dpi_scaling.h"
#include "host/core/engine_project.h"
#include "host/core/host_life_cycle.h"
#include "host/core/main_window.h"
#include "host/core/native_plugins.h"
#include "host/core/product_version.h"
#include "host/core/title_bar_theme.h"
#include "host/core/wide_to_utf8.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct DpiCase {
    unsigned dpi;
    host::WindowFrame expected;
};

TEST(DpiScaling, ScalesOriginAndSizeTruncatingTowardZero)
{
    const DpiCase cases[] = {
        {96, {{10, 10}, {1280, 720}}},
        {120, {{12, 12}, {1600, 900}}}, // 12.5 truncated
        {144, {{15, 15}, {1920, 1080}}},
        {100, {{10, 10}, {1333, 750}}}, // 10.41 and 1333.33 truncated
        {192, {{20, 20}, {2560, 1440}}},
    };
    for (const auto &[dpi, expected] : cases)
        EXPECT_EQ(host::scaleForDpi(host::mainWindowFrame, dpi), expected) << dpi << " DPI";
}

TEST(WindowPlacement, AScreenThatHoldsTheWindowHasItWhollyInsideElseItStaysWhereAsked)
{
    const host::WindowFrame asked = host::mainWindowFrame; // (10, 10), 1280 x 720
    const struct {
        host::WindowFrame available;
        host::WindowFrame expected;
    } cases[] = {
        {{{0, 0}, {1920, 1080}}, asked},
        {{{0, 0}, {1280, 720}}, {{0, 0}, {1280, 720}}}, // would lose its right and bottom 10 px
        {{{0, 0}, {1285, 725}}, {{5, 5}, {1280, 720}}},
        {{{0, 40}, {1920, 1040}}, {{10, 40}, {1280, 720}}}, // a top bar: below it
        {{{1920, 0}, {1920, 1080}}, {{1920, 10}, {1280, 720}}}, // a primary screen right of another
        {{{-1920, 0}, {1920, 1080}}, {{-1280, 10}, {1280, 720}}}, // a primary screen left of another
        {{{0, 28}, {1280, 692}}, asked}, // too low to hold it
        {{{0, 0}, {800, 600}}, asked},
        {{{0, 0}, {0, 0}}, asked}, // no screen known
    };
    for (const auto &[available, expected] : cases)
        EXPECT_EQ(host::placeWithin(asked, available), expected)
            << available.origin.x << "," << available.origin.y << " " << available.size.width << "x"
            << available.size.height;
}

TEST(DpiScaling, NegativeOriginsOfALeftMonitorTruncateTowardZeroToo)
{
    EXPECT_EQ(host::scaleForDpi(-10, 120), -12);
    EXPECT_EQ(host::scaleForDpi(-1, 144), -1);
    EXPECT_EQ(host::scaleForDpi(-1, 120), -1);
    EXPECT_EQ(host::scaleForDpi(-2000000, 192), -4000000);
}

TEST(HostLifeCycle, IsShownOnTheFirstFrameOnlyAndExitsZeroAfterClosing)
{
    host::HostLifeCycle life;
    EXPECT_EQ(life.state(), host::HostWindowState::Constructed);
    EXPECT_FALSE(life.firstFrameDrawn()) << "a frame before the window exists shows nothing";
    life.opened();
    EXPECT_EQ(life.state(), host::HostWindowState::CreatedHidden);
    EXPECT_TRUE(life.firstFrameDrawn());
    EXPECT_EQ(life.state(), host::HostWindowState::Shown);
    EXPECT_FALSE(life.firstFrameDrawn()) << "later frames do not show it again";
    life.destroyed();
    EXPECT_EQ(life.state(), host::HostWindowState::Destroyed);
    EXPECT_FALSE(life.firstFrameDrawn());
    EXPECT_EQ(life.exitCode(), host::exitCodeAfterClose);
    EXPECT_EQ(host::exitCodeAfterClose, 0);
}

TEST(HostLifeCycle, AWindowThatNeverOpenedExitsWithOne)
{
    host::HostLifeCycle life;
    EXPECT_EQ(life.exitCode(), 1);
    life.destroyed();
    EXPECT_EQ(life.exitCode(), host::exitCodeWhenOpenFails);
    life.opened();
    EXPECT_EQ(life.state(), host::HostWindowState::Destroyed) << "a destroyed window does not come back";
    EXPECT_EQ(life.exitCode(), 1);
}

class RecordingRegistrar : public host::PluginRegistrar {};

class RecordingEngine : public host::PluginRegistry {
public:
    host::PluginRegistrar *registrarForPlugin(const std::string &name) override
    {
        asked.push_back(name);
        return name == missing ? nullptr : &registrars[name];
    }
    std::map<std::string, RecordingRegistrar> registrars;
    std::vector<std::string> asked;
    std::string missing;
};

host::NativePlugins recordingPlugins(std::vector<std::pair<std::string, host::PluginRegistrar *>> &registered)
{
    auto plugin = [&registered](std::string name) {
        return host::NativePlugin{name, [&registered, name](host::PluginRegistrar &registrar) {
                                      registered.emplace_back(name, &registrar);
                                  }};
    };
    // Built out of order on purpose: the order comes from RegisterNativePlugins.
    host::NativePlugins plugins;
    plugins.urlLauncher = plugin("url_launcher");
    plugins.share = plugin("share");
    plugins.core = plugin("core");
    plugins.authentication = plugin("authentication");
    plugins.documentDatabase = plugin("document_database");
    return plugins;
}

TEST(NativePlugins, RegisterInTheirFixedOrderEachWithItsOwnRegistrar)
{
    RecordingEngine engine;
    std::vector<std::pair<std::string, host::PluginRegistrar *>> registered;
    host::RegisterNativePlugins(engine, recordingPlugins(registered));
    const std::vector<std::string> order{"document_database", "authentication", "core", "share", "url_launcher"};
    EXPECT_EQ(engine.asked, order);
    ASSERT_EQ(registered.size(), 5u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(registered[i].first, order[i]);
        EXPECT_EQ(registered[i].second, &engine.registrars[order[i]]);
    }
}

TEST(NativePlugins, APluginWithoutRegistrarIsLeftOutAndTheOthersStillRegister)
{
    RecordingEngine engine;
    engine.missing = "core";
    std::vector<std::pair<std::string, host::PluginRegistrar *>> registered;
    host::RegisterNativePlugins(engine, recordingPlugins(registered));
    std::vector<std::string> names;
    for (const auto &entry : registered)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"document_database", "authentication", "share", "url_launcher"}));
}

TEST(EngineProject, LiesInTheDataFolderBesideTheExecutable)
{
    const std::filesystem::path folder = std::filesystem::path("opt") / "pos";
    const host::EngineProject project = host::engineProjectBeside(folder / "orvanel_pos");
    const std::filesystem::path data = std::filesystem::absolute(folder) / "data";
    EXPECT_TRUE(project.applicationLibraryPath.is_absolute()) << "never relative to the working folder";
    EXPECT_EQ(project.applicationLibraryPath, data / "app.so");
    EXPECT_EQ(project.icuDataPath, data / "icudtl.dat");
    EXPECT_EQ(project.assetsPath, data / "assets");
    EXPECT_TRUE(project.entryPointName.empty());
    EXPECT_TRUE(project.entryPointArguments.empty());
    EXPECT_EQ(project.engineOptionA, 0);
    EXPECT_EQ(project.engineOptionB, 0);
}

struct VersionCase {
    const char *text;
    const char *name;
    const char *build;
    int buildNumber;
};

TEST(ProductVersion, SplitsNameAndBuildAtThePlus)
{
    const VersionCase cases[] = {
        {"1.0.6+43", "1.0.6", "43", 43},
        {"2.1.0", "2.1.0", "", 12},
        {"", "1.0.6", "", 12},
        {"1.0.6+", "1.0.6", "", 12},
        {"1.0.6+4x", "1.0.6", "4x", 12},
        {"1.0.6+-3", "1.0.6", "-3", 12},
        {"1.0.6+99999999999", "1.0.6", "99999999999", 12},
        {"1.0+7+8", "1.0", "7", 7},
        {"1.0.6+43+7", "1.0.6", "43", 43},
    };
    for (const auto &[text, name, build, buildNumber] : cases) {
        const host::ProductVersion version = host::splitProductVersion(text);
        EXPECT_EQ(version.name, name) << text;
        EXPECT_EQ(version.build, build) << text;
        EXPECT_EQ(version.buildNumber(), buildNumber) << text;
    }
}

TEST(TitleBarTheme, FollowsAppsUseLightTheme)
{
    EXPECT_EQ(host::titleBarThemeFor(std::nullopt), host::TitleBarTheme::Unchanged);
    EXPECT_EQ(host::titleBarThemeFor(0u), host::TitleBarTheme::Dark);
    EXPECT_EQ(host::titleBarThemeFor(1u), host::TitleBarTheme::Light);
    EXPECT_EQ(host::titleBarThemeFor(2u), host::TitleBarTheme::Light);
}

TEST(ConsoleChoice, AParentConsoleWinsThenADebuggerGetsItsOwn)
{
    EXPECT_EQ(host::chooseConsole(true, true), host::ConsoleChoice::KeepParentConsole);
    EXPECT_EQ(host::chooseConsole(true, false), host::ConsoleChoice::KeepParentConsole);
    EXPECT_EQ(host::chooseConsole(false, true), host::ConsoleChoice::OpenOwnConsole);
    EXPECT_EQ(host::chooseConsole(false, false), host::ConsoleChoice::NoConsole);
}

struct WideCase {
    const char *name;
    std::u16string text;
    std::string expected;
};

TEST(WideToUtf8, ConvertsStrictlyAndGivesEmptyTextForUnpairedSurrogates)
{
    const WideCase cases[] = {
        {"empty", u"", ""},
        {"ascii", u"--table=12", "--table=12"},
        {"two bytes", u"caf\u00e9", "caf\xc3\xa9"},
        {"three bytes", u"12 \u20ac", "12 \xe2\x82\xac"},
        {"pair", u"\U0001F37D", "\xf0\x9f\x8d\xbd"},
        {"last code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {"lone high", std::u16string{u'a', char16_t(0xD83C), u'b'}, ""},
        {"lone low", std::u16string{u'a', char16_t(0xDF7D)}, ""},
        {"high at the end", std::u16string{u'a', char16_t(0xD83C)}, ""},
        {"pair reversed", std::u16string{char16_t(0xDF7D), char16_t(0xD83C)}, ""},
    };
    for (const auto &[name, text, expected] : cases)
        EXPECT_EQ(host::WideToUtf8(text.c_str()), expected) << name;
    EXPECT_EQ(host::WideToUtf8(nullptr), "");
}

} // namespace
