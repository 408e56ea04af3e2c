#pragma once
// Position, mode and engine shared by the list kinds, and the position rules every edit
// follows.
#include "playback/MediaPlayList.h"

class BasePlayList : public MediaPlayList {
public:
    void SetMode(int mode) override { m_mode = mode; }
    int GetMode() override { return m_mode; }
    void SetEngine(MediaPlayerEngine* engine) override { m_engine = engine; }
    MediaPlayerEngine* GetEngine() override { return m_engine; }
    int GetPos() override { return m_pos; }
    void SetPos(int index) override;

protected:
    // Where an insert at `index` lands in a list of `count` items (negative: the end).
    static int InsertPoint(int index, int count) { return index < 0 || index > count ? count : index; }
    bool InRange(int index) { return index >= 0 && index < GetCount(); }
    // The rules, called after the change.
    void AfterClear();
    void AfterInsert(int index);
    void AfterRemove(int index);
    void AfterSwap(int a, int b);

    int m_pos = -1;
    int m_mode = PLM_Normal;
    MediaPlayerEngine* m_engine = nullptr;
};
