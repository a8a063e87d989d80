// Configuration folders: one folder per configuration under "Config" in the
// stored-data directory, each with its "DescCnf.ini", and the folder and file
// operations the configuration manager (and the plug-in) use on them.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <string>
#include <vector>

// "DescCnf.ini" and its section and keys.
inline constexpr const char kDescCnfFile[] = "DescCnf.ini";
inline constexpr const char kDescCnfSection[] = "desccnf";
inline constexpr const char kDescCreate[] = "Create";
inline constexpr const char kDescModif[] = "Modif";
inline constexpr const char kDescDescription[] = "Description";
inline constexpr const char kDescBoardNumber[] = "Board Number";

// Names are at most this long (the new-name fields of the dialogs).
inline constexpr int kMaxConfigName = 250;

// 1 when name holds none of \ / : * ? " < > | nor a control character, is not
// made only of blanks and is not exactly "DEFAULT", "", ".." or "." (SysIsConfigName).
TARVIC_EXPORT BOOL IsValidConfigName(const char* name);
// The value of key in section "desccnf" of file; empty when missing.
TARVIC_EXPORT CString ReadDescCnf(const char* file, const char* key);
// Writes key=value into section "desccnf" of file (the folder must exist).
TARVIC_EXPORT BOOL WriteDescCnf(const char* file, const char* key, const char* value);

// Creates the target folder (it must not exist) and copies into it the files that
// the source pattern (a folder + "/*.*") matches, not the sub-folders nor a save's
// temporaries. The copy is built under a temporary name beside the target and takes
// the target's name once whole, so a copy cut short leaves no folder under that name
// (SweepConfigRoot removes what it left). A source folder that holds the journal
// of a save cut short is refused (its files may be half saved), with the text in
// ConfigManagerGetLastError. A failed copy leaves nothing.
TARVIC_EXPORT BOOL CopyFolderFiles(const char* sourcePattern, const char* targetFolder);
// Removes from the configuration root what commands cut short left there: the folders
// of copies and of restores into a new configuration (not one still being built) and
// the temporaries of its files ("configpath.ini"); returns how many went. pRestores,
// when given, receives the folders of restores removed (a configuration the user asked
// for that was not made: the caller says so).
TARVIC_EXPORT int SweepConfigRoot(const std::string& root, std::vector<std::string>* pRestores = nullptr);
// Renames a folder or file; fails when the new name exists.
TARVIC_EXPORT BOOL ShellRename(const char* oldFolder, const char* newFolder);
// Renames the configuration from to the name to inside root (never over an existing
// name). activeName, when the configuration is the active one, is the name
// "ConfigPath" receives: the pointer follows the folder through the note of
// SysNoteConfigRename, so that whenever the rename is cut short parameter 4 names
// the folder under the name it then has. FALSE when nothing was renamed.
TARVIC_EXPORT BOOL RenameConfigFolder(const std::string& root, const std::string& from, const std::string& to,
                                      const char* activeName);
// Deletes a folder with its contents (or a file, or what a pattern matches);
// with confirm set the user is asked first through a message box.
TARVIC_EXPORT BOOL ShellDelete(const char* folder, BOOL confirm);
// Copies a file, folder or pattern into a folder (or to a new name); a name that
// exists already gets " - Copy" added, so nothing is overwritten.
TARVIC_EXPORT BOOL ShellCopy(const char* source, const char* target, BOOL confirm);
// Moves a file, folder or pattern into a folder (or to a new name), replacing
// what is there; with confirm set the user is asked before each replacement.
TARVIC_EXPORT BOOL ShellMove(const char* source, const char* target, BOOL confirm);
// One file each; on failure an OK/Cancel box: Cancel gives 0, OK gives 1 so a caller's loop goes on.
TARVIC_EXPORT BOOL CopyOneFile(const char* source, const char* target);
TARVIC_EXPORT BOOL MoveOneFile(const char* source, const char* target);
TARVIC_EXPORT BOOL DeleteOneFile(const char* file);

// Today's local date as "%d.%m.%Y" (two-digit day and month, four-digit year).
TARVIC_EXPORT CString ConfigDateToday();
// The configuration root: stored-data directory + "/Config/". False (with the
// settings helpers' text in error) when the stored-data directory cannot be read.
TARVIC_EXPORT bool GetConfigRoot(std::string& root, char* error = nullptr);
// The configurations of a root: its sub-folders, sorted without regard to case; a
// folder under a temporary's name (a copy being built) is none.
TARVIC_EXPORT std::vector<std::string> ListConfigs(const std::string& root);
// The folder name of the configuration that has this name, compared in upper
// case; empty when there is none.
TARVIC_EXPORT std::string FindConfig(const std::string& root, const std::string& name);
// Creates root/name and writes "Create", "Modif" (today) and "Description" (the
// text, or "Description Configuration <name>" when empty) into its "DescCnf.ini".
// Fails when the folder cannot be made (an existing one included), for a name
// that IsValidConfigName refuses and for a temporary's name (which no list shows).
TARVIC_EXPORT BOOL CreateConfigFolder(const std::string& root, const std::string& name, const char* description);
// Windows wildcard match ('*', '?', "*.*" matches every name) without regard to case.
TARVIC_EXPORT bool MatchWildcard(const char* pattern, const char* name);
