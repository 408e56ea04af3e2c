#pragma once
// A set of numbered user-interface texts.
#include "appearance/LanguageInfo.h"

#include <string>

class ILanguage {
public:
    virtual ~ILanguage() = default;
    // The text with that number, or nullptr when this language has none.
    virtual const std::string* GetString(int id) const = 0;
    virtual LanguageInfo& GetInfo() = 0;
    virtual void SetString(int id, const std::string& text) = 0;
    virtual void Clear() = 0;
};
