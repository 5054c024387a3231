// The diagnostic log: "log.txt" in the current folder, opened (and emptied) by the first write
// of a run, closed by CloseLog. Texts are written unchanged; nothing is added between them.
#pragma once

#include <cstdint>

void LogText(const char* text);
void LogInt(int32_t value);
void CloseLog();
