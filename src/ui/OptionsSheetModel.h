#pragma once
// What the options sheet edits, without its widgets: a copy of the option table taken when
// the sheet opens (the player's live values where the player holds them), the pages' edits
// on that copy, and on OK the write-back of the options that changed, to the table and the
// settings file, with the windows that depend on them told.
#include "core/OptionTable.h"

#include <string>
#include <vector>

class PrgAPI;

class OptionsSheetModel {
public:
    // What Apply changed, for the windows the model cannot reach itself.
    struct Result {
        std::vector<int> changed;  // option indexes, ascending
        bool player = false;       // play-list mode, start-up or cross-fade settings
        bool miniPlayer = false;   // section MiniPlayer
        bool tree = false;         // the section tree's own settings
        bool infoControl = false;  // what the information pane shows
        bool Any() const { return !changed.empty(); }
    };

    // Mini player behaviours offered by the page (option MiniPlayer/"Behaviour").
    enum MiniPlayerBehaviour { MPB_Never = 0, MPB_WhenMainHidden = 1, MPB_Always = 2, MPB_OnRequest = 4 };
    // The tag reader's sliders run over 0..20; the stored depth is the position x 5.
    static constexpr int kDepthSteps = 20;
    static constexpr int kDepthStep = 5;
    // The cross-fade "AtEnd" slider, in ms.
    static constexpr int kMaxFadeEnd = 10000;

    explicit OptionsSheetModel(PrgAPI& api);

    int Get(int option) const;
    void Set(int option, int value);
    bool IsChanged(int option) const;
    std::vector<int> Changed() const;

    // OK: every changed option is set in the table and written to the settings file at
    // once; the player takes its changed settings and AMSG_PlayerSettingsChanged is sent;
    // changed mini player options are applied (miniPlayerShown: whether the mini player is
    // on screen now, the wish kept for the behaviour "on request"). Nothing happens when
    // nothing changed.
    Result Apply(bool miniPlayerShown);

    // The options page's label of an option: its settings key in the current language.
    static std::string Label(const PrgAPI& api, int option);
    static int DepthToSlider(int depth);
    static int SliderToDepth(int position) { return position * kDepthStep; }

private:
    PrgAPI& m_api;
    OptionTable::Values m_original {};
    OptionTable::Values m_edited {};
};
