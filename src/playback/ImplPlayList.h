/*
 * Wraps a list of library tracks behind the player's list interface. Every operation, including
 * the library-record insertion and lookup that other lists refuse, is passed unchanged to the
 * owned inner list, and GetFullTracksList exposes that inner list directly.
 */
#pragma once
// The list the application hands to the player: owns a list of library tracks and
// forwards every operation to it.
#include <memory>

#include "playback/FullTracksPlayList.h"

class ImplPlayList : public MediaPlayList {
public:
    // Every method dereferences the inner list, so it must not be null; the wrapper owns it and
    // deletes it along with itself.
    explicit ImplPlayList(std::unique_ptr<FullTracksPlayList> list) : m_list(std::move(list)) {}

    void Clear() override { m_list->Clear(); }
    std::string GetLocation(int index) override { return m_list->GetLocation(index); }
    int GetCount() override { return m_list->GetCount(); }
    bool Remove(int index) override { return m_list->Remove(index); }
    bool Swap(int a, int b) override { return m_list->Swap(a, b); }
    bool InsertLocation(const std::string& path, int index) override { return m_list->InsertLocation(path, index); }
    int GetNextIndex(int index) override { return m_list->GetNextIndex(index); }
    int GetPrevIndex(int index) override { return m_list->GetPrevIndex(index); }
    void SetMode(int mode) override { m_list->SetMode(mode); }
    int GetMode() override { return m_list->GetMode(); }
    std::string GetItemText(int kind, int index) override { return m_list->GetItemText(kind, index); }
    int GetItemNumber(int kind, int index) override { return m_list->GetItemNumber(kind, index); }
    int LoadM3U(const std::string& path, int index) override { return m_list->LoadM3U(path, index); }
    int SaveM3U(const std::string& path) override { return m_list->SaveM3U(path); }
    // The engine pointer is only passed on, and this wrapper takes no ownership of it.
    void SetEngine(MediaPlayerEngine* engine) override { m_list->SetEngine(engine); }
    MediaPlayerEngine* GetEngine() override { return m_list->GetEngine(); }
    int GetPos() override { return m_list->GetPos(); }
    void SetPos(int index) override { m_list->SetPos(index); }
    // Overrides the base default that returns false, so library records are inserted into the
    // inner list rather than refused.
    bool InsertFullTrack(const FullTrackRecordSP& track, int index) override {
        return m_list->InsertFullTrack(track, index);
    }
    FullTrackRecordSP GetFullTrack(int index) override { return m_list->GetFullTrack(index); }
    // The list of library tracks it forwards to.
    FullTracksPlayList* GetFullTracksList() { return m_list.get(); }

private:
    std::unique_ptr<FullTracksPlayList> m_list;
};
