// The properties the fuzz targets check. Each check interprets arbitrary bytes as its input and
// returns an empty string when every property held, or a description of the first that did not.
// The fuzz targets abort on a description; the unit tests replay the seed corpus and past findings
// through the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Number tokens and line skips over a stream refilled in chunks of the sizes the input chooses.
// Input: one byte choosing which operations skip lines, one byte n, n chunk sizes, the stream.
std::string CheckNumberTokens(const uint8_t* data, size_t size);

// The line editor and the screen model fed key bytes through the key decoder. Input: the screen's
// columns and rows (1 to 255 each), a byte whose low bit picks a single-byte terminal instead of
// UTF-8, then the key bytes; 0xFF stands for the short wait after an Esc running out.
std::string CheckLineEditing(const uint8_t* data, size_t size);

// The screen painter: after each paint, a strict terminal emulator fed its bytes shows exactly
// the model's cells and cursor, and no byte addresses a cell outside the screen. Input: columns
// and rows, then statements (see screen_painter_check.cpp).
std::string CheckScreenPainting(const uint8_t* data, size_t size);

}  // namespace fuzz
