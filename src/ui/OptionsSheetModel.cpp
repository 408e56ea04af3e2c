#include "ui/OptionsSheetModel.h"

#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

#include <algorithm>

namespace {
// String numbers of the rows' keys (0 = a fixed key that has no text of its own).
const int kKeyStrings[OptionTable::Count] = {
    516, 448, 451, 150, 449, 352, 193, 0,   258, 0,   383, 455, 318, 394, 526, 297, 232, 228,
    115, 445, 322, 313, 429, 444, 311, 0,   312, 0,   310, 468, 358, 470, 510, 236, 221, 228,
    452, 453, 455, 517, 236, 221, 232, 228, 233, 522, 452, 453, 445, 435, 446, 482, 449, 481,
    291, 483, 117, 274, 292, 298, 435, 286, 103, 112, 377, 274, 275, 437, 497};

bool InRange(int option) { return option >= 0 && option < OptionTable::Count; }

bool IsPlayerOption(int o) {
    return o == OPT_PL_PlayControl || o == OPT_PL_Crossfade || o == OPT_PL_End || o == OPT_PL_AutoPlay ||
           o == OPT_PL_RememberLastTrack || o == OPT_PL_RememberTime;
}
}  // namespace

OptionsSheetModel::OptionsSheetModel(PrgAPI& api) : m_api(api) {
    for (int i = 0; i < OptionTable::Count; ++i) m_original[size_t(i)] = api.GetOption(i);
    // The player keeps its mode and engine settings itself and gives them to the table only
    // at shut-down: the page starts from what it plays with now.
    if (api.HasMediaPlayer()) {
        MediaPlayer* player = api.GetMediaPlayer();
        m_original[OPT_PL_PlayControl] = player->GetPlayList()->GetMode();
        m_original[OPT_PL_Crossfade] = player->GetEngine()->GetConfig(MECO_Crossfade);
        m_original[OPT_PL_End] = player->GetEngine()->GetConfig(MECO_FadeEnd);
    }
    m_edited = m_original;
}

int OptionsSheetModel::Get(int option) const { return InRange(option) ? m_edited[size_t(option)] : 0; }

void OptionsSheetModel::Set(int option, int value) {
    if (InRange(option)) m_edited[size_t(option)] = value;
}

bool OptionsSheetModel::IsChanged(int option) const {
    return InRange(option) && m_edited[size_t(option)] != m_original[size_t(option)];
}

std::vector<int> OptionsSheetModel::Changed() const {
    std::vector<int> out;
    for (int i = 0; i < OptionTable::Count; ++i)
        if (IsChanged(i)) out.push_back(i);
    return out;
}

OptionsSheetModel::Result OptionsSheetModel::Apply(bool miniPlayerShown) {
    Result r;
    r.changed = Changed();
    if (r.changed.empty()) return r;
    AppSettings* settings = m_api.GetAppSettings();
    for (int o : r.changed) {
        const int value = m_edited[size_t(o)];
        m_api.SetOption(o, value);
        // Written now so that a crash does not lose the choice. Row 57 shares its key with
        // row 65, which is the one the file keeps.
        const OptionRow* row = OptionTable::Row(o);
        if (settings && row && o != OPT_TREE_ShowYear) settings->WriteInt(row->section, row->key, value);
        r.player |= IsPlayerOption(o);
        r.miniPlayer |= o >= OPT_MP_Behaviour && o <= OPT_MP_MaxSize;
        // The tree's filter of new tracks counts the days of option "Days".
        r.tree |= (o >= OPT_TREE_ShowNumTracks && o <= OPT_TREE_Style) || o == OPT_GEN_NewTracksDays;
        r.infoControl |= (o >= OPT_IC_ShowArtistBio && o <= OPT_IC_ShowAlbumPicture) || o == OPT_VP_SyncWithPlayer;
    }
    m_original = m_edited;

    if (r.player) {
        if (m_api.HasMediaPlayer()) {
            MediaPlayer* player = m_api.GetMediaPlayer();
            player->GetPlayList()->SetMode(Get(OPT_PL_PlayControl));
            player->GetEngine()->SetConfig(MECO_Crossfade, Get(OPT_PL_Crossfade));
            player->GetEngine()->SetConfig(MECO_FadeEnd, Get(OPT_PL_End));
        }
        m_api.SendMessage(AMSG_PlayerSettingsChanged, 0, 0);
    }
    if (r.miniPlayer) m_api.GetActionManager()->UpdateMiniPlayerOptions(miniPlayerShown);
    return r;
}

std::string OptionsSheetModel::Label(const PrgAPI& api, int option) {
    if (!InRange(option)) return {};
    const int id = kKeyStrings[option];
    return api.StringOr(id, OptionTable::Row(option)->key);
}

int OptionsSheetModel::DepthToSlider(int depth) {
    return std::clamp((depth + kDepthStep / 2) / kDepthStep, 0, kDepthSteps);
}
