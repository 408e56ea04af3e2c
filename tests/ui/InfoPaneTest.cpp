#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/CInfoCtrl.h"
#include "ui/InfoPaneModel.h"

#include <gtest/gtest.h>

#include <map>

using uitest::App;

namespace {

struct Store {
    std::map<int, std::string> texts;  // by kind
    std::vector<std::string> artistPics, albumPics;
    std::map<int, bool> shown = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}};

    InfoPaneModel::Sources Sources() {
        InfoPaneModel::Sources s;
        s.text = [this](const FullTrackRecord&, int kind, std::string& text) {
            auto it = texts.find(kind);
            if (it == texts.end()) return false;
            text = it->second;
            return true;
        };
        s.artistPictures = [this](const FullTrackRecord&) { return artistPics; };
        s.albumPictures = [this](const FullTrackRecord&) { return albumPics; };
        s.kindShown = [this](int kind) { return shown[kind]; };
        s.kindName = [](int kind) { return kind == 1 ? "Artist Biography" : kind == 2 ? "Album review" : "Lyrics"; };
        return s;
    }
};

FullTrackRecordSP Track(const std::string& artist = "Band", const std::string& album = "Record") {
    auto t = std::make_shared<FullTrackRecord>();
    t->artist.name = artist;
    t->album.name = album;
    t->track.name = "Song";
    t->genre.name = "Rock";
    t->track.year = 1999;
    return t;
}

}  // namespace

TEST(InfoPaneModel, ShowsTheBestTextAndNotesWhatIsMissing) {
    Store store;
    store.texts = {{1, "bio"}, {4, "lyrics"}};
    InfoPaneModel model(store.Sources());
    model.SetItem(Track(), InfoPaneModel::Track);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "lyrics");
    EXPECT_EQ(model.GetTitle(), "Band - Song (Lyrics)");
    EXPECT_TRUE(model.GetMissing().albumPictures);
    EXPECT_TRUE(model.GetMissing().artistPictures) << "album pictures missing: the artist's are tried";

    store.texts.erase(4);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "bio");
    EXPECT_EQ(model.GetTitle(), "Band (Artist Biography)");

    // An album without review falls back to the biography and asks for the review.
    store.albumPics = {"/p/cover.jpg"};
    model.SetItem(Track(), InfoPaneModel::Album);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "bio");
    EXPECT_TRUE(model.GetMissing().albumReview);
    EXPECT_FALSE(model.GetMissing().albumPictures);
    ASSERT_EQ(model.GetPictures().size(), 1u);
    EXPECT_EQ(model.GetPictures()[0].caption, "Band - Record");

    // "[Unknown]" never has pictures, so none are missing either.
    model.SetItem(Track("[Unknown]", "[Unknown]"), InfoPaneModel::Artist);
    model.Refresh();
    EXPECT_TRUE(model.GetPictures().empty());
    EXPECT_FALSE(model.GetMissing().artistPictures);

    model.SetItem(Track(), InfoPaneModel::Genre);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "Rock");
    EXPECT_FALSE(model.GetMissing().Any());
    model.SetItem(Track(), InfoPaneModel::Year);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "1999");
    model.SetItem(Track(), 7);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "");

    EXPECT_EQ(InfoPaneModel::ActivationDelay(0), 1);
    EXPECT_EQ(InfoPaneModel::ActivationDelay(3), 3);
    EXPECT_EQ(InfoPaneModel::ActivationDelay(90), 60);
}

TEST(CInfoCtrl, ShowsStoredTextAsPlainTextAndSavesIt) {
    App();
    Store store;
    store.texts = {{1, "<b>not bold</b> & more"}};
    CInfoCtrl pane(store.Sources(), nullptr);
    pane.SetItem(Track(), InfoPaneModel::Artist);
    pane.Refresh(0);
    EXPECT_EQ(pane.TitleText(), "Band (Artist Biography)");
    EXPECT_EQ(pane.BodyText(), "<b>not bold</b> & more");
    testsupport::TempDir dir;
    ASSERT_TRUE(pane.SaveText(QString::fromStdString(dir.file("Export.txt"))));
    EXPECT_EQ(testsupport::ReadFile(dir.file("Export.txt")), "<b>not bold</b> & more");
}
