// The player's state folder, where the installed game keeps its log.
#pragma once

#include <string>

namespace platform {

// $XDG_STATE_HOME/tanvek when XDG_STATE_HOME holds an absolute path, otherwise
// $HOME/.local/state/tanvek (the home from the password database when HOME is unset or not
// absolute). False, with error saying why, when there is no home to put it in.
bool StateFolderPath(std::string& folder, std::string& error);

// StateFolderPath, with every missing folder on the way made with mode 0700. False, with error
// naming the folder and the cause, when one cannot be made or something else is in the way.
bool MakeStateFolder(std::string& folder, std::string& error);

// MakeStateFolder, then the folder opened (O_PATH, not through a symbolic link) when it is the
// player's own: a real folder, not a link to elsewhere, owned by the user, that no other user can
// write. The open folder, or -1 with error naming the folder and the cause.
int OpenStateFolder(std::string& folder, std::string& error);

}  // namespace platform
