// The user's pictures folder (XDG): XDG_PICTURES_DIR from the environment or from the user's
// user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config), else ~/Pictures.
#pragma once

#include <string>

namespace platform {

std::string PicturesDirectory();

}  // namespace platform
