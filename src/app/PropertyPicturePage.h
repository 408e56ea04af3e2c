#pragma once
// The picture page of an artist's or album's sheet: the pictures the picture cache holds,
// with what the user did to them. The sheet's command applies the marks on OK.
#include <string>
#include <vector>

struct PropertyPicturePage {
    enum Origin {
        Stored,     // already in the cache (or the album's folder)
        Added,      // a file the user chose; it stays where it is
        AddedTemp,  // pasted: a temporary file of the dialog, deleted once applied
    };
    struct Picture {
        std::string path;
        Origin origin = Stored;
        bool deleted = false;
        bool main = false;  // the displayed picture
    };
    std::string title;
    std::vector<Picture> pictures;

    // Whether anything differs from the pictures as they were handed out.
    bool IsSomethingChanged(const PropertyPicturePage& before) const {
        if (pictures.size() != before.pictures.size()) return true;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const Picture &a = pictures[i], &b = before.pictures[i];
            if (a.path != b.path || a.origin != b.origin || a.deleted != b.deleted || a.main != b.main) return true;
        }
        return false;
    }
};
