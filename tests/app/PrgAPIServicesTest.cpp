// Services as the application makes them: made once, their settings saved at shut-down.
#include "appearance/SkinManager.h"
#include "info/InfoDownloadManager.h"
#include "info/InfoProviderFactory.h"
#include "info/InternetSession.h"
#include "info/LocalPictureManager.h"
#include "tracking/LastFMServices.h"
#include "core/IniFile.h"
#include "app/PrgAPI.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TEST(PrgAPISkin, ChosenSkinIsLoadedAndSavedBack) {
    testsupport::TempDir home, data;
    setenv("HARMORIA_DATA_DIR", data.path().c_str(), 1);
    PrgAPI::SetHomeFolder(home.path());
    // A chosen skin that isn't there falls back to Default, which is made in the home folder.
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), "[General]\nSkin=Gone\n"));
    PrgAPI* api = PrgAPI::Instance();
    SkinManager* skins = api->GetSkinManager();
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(api->GetSkinManager(), skins);
    EXPECT_EQ(skins->GetCurrentSkinName(), "Default");
    EXPECT_EQ(access(home.file("Skins/Default").c_str(), F_OK), 0);
    PrgAPI::DeleteInstance();
    IniFile ini(home.file("harmoria.ini"));
    ini.Load();
    std::string skin;
    EXPECT_TRUE(ini.GetValue("General", "Skin", skin));
    EXPECT_EQ(skin, "Default");
    unsetenv("HARMORIA_DATA_DIR");
}

TEST(PrgAPIServices, InternetLastFMProvidersAndPicturesAreMadeOnceAndSaved) {
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), "[LastFM]\nUser=someone\n"));
    PrgAPI* api = PrgAPI::Instance();
    InternetSession* net = api->GetInternetHandle();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(api->GetInternetHandle(), net);
    LastFMServices* lastfm = api->GetLastFMServices();
    ASSERT_NE(lastfm, nullptr);
    EXPECT_EQ(lastfm->GetUser(), "someone");
    lastfm->SetUser("another");
    InfoProviderFactory* factory = api->GetInfoProviderFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(api->GetInfoProviderFactory(), factory);
    LocalPictureManager* pictures = api->GetLocalPictureManager();
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(api->GetLocalPictureManager(), pictures);
    EXPECT_FALSE(api->HasInfoDownloadManager());
    InfoDownloadManager* downloads = api->GetInfoDownloadManager();
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(api->GetInfoDownloadManager(), downloads);
    PrgAPI::DeleteInstance();
    IniFile ini(home.file("harmoria.ini"));
    ini.Load();
    std::string user;
    EXPECT_TRUE(ini.GetValue("LastFM", "User", user));
    EXPECT_EQ(user, "another");
}
