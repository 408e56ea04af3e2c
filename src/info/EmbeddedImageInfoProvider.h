#pragma once
// "EMBD": the cover picture embedded in the tags of an album's files (kind 4 only).
// The album's tracks are looked at in the library's order and the first file holding a
// picture gives it (its front cover when it has one). The picture is written into the
// picture cache folder under the album's cache digest with the tail "EMB" and the
// extension of its format, so later asks, in this run or the next, take the copy without
// opening the audio file again; albums found to have none are remembered for the run.
// The copy's name is not one of the cache's slot names, so the cache provider never lists it.
#include <set>
#include <string>
#include <vector>

#include "info/LocalPictureProvider.h"

class SQLManager;

class EmbeddedImageInfoProvider : public LocalPictureProvider {
public:
    // Files of an album opened at most, in search of a picture: an album's tracks share
    // their cover, and a big album without one must not stall the pane.
    static const int MaxFilesTried = 5;

    EmbeddedImageInfoProvider();
    // Borrowed; without one every request is refused.
    void SetSQLManager(SQLManager* sql) { m_sql = sql; }
    // The picture cache folder (kept with a trailing "/"); without one nothing is offered.
    void SetStoragePath(const std::string& folder);
    const std::string& GetStoragePath() const { return m_storagePath; }

    // The cache file name of an album's embedded picture with this extension ("jpg", "png"...).
    static std::string CacheFileName(const std::string& artist, const std::string& album, const std::string& extension);
    // The extension of a picture format known by its first bytes; empty when the bytes are
    // not a picture of a format the program shows.
    static std::string ExtensionOf(const std::string& data);

    IInfoProvider* Clone() override;

private:
    bool Ready() const override { return m_sql != nullptr; }
    void BuildList() override;
    const char* ResultSource() const override { return "(embedded)"; }
    std::string FindCopy() const;
    std::string Extract();

    SQLManager* m_sql = nullptr;
    std::string m_storagePath;
    std::set<std::string> m_without;  // cache digests of albums known to hold no picture
};
