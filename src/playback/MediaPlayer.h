#pragma once
// The player: a play list, an engine and a visualization joined. The virtual operations
// keep a fixed order that the rest of the program relies on.
#include <memory>
#include <string>

class MediaPlayerEngine;
class MediaPlayList;
class MediaVisualization;

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;                                              // 0
    virtual void SetEngine(std::unique_ptr<MediaPlayerEngine> engine) = 0;         // 1
    virtual void SetPlayList(std::unique_ptr<MediaPlayList> list) = 0;             // 2
    virtual void SetVisualization(std::unique_ptr<MediaVisualization> vis) = 0;    // 3
    virtual int Play(const std::string& location) = 0;                            // 4: 1 or 0
    virtual int Enqueue(const std::string& location) = 0;                         // 5
    virtual int InsertMedia(const std::string& location, int index) = 0;          // 6
    virtual int OpenTrack(int index) = 0;                                          // 7: opens, doesn't start
    virtual void Start() = 0;                                                      // 8
    virtual void Pause() = 0;                                                      // 9: toggles
    virtual void Stop() = 0;                                                       // 10
    virtual void Next() = 0;                                                       // 11
    virtual void Previous() = 0;                                                   // 12
    virtual MediaPlayerEngine* GetEngine() = 0;                                    // 13
    virtual MediaPlayList* GetPlayList() = 0;                                      // 14
    virtual MediaVisualization* GetVisualization() = 0;                            // 15
};
