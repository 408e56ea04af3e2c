#pragma once
// The "TagManager" settings: whether and what the user's tag commands may write, and the
// read depths of scans and of user commands.
class AppSettings;

struct TagManagerOptions {
    static constexpr const char* Section = "TagManager";

    bool enabled = true;    // "Enabled": tag writing allowed at all
    bool comments = true;   // "Comments"
    bool lyrics = true;     // "Lyrics"
    bool rating = false;    // "Rating"
    int autoDepth = 50;     // "Auto": read depth of scans
    int manualDepth = 100;  // "Manually": read depth of user commands

    // Reads every key (defaults for missing ones); depths are clamped to 0-100.
    void Load(AppSettings& settings);
    void Save(AppSettings& settings) const;
    // The writer policy of the user's tag command: the mask to write, with comment,
    // lyrics and rating removed when their option is off; 0 when writing is disabled.
    unsigned int FilterWriteMask(unsigned int mask) const;
};
