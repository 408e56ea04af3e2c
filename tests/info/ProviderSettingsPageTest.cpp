// The options page of a provider's settings: which providers get one, the blocks it shows,
// and what OK writes back.
#include <gtest/gtest.h>

#include "FakeInfoProvider.h"
#include "info/DirImageInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "info/ProviderSettingsPage.h"

namespace {

// The fake's choice list and text, plus a switch.
class SwitchProvider : public FakeInfoProvider {
public:
    SwitchProvider() : FakeInfoProvider("SWCH", "1", {1}, true) {}
    // Index 2 is handled here, and every other index goes to the fake's own settings.
    bool GetSettingInfo(int index, ProviderSettingInfo& info) override {
        if (index != 2) return FakeInfoProvider::GetSettingInfo(index, info);
        info.type = PST_Bool;
        info.name = "Enabled";
        return true;
    }
    int GetIntSetting(int index) override { return index == 2 ? m_switch : FakeInfoProvider::GetIntSetting(index); }
    void SetIntSetting(int index, int value) override {
        if (index == 2) m_switch = value;
        else FakeInfoProvider::SetIntSetting(index, value);
    }
    // Starts at 5, a value other than 0 or 1, to show how the check box reads it.
    int m_switch = 5;
};

using Page = ProviderSettingsPage;

}  // namespace

TEST(ProviderSettingsPageTest, OnlyProvidersWithSettingsGetAPage) {
    InfoProviderFactory f;
    // The two fakes differ only in the last argument, and only the one built with true gets a
    // page.
    auto* plain = new FakeInfoProvider("PLAN", "1", {1});
    auto* with = new FakeInfoProvider("WITH", "1", {1}, true);
    DirImageInfoProvider folder;
    ASSERT_TRUE(f.RegisterInfoProvider(plain, true));
    // Registered as borrowed, so the factory does not own folder.
    ASSERT_TRUE(f.RegisterBorrowedInfoProvider(&folder, false));
    ASSERT_TRUE(f.RegisterInfoProvider(with, true));
    // The order follows registration, and the plain fake is left out.
    EXPECT_EQ(Page::ProvidersWithPages(f), (std::vector<IInfoProvider*>{&folder, with}));
    EXPECT_EQ(Page::Title("Information Retrieval", folder), "Information Retrieval::Folder Images");
    // folder is declared after the factory and so is destroyed first; unregistering it here leaves
    // the factory no pointer to it.
    f.UnregisterInfoProvider(&folder);
}

TEST(ProviderSettingsPageTest, BlocksShowTheValuesAndOkWritesThemBack) {
    SwitchProvider p;
    p.m_int = 2;
    p.m_text = "secret";
    // One block per setting in index order, each with its control type and current value.
    auto blocks = Page::Blocks(p);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].control, Page::ChoiceList);
    EXPECT_EQ(blocks[0].name, "Language");
    EXPECT_EQ(blocks[0].choices, (std::vector<std::string>{"English", "German", "French"}));
    EXPECT_EQ(blocks[0].selected, 2);
    EXPECT_EQ(blocks[1].control, Page::TextEdit);
    EXPECT_EQ(blocks[1].text, "secret");
    EXPECT_EQ(blocks[2].control, Page::CheckBox);
    EXPECT_EQ(blocks[2].name, "Enabled");
    // The switch's value of 5 is shown as a ticked box, 1.
    EXPECT_EQ(blocks[2].selected, 1);

    blocks[0].selected = 1;
    blocks[1].text = std::string(999, 'a') + "\xC3\xA9\xC3\xA9";  // 1001 characters
    blocks[2].selected = 0;
    Page::Apply(p, blocks);
    EXPECT_EQ(p.m_int, 1);
    // Text is cut to 1000 characters, each two-byte one counting as one character, so only one of
    // the two survives.
    EXPECT_EQ(p.m_text, std::string(999, 'a') + "\xC3\xA9");
    EXPECT_EQ(p.m_switch, 0);
}

TEST(ProviderSettingsPageTest, NumberBoxesReadDecimalTextAndTheProviderClamps) {
    DirImageInfoProvider folder;
    auto blocks = Page::Blocks(folder);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].control, Page::NumberEdit);
    EXPECT_EQ(blocks[0].text, "25");
    EXPECT_EQ(blocks[1].text, "500000");
    struct Case {
        const char* typed;
        int count;
    };
    // Empty text reads as 0 and is clamped up to 1, leading zeros are ignored, and an overflowing
    // number ends at the maximum, 100.
    for (Case c : {Case{"40", 40}, Case{"", 1}, Case{"007", 7}, Case{"99999999999999999999999", 100}}) {
        blocks[0].text = c.typed;
        Page::Apply(folder, blocks);
        EXPECT_EQ(folder.GetIntSetting(0), c.count) << c.typed;
    }
}
