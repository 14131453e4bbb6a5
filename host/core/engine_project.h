#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// What the engine runs: its assets, its ICU data and the application library, all in one folder.
struct EngineProject {
    explicit EngineProject(const std::filesystem::path &folder);

    std::filesystem::path assetsPath;
    std::filesystem::path icuDataPath;
    std::filesystem::path applicationLibraryPath;
    // Empty: the engine's default entry point.
    std::string entryPointName;
    // The command-line arguments after the program name, in UTF-8.
    std::vector<std::string> entryPointArguments;
    std::int32_t engineOptionA = 0;
    std::int32_t engineOptionB = 0;
};

inline constexpr char engineDataFolderName[] = "data";
inline constexpr char engineAssetsFolderName[] = "assets";
inline constexpr char engineIcuDataFileName[] = "icudtl.dat";
inline constexpr char applicationLibraryFileName[] = "app.so";

// The project over "data" in the folder of the given executable, never the working folder:
// a program started from elsewhere must not load a library planted there.
EngineProject engineProjectBeside(const std::filesystem::path &executable);

} // namespace host
