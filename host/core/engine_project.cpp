/*
 * Derives the engine's file paths from one folder without checking that they exist.
 */
#include "host/core/engine_project.h"

namespace host {

EngineProject::EngineProject(const std::filesystem::path &folder)
    : assetsPath(folder / engineAssetsFolderName), icuDataPath(folder / engineIcuDataFileName),
      applicationLibraryPath(folder / applicationLibraryFileName)
{
}

EngineProject engineProjectBeside(const std::filesystem::path &executable)
{
    // Made absolute first, since a bare file name has an empty parent path.
    return EngineProject(std::filesystem::absolute(executable).parent_path() / engineDataFolderName);
}

} // namespace host
