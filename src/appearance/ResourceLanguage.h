#pragma once
// The built-in English texts; read only.
#include "appearance/ILanguage.h"

#include <map>
#include <mutex>

class ResourceLanguage : public ILanguage {
public:
    ResourceLanguage();
    const std::string* GetString(int id) const override;
    LanguageInfo& GetInfo() override { return m_info; }
    void SetString(int, const std::string&) override {}
    void Clear() override {}

private:
    LanguageInfo m_info;
    // Strings handed out by pointer must stay put: cache them once made.
    mutable std::mutex m_lock;
    mutable std::map<int, std::string> m_cache;
};
