#pragma once
// The temporary file a picture provider downloads into before the picture manager copies
// the picture into its cache. Files live in the process's private temporary folder
// (FileSystem::PrivateTempFolder); the file is deleted with the object.
#include <string>

class ProviderTempFile {
public:
    // folder + prefix + number + ".tmp"
    ProviderTempFile(const char* prefix, int number);
    ~ProviderTempFile();
    ProviderTempFile(const ProviderTempFile&) = delete;
    ProviderTempFile& operator=(const ProviderTempFile&) = delete;

    const std::string& Path() const { return m_path; }
    // Size in bytes of the file now; -1 when it does not exist.
    long long Size() const;
    void Remove() const;
    // Replaces the file with downloaded bytes when they start like a picture (JPEG, PNG,
    // GIF, WebP): an error page that came with a success status is not taken for one.
    bool WritePicture(const std::string& bytes) const;
    static bool LooksLikePicture(const std::string& bytes);

private:
    std::string m_path;
};
