#pragma once
// A play list of bare paths (the music quiz's). It has no track data: texts are "" and
// numbers 0.
#include <vector>

#include "playback/BasePlayList.h"

class VectorPlayList : public BasePlayList {
public:
    void Clear() override;
    std::string GetLocation(int index) override;
    int GetCount() override { return static_cast<int>(m_items.size()); }
    bool Remove(int index) override;
    bool Swap(int a, int b) override;
    bool InsertLocation(const std::string& path, int index) override;
    int GetNextIndex(int index) override;
    int GetPrevIndex(int index) override;
    std::string GetItemText(int, int) override { return ""; }
    int GetItemNumber(int, int) override { return 0; }
    int LoadM3U(const std::string& path, int index) override;
    int SaveM3U(const std::string& path) override;

private:
    std::vector<std::string> m_items;
};
