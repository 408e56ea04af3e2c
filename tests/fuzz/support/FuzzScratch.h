#pragma once
// A private scratch folder for fuzz targets whose parser reads a path: each input is written
// to a file there and read back. In memory (/dev/shm) when available, so a run stays fast; the
// folder and its files go away when the process ends normally.
#include <cstddef>
#include <cstdint>
#include <string>

class FuzzScratch {
public:
    // The process's folder, made on first use.
    static FuzzScratch& Get();

    const std::string& Folder() const { return m_folder; }
    // Writes the bytes to Folder()/name (replacing it) and returns the path; "" on failure.
    std::string Write(const std::string& name, const uint8_t* data, size_t size);
    std::string Write(const std::string& name, const std::string& bytes) {
        return Write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

private:
    FuzzScratch();
    ~FuzzScratch();
    std::string m_folder;
};
