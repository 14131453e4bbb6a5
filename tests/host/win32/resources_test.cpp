/*
 * Reads the version block, the icon group and the manifest out of the built orvanel_pos_fake.exe
 * without running it. The version test goes through the version functions on the file itself,
 * while the ProgramImage fixture maps the file as data and fetches resources by id and type. The
 * expected values are written out here, so a change to the program's resources, such as a new
 * version number, needs the same change in these tests.
 */
#include "win32_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::filesystem::path fakeProgram()
{
    return host::testing_support::thisProgramFolder() / "orvanel_pos_fake.exe";
}

std::wstring versionText(const std::vector<char> &block, const wchar_t *name)
{
    // The table name joins a language (0409) and a code page (04E4) in hexadecimal; it has to
    // match the table in the resource or no name is found.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
    void *value = nullptr;
    UINT length = 0;
    // A visible marker equals none of the expected texts, so a missing entry can be told from a
    // wrong one in the failure message.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
        return L"<none>";
    // The value points into the block, so the text is copied out before it is returned.
    return std::wstring(static_cast<const wchar_t *>(value));
}

TEST(ProgramResources, VersionBlockCarriesTheProductVersion)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(fakeProgram().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(fakeProgram().c_str(), 0, size, block.data()));
    EXPECT_EQ(versionText(block, L"ProductVersion"), L"1.0.6+43");
    EXPECT_EQ(versionText(block, L"FileVersion"), L"1.0.6+43");
    EXPECT_EQ(versionText(block, L"ProductName"), L"Zelto Restaurants");
    EXPECT_EQ(versionText(block, L"FileDescription"), L"Zelto Restaurants");
    EXPECT_EQ(versionText(block, L"InternalName"), L"Zelto Restaurants");
    EXPECT_EQ(versionText(block, L"OriginalFilename"), L"ZeltoRestaurants.exe");

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    // Each DWORD packs two 16-bit numbers, the higher one first. Version 1.0.6+43 is thus 1 and 0
    // in the upper half, 0x00010000, and 6 and 43 in the lower, 0x0006002B.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD((1 << 16) | 0));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD((6 << 16) | 43));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

class ProgramImage : public testing::Test {
protected:
    void SetUp() override
    {
        // Mapped as data only: none of the program's code runs, yet its resources can be looked up
        // and its icon loaded.
        m_module = LoadLibraryExW(fakeProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override { FreeLibrary(m_module); }

    // Copies the bytes, since the memory belongs to the module and is gone after FreeLibrary. A
    // resource that does not exist gives an empty string, which fails the checks of the callers.
    std::string resource(LPCWSTR name, LPCWSTR type) const
    {
        HRSRC found = FindResourceW(m_module, name, type);
        if (!found)
            return {};
        const auto *data = static_cast<const char *>(LockResource(LoadResource(m_module, found)));
        return std::string(data, SizeofResource(m_module, found));
    }

    HMODULE m_module = nullptr;
};

TEST_F(ProgramImage, HoldsIconGroup101WithSixSizes)
{
    const std::string group = resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    // An icon group starts with three little-endian 16-bit words, the third being the number of
    // images, so the count is in bytes 4 and 5; the size check above makes reading them possible.
    const auto count = static_cast<unsigned char>(group[4]) | (static_cast<unsigned char>(group[5]) << 8);
    EXPECT_EQ(count, 6);
    EXPECT_NE(LoadImageW(m_module, MAKEINTRESOURCEW(101), IMAGE_ICON, 256, 256, 0), nullptr);
}

TEST_F(ProgramImage, ManifestAsksForPerMonitorV2AsTheInvoker)
{
    // Id 1 is where Windows looks for the manifest of an executable. The searches compare plain
    // text, so even another order of attributes or other quotes would fail them.
    const std::string manifest = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<"),
              std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

} // namespace
