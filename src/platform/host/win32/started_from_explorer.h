// Whether the game was started as Explorer or a shortcut starts a GUI program: with no console
// to attach to and standard error leading nowhere (error_output.cpp tells, before main).
#pragma once

namespace platform::win32 {

bool StartedFromExplorer();

}  // namespace platform::win32
