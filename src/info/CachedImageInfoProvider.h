#pragma once
// "CACH": the picture cache, a storage folder holding artist and album pictures under names
// made from the names' digests (base + slot 00..FE + ".jpg"). Results are the cached files
// of the requested artist (kind 2) or album (kind 4); AddResult copies a picture in.
// Files are copied and named without being decoded.
#include <string>
#include <vector>

#include "info/LocalPictureProvider.h"

class CachedImageInfoProvider : public LocalPictureProvider {
public:
    static const int SlotCount = 255;

    CachedImageInfoProvider();

    // Keeps the folder (with a trailing "/") and creates it when missing; false when it
    // cannot be created.
    bool SetStoragePath(const std::string& folder);
    const std::string& GetStoragePath() const { return m_storagePath; }

    IInfoProvider* Clone() override;
    // Copies the picture file named by result->text into the first free slot of the kept
    // request. False when a cached picture of the same size exists (already cached), all
    // slots are taken, or the copy fails.
    bool AddResult(const InfoResult* result) override;
    bool DeleteCurrentResult() override;
    bool CanHandle(int kind) override;

private:
    std::string Base() const;
    void BuildList() override;
    const char* ResultSource() const override { return m_storagePath.c_str(); }

    std::string m_storagePath;
};
