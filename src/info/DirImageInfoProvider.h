#pragma once
// "FOLD": cover pictures found in the folder that holds an album's tracks (kind 4 only).
// A folder with many large files holds more than one album ("strict" mode): then only
// pictures whose path names the album are taken.
#include <string>
#include <vector>

#include "info/LocalPictureProvider.h"

class SQLManager;

class DirImageInfoProvider : public LocalPictureProvider {
public:
    enum Setting { StrictMaxFilesCount = 0, StrictMaxFilesSize = 1 };

    DirImageInfoProvider();
    // Borrowed; without one every request is refused.
    void SetSQLManager(SQLManager* sql) { m_sql = sql; }

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    int GetIntSetting(int index) override;
    const char* GetStringSetting(int index) override;
    // Values are clamped: count 1..100, size 50000..10000000 bytes.
    void SetIntSetting(int index, int value) override;
    void SetStringSetting(int index, const char* text) override;

    IInfoProvider* Clone() override;

    // The pictures of an album in a folder (steps 2-4 of a listing), for a folder path
    // ending in "/".
    std::vector<std::string> ListFolderPictures(const std::string& folder, const std::string& album) const;

private:
    bool Ready() const override { return m_sql != nullptr; }
    void BuildList() override;
    const char* ResultSource() const override { return "(local)"; }

    SQLManager* m_sql = nullptr;
    int m_maxFilesCount = 25;
    int m_maxFilesSize = 500000;
};
