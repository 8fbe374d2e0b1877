// SaveInCloudManager: the cloud copy of the save.
//
// Interim form: there is no cloud, so the cloud-save step decides at once for the local save and
// calls the hub to start the story; upload requests are kept as flags and otherwise ignored.
#pragma once

#include "engine/Behaviour.h"

namespace game {

class SaveInCloudManager : public engine::Behaviour {
public:
    virtual ~SaveInCloudManager() = default;
    // Starts the cloud SDK and the cloud-save step, which ends with the hub's StartLoadedGameOrNewGame.
    virtual void StartCloudSaveStep();
    // Tries to upload the current save.
    virtual void TryToUploadSave();

    // An upload was asked for before the game had started.
    bool tryToUploadSaveWhenGameLoaded = false;
    // The next chat-log save is to be uploaded.
    bool uploadNextChatLogSave = false;
};

}  // namespace game
