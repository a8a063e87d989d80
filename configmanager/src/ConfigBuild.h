// A configuration built aside: in a folder under a temporary's name beside its target (no list shows
// it), locked by its builder while it works, and given its name by one rename once whole.
// SweepConfigRoot removes such a folder whose builder is gone.
#pragma once

#include "platform/SaveTransaction.h"

#include <filesystem>
#include <string>

// The prefixes of the folders a duplicate and a restore into a new configuration build in.
inline const std::string& CopyFolderPrefix()
{
    static const std::string s_strPrefix = std::string(TEMP_FILE_MARK) + "-copy-";
    return s_strPrefix;
}
inline const std::string& RestoreFolderPrefix()
{
    static const std::string s_strPrefix = std::string(TEMP_FILE_MARK) + "-restore-";
    return s_strPrefix;
}

// An empty folder under a fresh building name in parent (a restore's with bRestore), locked by the
// descriptor returned (-1: none made).
int MakeBuildingFolder(const std::filesystem::path& parent, std::filesystem::path& built, bool bRestore);
// Renames, never over an existing name: a plain rename would replace an empty folder. False with errno set.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Writes a new configuration's "DescCnf.ini" into folder: "Create" and "Modif" today, "Description" the
// text (or "Description Configuration <name>" when empty).
bool WriteNewDescCnf(const std::filesystem::path& folder, const std::string& name, const char* description);
