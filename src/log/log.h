// The diagnostic log: "log.txt", opened (and emptied) by the first write of a run, closed by
// CloseLog. Texts are written unchanged; nothing is added between them. The file lies where the
// platform keeps the log (the current folder for the game in its build folder); while a running
// game holds it, a second start writes "log-second-start.txt" beside it instead.
#pragma once

#include <cstdint>

void LogText(const char* text);
void LogInt(int32_t value);
void CloseLog();
