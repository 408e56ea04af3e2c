#include <gtest/gtest.h>

#include <map>

#include "core/AppSettings.h"
#include "platform/taglib/TagInfo.h"
#include "tagging/TagManagerOptions.h"

namespace {

class MapSettings : public AppSettings {
public:
    std::map<std::string, std::string> values;  // "Section/Key" -> text
    bool Open(const std::string&) override { return true; }
    bool Save() override { return true; }
    bool ReadString(const std::string& s, const std::string& k, std::string& out, const std::string& def) override {
        auto it = values.find(s + "/" + k);
        out = it == values.end() ? def : it->second;
        return !out.empty();
    }
    bool ReadInt(const std::string& s, const std::string& k, int& out, int def) override {
        out = def;
        auto it = values.find(s + "/" + k);
        if (it == values.end() || it->second.empty()) return false;
        out = std::atoi(it->second.c_str());
        return true;
    }
    bool WriteInt(const std::string& s, const std::string& k, int v) override {
        values[s + "/" + k] = std::to_string(v);
        return true;
    }
    bool WriteString(const std::string& s, const std::string& k, const std::string& v) override {
        values[s + "/" + k] = v;
        return true;
    }
};

TEST(TagManagerOptions, DefaultsAndWriterPolicy) {
    MapSettings settings;
    TagManagerOptions o;
    o.Load(settings);
    EXPECT_TRUE(o.enabled && o.comments && o.lyrics);
    EXPECT_FALSE(o.rating);
    EXPECT_EQ(o.autoDepth, 50);
    EXPECT_EQ(o.manualDepth, 100);
    // Rating is off by default: it is taken out of the mask.
    EXPECT_EQ(o.FilterWriteMask(0x0FFF), 0x01FFu & ~static_cast<unsigned int>(TIF_Rating));

    settings.values = {{"TagManager/Lyrics", "0"}, {"TagManager/Comments", "0"}, {"TagManager/Rating", "1"},
                       {"TagManager/Manually", "250"}, {"TagManager/Auto", "-5"}};
    o.Load(settings);
    EXPECT_EQ(o.manualDepth, 100);
    EXPECT_EQ(o.autoDepth, 0);
    EXPECT_EQ(o.FilterWriteMask(TIF_Lyrics | TIF_Comment | TIF_Rating | TIF_Title),
              static_cast<unsigned int>(TIF_Rating | TIF_Title));
    settings.values["TagManager/Enabled"] = "0";
    o.Load(settings);
    EXPECT_EQ(o.FilterWriteMask(TIF_Title), 0u);

    MapSettings saved;
    o.Save(saved);
    EXPECT_EQ(saved.values["TagManager/Enabled"], "0");
    EXPECT_EQ(saved.values["TagManager/Manually"], "100");
}

}  // namespace
