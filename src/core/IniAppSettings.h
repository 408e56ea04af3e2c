#pragma once
// AppSettings over an INI file. Every read looks at the file as it is now and every
// write rewrites it at once (atomically), so nothing is lost when the program dies.
#include "core/AppSettings.h"

#include <memory>
#include <mutex>

class IniFile;

class IniAppSettings : public AppSettings {
public:
    IniAppSettings();
    ~IniAppSettings() override;

    // Path empty: "harmoria.ini" in the home folder (HomeFolder::Resolve("")).
    bool Open(const std::string& path) override;
    bool Save() override;
    bool ReadString(const std::string& section, const std::string& key, std::string& out,
                    const std::string& defaultValue) override;
    bool ReadInt(const std::string& section, const std::string& key, int& out, int defaultValue) override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;

    const std::string& GetPath() const { return m_path; }

    // Many writes in a row (the whole option table at exit): between BeginBatch and
    // EndBatch, reads and writes use one copy in memory and EndBatch rewrites the file
    // once. Batches nest; only the outermost EndBatch writes.
    void BeginBatch();
    bool EndBatch();

    static constexpr const char* DefaultFileName = "harmoria.ini";
    static constexpr size_t MaxValueChars = 999;

    // Decimal text to int: leading blanks, an optional sign, then digits; no digits
    // gives 0; values beyond the int range are clamped.
    static int ParseInt(const std::string& text);

private:
    std::string m_path;
    // The program uses settings from the main thread; the lock only keeps a stray call
    // from another thread from losing a concurrent write.
    std::recursive_mutex m_lock;
    std::unique_ptr<IniFile> m_batch;
    int m_batchDepth = 0;
    bool m_batchDirty = false;
};
