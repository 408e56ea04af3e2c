/*
 * Builds the INI settings object and the tag reader, handing them back as base-class pointers that
 * the caller owns.
 */
#include "app/ObjFactory.h"

#include "core/HomeFolder.h"
#include "core/IniAppSettings.h"
#include "tagging/EnhTagLibTagger.h"

AppSettings* ObjFactory::CreateAppSettings(const std::string& path) {
    if (!path.empty()) {
        const size_t slash = path.find_last_of('/');
        // A path with no slash, or with its only slash at the start, creates no folder; the file
        // is opened as given.
        if (slash != std::string::npos && slash > 0) HomeFolder::Ensure(path.substr(0, slash));
    }
    auto* settings = new IniAppSettings();
    settings->Open(path);
    return settings;
}

FileTagger* ObjFactory::CreateFileTagger() {
    return new EnhTagLibTagger();
}
