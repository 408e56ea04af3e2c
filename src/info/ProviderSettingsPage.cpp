/*
 * Turns a provider's settings into display blocks and writes edited blocks back. Blocks walks
 * GetSettingInfo from index 0 until it fails and picks one control per setting: text, boolean, a
 * choice list when choices are named, or else a number. Apply sends each block to the matching
 * setter under the same index.
 */
#include "info/ProviderSettingsPage.h"

#include "core/IniAppSettings.h"
#include "core/Utf8Text.h"
#include "info/IInfoProvider.h"
#include "info/InfoProviderFactory.h"

namespace {
// The first `maxChars` characters of UTF-8 text, never cutting a character in two.
}  // namespace

std::vector<IInfoProvider*> ProviderSettingsPage::ProvidersWithPages(InfoProviderFactory& factory) {
    std::vector<IInfoProvider*> list;
    ProviderSettingInfo info;
    // The factory is read until GetProvider returns null. A provider gets a page when its setting
    // 0 exists.
    for (int i = 0; IInfoProvider* p = factory.GetProvider(i); ++i) {
        // info is reset before each query so that no field left by the previous provider carries
        // over.
        info = ProviderSettingInfo();
        if (p->GetSettingInfo(0, info)) list.push_back(p);
    }
    return list;
}

std::string ProviderSettingsPage::Title(const std::string& parentTitle, IInfoProvider& provider) {
    const char* name = provider.GetModuleInfo(IPI_Name);
    return parentTitle + "::" + (name ? name : "");
}

std::vector<ProviderSettingsPage::Block> ProviderSettingsPage::Blocks(IInfoProvider& provider) {
    std::vector<Block> blocks;
    ProviderSettingInfo info;
    for (int i = 0; provider.GetSettingInfo(i, info); ++i) {
        Block b;
        b.index = i;
        b.name = info.name ? info.name : "";
        if (info.type == PST_Text) {
            b.control = TextEdit;
            const char* text = provider.GetStringSetting(i);
            b.text = text ? text : "";
        } else if (info.type == PST_Bool) {
            b.control = CheckBox;
            b.selected = provider.GetIntSetting(i) != 0 ? 1 : 0;
        } else if (info.choices && info.choices[0]) {
            b.control = ChoiceList;
            for (const char* const* c = info.choices; *c; ++c) b.choices.push_back(*c);
            b.selected = provider.GetIntSetting(i);
        } else {
            b.control = NumberEdit;
            b.text = std::to_string(provider.GetIntSetting(i));
        }
        blocks.push_back(std::move(b));
        info = ProviderSettingInfo();
    }
    return blocks;
}

void ProviderSettingsPage::Apply(IInfoProvider& provider, const std::vector<Block>& blocks) {
    for (const auto& b : blocks) {
        switch (b.control) {
        case ChoiceList:
            provider.SetIntSetting(b.index, b.selected);
            break;
        case NumberEdit:
            // The text is cut to MaxNumberChars by Utf8Text::Cut before IniAppSettings::ParseInt
            // reads it.
            provider.SetIntSetting(b.index, IniAppSettings::ParseInt(Utf8Text::Cut(b.text, MaxNumberChars)));
            break;
        case CheckBox:
            provider.SetIntSetting(b.index, b.selected ? 1 : 0);
            break;
        case TextEdit:
            provider.SetStringSetting(b.index, Utf8Text::Cut(b.text, MaxTextChars).c_str());
            break;
        }
    }
}
