// Where the diagnostic log goes, chosen when the program is linked: log_here.cpp leaves it in
// the current folder (the game in its build folder, and the tests); log_in_state_folder.cpp
// puts it in the player's state folder (the installed game), or, when that folder is not the
// player's own, nowhere. The log then creates its file there (files.h's CreateLogFile).
#pragma once

namespace platform {

// Called once before WinMain. The current folder stays as it was in every case, so that the
// relative file names of the options and of a headless script mean what they say.
void PlaceLog();

}  // namespace platform
