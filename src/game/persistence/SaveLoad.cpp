// SaveLoad: paths, the crash-safe write with its log lines and reports, and reading a save file.
#include "game/persistence/SaveLoad.h"

#include <fmt/format.h>

#include "game/services/AnalyticsManager.h"
#include "game/shell/GameManager.h"

namespace game {

using engine::Files;
using engine::Log;

namespace {

ErrorReporter errorReporter;
std::function<void(engine::SafeWriteStep)> writeStepHook;

}  // namespace

void SaveLoad::SetErrorReporter(ErrorReporter reporter) {
    errorReporter = std::move(reporter);
}

void SaveLoad::SetWriteStepHook(std::function<void(engine::SafeWriteStep)> hook) {
    writeStepHook = std::move(hook);
}

void SaveLoad::Report(const std::string& name, const std::string& description) {
    if (errorReporter) {
        errorReporter(name, description);
    } else if (GameManager::instance && GameManager::instance->analyticsManager) {
        GameManager::instance->analyticsManager->SendErrorEvent(name, description);
    }
}

std::string SaveLoad::SaveFilePath(const std::string& saveName) {
    return Files::Combine(Files::PersistentDataPath(), saveDirectory, saveName + baseSaveNameNSS);
}

std::string SaveLoad::GetBackupFile(const std::string& path) {
    return fmt::format("{0}/{1}{2}", Files::DirectoryName(path), Files::FileNameWithoutExtension(path) + "_old",
                       Files::Extension(path));
}

bool SaveLoad::TryLoadLocalSaveInStructureNSS(std::optional<EntireSaveStructureNSS>& record,
                                              const std::string& saveName) {
    const std::string path = SaveFilePath(saveName);
    if (TryLoadDataFromJSON(path, record)) return true;
    return TryLoadDataFromJSON(GetBackupFile(path), record);
}

void SaveLoad::WriteBytes(std::span<const uint8_t> bytes, const std::string& path) {
    Log::Info("Save byte size: {0}", bytes.size());
    if (bytes.size() > bigSaveBytes) {
        Log::Warning("Save file is really big. Bytes: {0}", bytes.size());
        Report("save nss too big", fmt::format("byte size: {0}", bytes.size()));
    }
    const std::string directory = Files::DirectoryName(path);
    engine::FileResult result = Files::CreateDirectories(directory);
    if (result) {
        const std::string temp = directory + "/temp";
        result = Files::ReplaceFileSafely(path, GetBackupFile(path), temp, bytes, writeStepHook);
    }
    if (!result) {
        Log::Error("Error SaveDataToJSON: " + result.error);
        Report("Error in SaveDataToJSON", result.error);
    }
}

bool SaveLoad::ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    if (!Files::DirectoryExists(Files::DirectoryName(path))) {
        Log::Warning("Directory does not exist in LoadDataFromJSON");
        return false;
    }
    if (!Files::FileExists(path)) {
        Log::Info("File does not exist in LoadDataFromJSON");
        return false;
    }
    std::string error;
    auto read = Files::ReadAllBytes(path, &error, maxReadBytes);
    if (!read) {
        Log::Error("Error LoadDataFromJSON: " + error);
        Report("Error in LoadDataFromJSON", error);
        return false;
    }
    bytes = std::move(*read);
    return true;
}

void SaveLoad::LogProblems(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) Log::Warning("[Save] " + p);
}

}  // namespace game
