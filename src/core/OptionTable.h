#pragma once
// The table of the program's 69 integer options: index, settings section, key and
// default. PrgAPI keeps the values; this file knows where they live in the settings.
#include <array>

class AppSettings;

enum AppOption {
    OPT_GEN_Debugging = 0,
    OPT_GEN_MessengerNowPlaying,
    OPT_GEN_LastFMScrobbler,
    OPT_GEN_History,
    OPT_GEN_Transparency,
    OPT_GEN_CheckForUpdates,
    OPT_GEN_DaysBetweenCheck,
    OPT_GEN_LastCheck,
    OPT_GEN_NewTracksDays,
    OPT_GEN_LastVersion,
    OPT_GEN_AutoUpdateDB,  // 10
    OPT_GEN_AutoUpdateDBDelay,
    OPT_GEN_MinimizeToTray,
    OPT_GEN_UseMultimediaHotKeys,
    OPT_GEN_OnlineService,
    OPT_TAG_Enabled,  // 15
    OPT_TAG_WriteComments,
    OPT_TAG_WriteLyrics,
    OPT_TAG_WriteRating,
    OPT_TAG_AutoReadDepth,
    OPT_TAG_ManualReadDepth,  // 20
    OPT_PL_PlayControl,
    OPT_PL_AutoContinueMode,
    OPT_PL_Volume,
    OPT_PL_RememberLastTrack,
    OPT_PL_LastTrackIndex,  // 25
    OPT_PL_RememberTime,
    OPT_PL_LastTime,
    OPT_PL_AutoPlay,
    OPT_PL_Crossfade,
    OPT_PL_Start,  // 30
    OPT_PL_End,
    OPT_PL_Equalizer,
    OPT_IM_AutoDlArtistBio,
    OPT_IM_AutoDlAlbumReview,
    OPT_IM_AutoDlLyrics,  // 35
    OPT_IM_AutoDlAlbumPicture,   // key "Artist picture" (crosswise)
    OPT_IM_AutoDlArtistPicture,  // key "Album picture" (crosswise)
    OPT_IM_ActivationDelay,
    OPT_IM_UseFolderImages,
    OPT_IC_ShowArtistBio,  // 40
    OPT_IC_ShowAlbumReview,
    OPT_IC_ShowComments,
    OPT_IC_ShowLyrics,
    OPT_IC_ShowPersonal,
    OPT_IC_ShowTablatures,  // 45
    OPT_IC_ShowArtistPicture,
    OPT_IC_ShowAlbumPicture,
    OPT_VP_Auto,
    OPT_VP_Mode,
    OPT_VP_SyncWithPlayer,  // 50
    OPT_MP_Behaviour,
    OPT_MP_Transparency,
    OPT_MP_Tooltips,
    OPT_MP_ExtraInfo,
    OPT_MP_MaxSize,  // 55
    OPT_TREE_ShowNumTracks,
    OPT_TREE_ShowYear,
    OPT_TREE_ItemGrouping,
    OPT_TREE_MinNumTracks,
    OPT_TREE_Mode,  // 60
    OPT_TREE_ArtistSort,
    OPT_TREE_AlbumSort,
    OPT_TREE_GenreSort,
    OPT_TREE_CollectionSort,
    OPT_TREE_YearSort,  // 65
    OPT_TREE_MonthSort,
    OPT_TREE_Filter,
    OPT_TREE_Style,
    OPT_Last
};

struct OptionRow {
    const char* section;
    const char* key;
    int defaultValue;
};

class OptionTable {
public:
    static constexpr int Count = 69;
    using Values = std::array<int, Count>;

    // Row of an index 0..68; nullptr outside.
    static const OptionRow* Row(int index);
    static Values Defaults();
    // ReadInt of every row in order: missing keys keep their default, non-numbers read 0.
    static void Load(AppSettings& settings, Values& values);
    // WriteInt of every row in order (row 65 after row 57: they share "Tree"/"Year").
    static void Save(AppSettings& settings, const Values& values);
};
