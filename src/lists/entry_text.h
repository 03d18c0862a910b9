// The text of a list entry and of an area header, each line followed by CR LF. An entry is formed
// in a room of its own, every piece of it inside its own part of that room, and then appended.
// Any bytes of a record give a text: nothing here fails.
#pragma once

#include <string>

#include "board/records.h"

namespace roster {

// "****" for a password-protected file, four spaces for any other.
constexpr int PasswordMarkCapacity = 4;
using PasswordMarkText = ShortString<PasswordMarkCapacity>;

// Two lines (three with threeLines: the uploader's), then an empty line.
void AppendEntry(std::string& out, const FileInfoRecord& record,
                 const PasswordMarkText& passwordMark, bool threeLines);
// A line holding one space, the line with the area's name, a line holding one space.
void AppendAreaHeader(std::string& out, const FileInfoRecord& record, const BoardConfig& board);

}  // namespace roster
