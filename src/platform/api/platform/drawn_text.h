// Text the game draws, handed to the platform as it is drawn, so that the host can tell what the
// game shows (the distance on its label) without reading it back from the pixels.
#pragma once

namespace platform {

// Called by the text drawing with each string it draws, before its glyphs are drawn.
void NoteDrawnText(const char* text);

}  // namespace platform
