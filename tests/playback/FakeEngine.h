/*
 * A scripted engine for tests of engines that hold others. It records every Open, Close, Start and
 * SetConfig, accepts or refuses opens by a flag, claims files by suffix, and sends events only
 * when a target is set. Its only state is whether it holds a location: closed without one, stopped
 * with one. RecordingTarget keeps each event with its value and sender in three parallel vectors.
 */
#pragma once
// A scripted engine for tests of the engines that hold others.
#include <string>
#include <vector>

#include "playback/NullEngine.h"

class FakeEngine : public NullEngine {
public:
    FakeEngine(std::string name, std::string canPlaySuffix, bool opens)
        : m_name(std::move(name)), m_suffix(std::move(canPlaySuffix)), m_opens(opens) {}

    int Open(const std::string& location) override {
        // Every location is recorded, even when the open is refused.
        opened.push_back(location);
        if (!m_opens) return 0;
        m_location = location;
        return 1;
    }
    void Close() override {
        ++closes;
        m_location.clear();
        Send(MPE_PlayStateChanged);
    }
    void Start() override { ++starts; }
    // Never reports playing: a held location reads as stopped.
    MediaPlayState GetPlayState() override { return m_location.empty() ? PS_Closed : PS_Stopped; }
    // An engine that opens in the background finding, later, that it can't play the file.
    void FailOpen() {
        // Clearing the location first means a target that reads the state on either event already
        // sees PS_Closed.
        m_location.clear();
        Send(MPE_Error);
        Send(MPE_PlayStateChanged);
    }
    bool CanPlay(const std::string& location) override {
        // Case-sensitive suffix match; an empty suffix claims nothing.
        return !m_suffix.empty() && location.size() >= m_suffix.size() &&
               location.compare(location.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0;
    }
    std::string GetLocation() override { return m_location; }
    std::string GetEngineName() override { return m_name; }
    bool IsConfigSupported(int id) override { return id == supportedConfig; }
    // SetConfig only records the pair. GetConfig answers from configValue for supportedConfig
    // alone, and the default of -1 matches no id.
    int GetConfig(int id) override { return id == supportedConfig ? configValue : 0; }
    void SetConfig(int id, int value) override { configSet.emplace_back(id, value); }
    void Send(MediaPlayerEngineEvent e) {
        if (GetEventTarget()) GetEventTarget()->OnEvent(e, 0, this);
    }

    std::vector<std::string> opened;
    std::vector<std::pair<int, int>> configSet;
    int closes = 0;
    int starts = 0;
    int supportedConfig = -1;
    int configValue = 0;

private:
    std::string m_name, m_suffix, m_location;
    bool m_opens;
};

// Records what reaches it.
class RecordingTarget : public EventTarget {
public:
    int OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) override {
        events.push_back(event);
        values.push_back(value);
        senders.push_back(sender);
        return 0;
    }
    int Count(MediaPlayerEngineEvent e) const {
        int n = 0;
        for (auto x : events) n += x == e;
        return n;
    }
    void Clear() {
        events.clear();
        values.clear();
        senders.clear();
    }
    std::vector<MediaPlayerEngineEvent> events;
    std::vector<int> values;
    std::vector<MediaPlayerEngine*> senders;
};
