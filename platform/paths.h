// The program folder and the mapping of stored Windows-style paths.
//
// Paths stored in records keep their Windows form byte for byte (Windows-1251).
// When used they are mapped: backslashes become slashes, "C:" is the program
// folder, another drive "X:" is /mnt/x, a native absolute path stays.
#pragma once

#include <string>
#include <string_view>

// The station's program folder (UTF-8, no trailing slash): POS_PROGRAM_FOLDER
// when set, else the folder of the program file. Tests may set it.
const std::string& ProgramFolder();
void SetProgramFolder(const std::string& folder);

// Maps a stored 1251 path to a native UTF-8 path. A relative path is taken
// relative to the program folder.
std::string MapStoredPath(std::string_view stored1251);
// Joins a folder and a name with one slash.
std::string JoinPath(std::string_view folder, std::string_view name);
// The entry of folder whose name equals name without regard to case (UTF-8
// names); the plain join when there is none or the folder cannot be read.
std::string ResolveCaseInsensitive(std::string_view folder, std::string_view name);
