#pragma once
// Message identifiers of the program's message bus (Transmitter). Parameters are 0, 0
// unless noted.
enum AppMessage {
    AMSG_TransmitterClosing = 0,     // sent by the transmitter's own destructor
    AMSG_PlayStateChanged = 1,       // posted with unique set
    AMSG_NewTrackStarted = 2,
    AMSG_PlayListChanged = 3,
    // 4 is not used
    AMSG_VolumeChanged = 5,
    AMSG_PositionChanged = 6,
    AMSG_PlayerSettingsChanged = 7,
    AMSG_ShowMainWindow = 8,
    AMSG_InfoChanged = 9,            // param2: InfoChangedDetails*, sent only (never posted)
    AMSG_PictureChanged = 10,        // param2: InfoChangedDetails*, sent only (never posted)
    AMSG_WebLinkStarted = 11,
    AMSG_SectionChanged = 12,
    AMSG_TrackSelectionChanged = 13, // posted with unique set
    AMSG_TracksChanged = 14,
    AMSG_CollectionsChanged = 15,
    AMSG_Last
};
