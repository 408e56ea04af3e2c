// The sources of the information kinds on the "Information Retrieval" options page: each
// kind offers the providers the menus offer for it, shows the one chosen (the open services
// by default), and OK keeps the choice the download manager then follows.
#include "UiTestSupport.h"
#include "app/PrgAPI.h"
#include "info/InfoDownloadManager.h"
#include "support/TestSupport.h"
#include "ui/COptionsSheet.h"

#include <gtest/gtest.h>

#include <QComboBox>

TEST(InfoSourcesOption, EachKindsSourceIsChosenAmongTheProvidersForIt) {
    uitest::App();
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    {
        COptionsSheet sheet;
        QWidget* page = sheet.Page(QStringLiteral("Information Retrieval"));
        ASSERT_NE(page, nullptr);
        struct Case {
            int kind;
            const char* shown;
            const char* offered;
            const char* notOffered;
        } cases[] = {{1, "WIKI", "LAFM", "LRCL"}, {4, "MBCA", "AMZN", "WIKI"}, {5, "LRCL", "GOLY", "MBCA"}};
        for (const Case& c : cases) {
            auto* box = page->findChild<QComboBox*>(QStringLiteral("source%1").arg(c.kind));
            ASSERT_NE(box, nullptr) << c.kind;
            EXPECT_EQ(box->currentData().toString(), c.shown) << c.kind;
            EXPECT_GE(box->findData(QString::fromLatin1(c.offered)), 0) << c.kind;
            EXPECT_LT(box->findData(QString::fromLatin1(c.notOffered)), 0) << c.kind;
        }
        auto* lyrics = page->findChild<QComboBox*>(QStringLiteral("source5"));
        lyrics->setCurrentIndex(lyrics->findData(QStringLiteral("GOLY")));
        sheet.accept();
    }
    EXPECT_EQ(InfoDownloadManager::ProviderFromSettings(*api->GetAppSettings(), 5), "GOLY");
    EXPECT_EQ(InfoDownloadManager::ProviderFromSettings(*api->GetAppSettings(), 1), "WIKI");
    PrgAPI::DeleteInstance();
}
