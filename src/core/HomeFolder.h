#pragma once
// Where the program keeps its writable files (settings, "music.mdb", logs, caches).
#include <string>

namespace HomeFolder {
// --home DIR, else $HARMORIA_HOME, else $XDG_DATA_HOME/harmoria, else ~/.local/share/harmoria.
std::string Resolve(const std::string& explicitHome);
// Creates the folder and its parents (mode 0700 for new ones); false when it cannot.
bool Ensure(const std::string& folder);
// Folder of the read-only resources installed with the program (skins, languages, icons):
// $HARMORIA_DATA_DIR, else the one installed beside the running program, else the folder
// the build was configured to install into.
std::string InstalledDataFolder();
// The resources folder of a program at exePath ("<prefix>/bin/harmoria" ->
// "<prefix>/share/harmoria"); empty when that folder does not exist.
std::string DataFolderBesideProgram(const std::string& exePath);
// Joins a folder and a name with exactly one "/".
std::string Join(const std::string& folder, const std::string& name);
}
