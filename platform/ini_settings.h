// Settings kept in INI files (QSettings' INI format): "[Group]" sections of
// "Key=Value" lines. Used for the settings the original kept in the registry
// or compiled in.
#pragma once

#include <string>
#include <string_view>

// The value of group/key in the INI file at path (UTF-8), or def when the file
// cannot be read or holds no such key.
std::string ReadIniText(const std::string& path, std::string_view group, std::string_view key,
                        std::string_view def);
// Sets group/key to value in the INI file at path, creating the file
// readable by its owner only; a file that is there keeps its mode. False
// when it cannot be written.
bool WriteIniText(const std::string& path, std::string_view group, std::string_view key, std::string_view value);
