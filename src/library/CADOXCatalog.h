#pragma once
// Creates an empty database file (the engine's catalog operation).
#include <string>

class CADOXCatalog {
public:
    bool Init();
    // Makes an empty SQLite file at the path (WAL mode). False when it cannot.
    bool CreateDatabase(const std::string& path);
};
