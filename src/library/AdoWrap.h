#pragma once
// Maintenance and error reporting of the connection layer.
#include <string>

class ADODatabase;

class AdoWrap {
public:
    // Rewrites the source database into a new compacted file at destination
    // (VACUUM INTO). The password is kept for the interface; SQLite does not use it.
    static bool CompactDatabase(const std::string& sourcePath, const std::string& destinationPath,
                                const std::string& password);
    // Logs the engine's last error in the fixed four-line form.
    static void HandleComError(int code, const std::string& source, const std::string& description);
    static void HandleComError(ADODatabase& db);
};
