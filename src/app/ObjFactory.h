#pragma once
// Makes the objects whose concrete class PrgAPI should not need to know.
#include <string>

class AppSettings;
class FileTagger;

class ObjFactory {
public:
    // An IniAppSettings opened on path (empty: the default settings file). Missing parent
    // folders of a given path are created first.
    static AppSettings* CreateAppSettings(const std::string& path);
    // The program's tag reader (an EnhTagLibTagger).
    static FileTagger* CreateFileTagger();
};
