/*
 * Builds context-menu items from the provider factory and turns a chosen item back into a download
 * request. Add appends one action for each menu provider and each kind it handles. The action's
 * data is kFirstCommand plus the item's index in m_items, so the command number the menu returns
 * indexes straight into m_items. Request passes the record to the download manager through
 * Dispatch. Items build up across Add calls and are never cleared, so the numbering goes on from
 * the previous call.
 */
#include "ui/InfoProviderMenu.h"

#include <QMenu>

#include "app/PrgAPI.h"
#include "info/IInfoProvider.h"
#include "info/InfoDownloadManager.h"
#include "info/InfoProviderFactory.h"

void InfoProviderMenu::Add(QMenu& menu, std::initializer_list<int> requestKinds) {
    InfoProviderFactory* factory = m_api ? m_api->GetInfoProviderFactory() : nullptr;
    for (int i = 0; factory && i < factory->GetProviderCount(); ++i) {
        IInfoProvider* p = factory->GetProvider(i);
        if (!p || !factory->IsMenuProvider(i)) continue;
        const char* id = p->GetModuleInfo(IPI_UniqueID);
        const char* name = p->GetModuleInfo(IPI_Name);
        for (int kind : requestKinds) {
            // Providers without an id get no items, because the id is what a request names.
            if (!id || !p->CanHandle(kind)) continue;
            std::string text = "\"";
            // The label falls back to the id when the provider has no name.
            text.append(name ? name : id)
                .append("\" - ")
                .append(m_api->GetStringForInfoItemType(InfoDownloadManager::StoredKindOf(kind)));
            QAction* a = menu.addAction(QString::fromStdString(text));
            // The data is set before push_back, so it equals the index the new item gets.
            a->setData(kFirstCommand + static_cast<int>(m_items.size()));
            m_items.push_back({id, kind});
        }
    }
}

bool InfoProviderMenu::Dispatch(int command, const std::function<void(InfoDownloadManager&, const Item&)>& ask) {
    const size_t n = static_cast<size_t>(command - kFirstCommand);
    // A command below kFirstCommand is rejected by the first test before n, which wrapped around,
    // could be used.
    if (command < kFirstCommand || n >= m_items.size()) return false;
    // The result is still true without a download manager: the command was one of the items, but
    // nothing is asked.
    if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager()) ask(*dm, m_items[n]);
    return true;
}

// Every kind other than artist information is sent as an artist-picture request; the album and
// track overloads below split their kinds the same way.
bool InfoProviderMenu::Request(int command, const ArtistRecord& artist) {
    return Dispatch(command, [&](InfoDownloadManager& dm, const Item& item) {
        if (item.kind == IRK_ArtistInfo)
            dm.RequestArtistInfo(artist, item.provider.c_str(), true, false);
        else
            dm.RequestArtistPic(artist, item.provider.c_str(), true, false);
    });
}

bool InfoProviderMenu::Request(int command, const FullAlbumRecord& album) {
    return Dispatch(command, [&](InfoDownloadManager& dm, const Item& item) {
        const char* artist = album.artist.name.c_str();
        if (item.kind == IRK_AlbumInfo)
            dm.RequestAlbumInfo(album.album, artist, item.provider.c_str(), true, false);
        else
            dm.RequestAlbumPic(album.album, artist, item.provider.c_str(), true, false);
    });
}

bool InfoProviderMenu::Request(int command, const FullTrackRecord& track) {
    return Dispatch(command, [&](InfoDownloadManager& dm, const Item& item) {
        const char* artist = track.artist.name.c_str();
        if (item.kind == IRK_Lyrics)
            dm.RequestLyrics(track, artist, item.provider.c_str(), true, false);
        else
            dm.RequestTablatures(track, artist, item.provider.c_str(), true, false);
    });
}
