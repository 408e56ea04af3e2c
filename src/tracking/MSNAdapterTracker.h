#pragma once
// Announces the track that started to a running instant messenger, and clears the
// announcement when it goes.
#include <memory>

#include "tracking/ITracker.h"
#include "tracking/MessengerSink.h"

class MSNAdapterTracker : public ITracker {
public:
    // `sink` null: the sink that drops everything.
    explicit MSNAdapterTracker(std::shared_ptr<MessengerSink> sink = nullptr);
    ~MSNAdapterTracker() override;
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) override;
    const char* GetTrackerName() override { return "MSN Now Playing"; }

    // The announcement text, cut to fit the messenger's 500-character buffer (terminator
    // included) by shortening artist and title, never inside a character.
    static std::string NowPlayingText(const std::string& title, const std::string& artist);
    static const char* const kClearText;

private:
    std::shared_ptr<MessengerSink> m_sink;
    bool m_announced = false;  // something was sent that must be cleared
};
