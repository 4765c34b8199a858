// File helpers of the station: folder walks with wildcard masks, deleting a
// file of a folder, moving a file between folders, making a folder.
//
// Folders and names are native (UTF-8) paths. A path that would not fit the
// station's 260-character paths is refused rather than cut, so no helper ever
// touches a file other than the one named.
#pragma once

#include <functional>
#include <string>

#include "platform/files.h"

constexpr std::size_t kMaxPathChars = 259;  // characters of a path, without the terminator

// folder + "/" (unless it ends with one) + name; False when the path would be
// longer than kMaxPathChars characters.
bool BuildFilePath(const std::string& folder, const std::string& name, std::string& path);
// Characters (not bytes) of a UTF-8 text.
std::size_t PathChars(const std::string& path);

// Calls callback for every entry of mask's folder that is not a folder and
// whose name matches mask's last part ('?' and '*', letter case not counting),
// in name order; a True result stops the walk. False only when the folder
// cannot be listed; True when nothing matches.
using TFileEntryProc = std::function<bool(const TFolderEntry& entry)>;
bool ForEachFile(const std::string& mask, const TFileEntryProc& callback);

// Deletes folder/name. "banks.txt" (exactly so written) is never deleted and
// gives True. A delete refused for lack of permission is tried again, 100
// times 100 ms apart.
bool DeleteFolderFile(const std::string& folder, const std::string& name);
// Puts sourceFolder/name into targetFolder under the same name, replacing a
// file there: moved, or copied then deleted at the source. True when the file
// is now in the target folder.
bool MoveOrCopyFile(const std::string& name, const std::string& sourceFolder, const std::string& targetFolder);
// True when path is a folder afterwards (one level is created when missing).
bool EnsureDirectory(const std::string& path);

// The pause between two delete tries (tests shorten it).
extern int DeleteRetryDelayMs;
