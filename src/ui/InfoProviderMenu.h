#pragma once
// The information providers' items of a context menu: one item per menu provider and
// request kind it handles, "\"name\" - kind", numbered from kFirstCommand. A chosen item
// becomes a request at once, whatever the automatic-download settings say.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "library/DataRecords.h"

class InfoDownloadManager;
class PrgAPI;
class QMenu;

class InfoProviderMenu {
public:
    static constexpr int kFirstCommand = 1000;

    // api null: no items.
    explicit InfoProviderMenu(PrgAPI* api) : m_api(api) {}

    // Adds the items for these request kinds (IRK_...), provider by provider.
    void Add(QMenu& menu, std::initializer_list<int> requestKinds);
    bool Empty() const { return m_items.empty(); }

    // The chosen command's request about the record; false when the command is none of
    // the items.
    bool Request(int command, const ArtistRecord& artist);
    bool Request(int command, const FullAlbumRecord& album);
    bool Request(int command, const FullTrackRecord& track);

private:
    struct Item {
        std::string provider;
        int kind;
    };
    // Runs `ask` with the chosen item when the command is one (and there is a download
    // manager); false when it is none of the items.
    bool Dispatch(int command, const std::function<void(InfoDownloadManager&, const Item&)>& ask);

    PrgAPI* m_api;
    std::vector<Item> m_items;
};
