#pragma once
// What an information provider's page of the options sheet shows and writes back, without
// the widgets: one block per setting, from top to bottom. The widget fills its controls from
// the blocks, lets the user change the values, and calls Apply on OK; the values reach the
// settings file at the next InfoProviderFactory::SaveSettings.
#include <string>
#include <vector>

class IInfoProvider;
class InfoProviderFactory;

class ProviderSettingsPage {
public:
    enum Control {
        ChoiceList,  // a label, then a drop-down list of `choices` with `selected` chosen
        NumberEdit,  // a label, then an edit box that accepts only digits
        CheckBox,    // a check box captioned with the setting's name
        TextEdit     // a label, then an edit box
    };
    struct Block {
        int index = 0;  // the setting's number
        Control control = NumberEdit;
        std::string name;  // the label (or the check box's caption)
        std::vector<std::string> choices;
        int selected = 0;   // ChoiceList: the entry; CheckBox: 1 ticked, 0 not
        std::string text;   // NumberEdit: the value in decimal; TextEdit: the text
    };

    // Longest entries taken from the edit boxes.
    static const size_t MaxNumberChars = 20;
    static const size_t MaxTextChars = 1000;

    // The providers that get a page: every registered prototype, in registration order,
    // that has at least one setting.
    static std::vector<IInfoProvider*> ProvidersWithPages(InfoProviderFactory& factory);

    // "<title of the information retrieval page>::<provider's display name>".
    static std::string Title(const std::string& parentTitle, IInfoProvider& provider);

    // The blocks of a provider, filled with its current values.
    static std::vector<Block> Blocks(IInfoProvider& provider);

    // Writes every block back: a list's entry, an edit box's number (its first 20
    // characters read as a decimal integer), a check box as 1 or 0, a text cut to 1000
    // characters.
    static void Apply(IInfoProvider& provider, const std::vector<Block>& blocks);
};
