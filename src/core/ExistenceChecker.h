#pragma once
// Tells which of many paths exist. Library tracks come folder by folder, so each folder is
// opened once and its files are looked up relative to it: the kernel walks the long common
// prefix once per folder instead of once per file.
#include <string>

class ExistenceChecker {
public:
    ExistenceChecker() = default;
    ExistenceChecker(const ExistenceChecker&) = delete;
    ExistenceChecker& operator=(const ExistenceChecker&) = delete;
    ~ExistenceChecker();

    bool Exists(const std::string& path);

private:
    std::string m_dir;
    int m_fd = -1;
    bool m_open = false;
};
