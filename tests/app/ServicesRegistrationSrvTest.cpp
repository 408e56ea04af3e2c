/*
 * Tests a registry of service links: loading them from an XML file, looking them up by index and
 * by what they apply to, running them through the user interface, and how the program object finds
 * its services file. OpeningUi records the addresses it is asked to open. The fixture installs it
 * on PrgAPI in SetUp and removes it in TearDown, so Execute calls in a test reach that recorder.
 * Every test builds its own registry except the last, which goes through the PrgAPI singleton and
 * deletes it before switching home folders.
 */
#include "app/PrgAPI.h"
#include "app/ServicesRegistrationSrv.h"
#include "support/TestSupport.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Records what would be opened instead of opening it.
class OpeningUi : public apptest::FakeUi {
public:
    // Reporting success here means a false result from Execute in these tests comes from the
    // registry's own checks, not from the UI.
    bool OpenWithDefaultApp(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

class ServicesRegistrationSrvTest : public ::testing::Test {
protected:
    void SetUp() override { PrgAPI::SetUserInterface(&ui); }
    // Clearing the global pointer keeps it from outliving the fixture's ui member, which is
    // destroyed with the fixture.
    void TearDown() override { PrgAPI::SetUserInterface(nullptr); }

    // A services file with those lines inside <services>.
    std::string File(const std::string& body, const std::string& before = "") {
        // Every call writes the same services.xml, so each call replaces the previous file;
        // "before" lets a test place text such as a DOCTYPE between the XML declaration and
        // <services>.
        const std::string path = dir.file("services.xml");
        EXPECT_TRUE(WriteFile(path, "<?xml version=\"1.0\"?>\n" + before + "<services>\n" + body + "</services>\n"));
        return path;
    }

    TempDir dir;
    OpeningUi ui;
};

}  // namespace

// An attribute a service leaves out is taken from the service before it, a service with an empty
// name is not kept, and a service inside a nested element still counts.
TEST_F(ServicesRegistrationSrvTest, LoadsLinksWithInheritedAttributes) {
    ServicesRegistrationSrv srv;
    ASSERT_TRUE(srv.ImportXMLFile(File(
        "  <service name=\"One\" action=\"web:https://a.example/?q=$a\" appliesto=\"$a\" creator=\"me\" icon=\"x\"/>\n"
        "  <service name=\"Two\" appliesto=\"$l\"/>\n"                  // keeps One's action and creator
        "  <service name=\"\" action=\"web:https://c.example/\"/>\n"    // no name: not a link
        "  <group><service name=\"Three\" action=\"web:https://d.example/$t\" appliesto=\"$t\"/></group>\n")));
    // One, Two and Three: the nameless entry is dropped and the one inside <group> is kept.
    ASSERT_EQ(srv.GetServicesCount(), 3);
    const ServicesRegistrationSrv::ServiceInfo* two = srv.GetServiceInfo(1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->name, "Two");
    EXPECT_EQ(two->action, "web:https://a.example/?q=$a");
    EXPECT_EQ(two->creator, "me");
    EXPECT_EQ(two->appliesTo, "$l");
    // Two has no number attribute and neither has One, so the value is 0.
    EXPECT_EQ(two->number, 0);
    EXPECT_EQ(srv.GetServiceInfo(2)->name, "Three");
    // Indices past the end and below zero both give null rather than failing.
    EXPECT_EQ(srv.GetServiceInfo(3), nullptr);
    EXPECT_EQ(srv.GetServiceInfo(-1), nullptr);
}

// Elements before <services> are skipped, but a service after </services> is still read and
// inherits the last loaded action.
TEST_F(ServicesRegistrationSrvTest, ElementsBeforeTheServicesElementAreIgnored) {
    const std::string path = dir.file("early.xml");
    ASSERT_TRUE(WriteFile(path, "<root><service name=\"Early\" action=\"web:https://e.example/\"/>"
                                "<services><service name=\"Late\" action=\"web:https://l.example/\"/></services>"
                                "<service name=\"After\"/></root>"));
    ServicesRegistrationSrv srv;
    ASSERT_TRUE(srv.ImportXMLFile(path));
    ASSERT_EQ(srv.GetServicesCount(), 2);
    EXPECT_EQ(srv.GetServiceInfo(0)->name, "Late");
    EXPECT_EQ(srv.GetServiceInfo(1)->name, "After");
    // "After" gives no action, so it keeps Late's, not Early's.
    EXPECT_EQ(srv.GetServiceInfo(1)->action, "web:https://l.example/");
}

// A file with a document type is refused outright rather than having its entity expanded, and a
// refused import leaves the registry empty.
TEST_F(ServicesRegistrationSrvTest, RefusesDocumentTypesAndUnreadableFiles) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"document type", File("<service name=\"A\" action=\"web:https://x.example/&e;\"/>\n",
                               "<!DOCTYPE services [<!ENTITY e \"expanded\">]>\n")},
        {"missing file", dir.file("none.xml")},
    };
    for (const Case& c : cases) {
        ServicesRegistrationSrv srv;
        EXPECT_FALSE(srv.ImportXMLFile(c.path)) << c.what;
        EXPECT_EQ(srv.GetServicesCount(), 0) << c.what;
    }
    // An unclosed document fails too, and the complete service tag read before the break is not
    // kept.
    const std::string broken = dir.file("broken.xml");
    ASSERT_TRUE(WriteFile(broken, "<services><service name=\"A\" action=\"web:x\">"));
    ServicesRegistrationSrv srv;
    EXPECT_FALSE(srv.ImportXMLFile(broken));
    EXPECT_EQ(srv.GetServicesCount(), 0);
}

// Codes in appliesto can be combined, and each list comes back in registration order: "Both"
// ($a$l) shows up for artists and albums.
TEST_F(ServicesRegistrationSrvTest, ListsLinksByWhatTheyApplyTo) {
    ServicesRegistrationSrv srv;
    srv.Register("Artist", "web:https://a/", "", "$a");
    srv.Register("Both", "web:https://b/", "", "$a$l");
    srv.Register("Track", "web:https://t/", "", "$t");
    srv.Register("Album", "web:https://l/", "", "$l");
    EXPECT_EQ(srv.GetServicesFor(ServicesRegistrationSrv::Artist), (std::vector<int>{0, 1}));
    EXPECT_EQ(srv.GetServicesFor(ServicesRegistrationSrv::Album), (std::vector<int>{1, 3}));
    EXPECT_EQ(srv.GetServicesFor(ServicesRegistrationSrv::Track), (std::vector<int>{2}));
}

// Execute replaces $a, $l and $t in the action with URL-encoded values, strips "web:" and hands
// the address to the UI.
TEST_F(ServicesRegistrationSrvTest, ExecuteSubstitutesAndOpensOnlyWebAddresses) {
    ServicesRegistrationSrv srv;
    srv.Register("Search", "web:https://s.example/?a=$a&l=$l&t=$t", "", "$a$l$t");
    srv.Register("Quote", "web:https://q.example/\"$a\"", "", "$a");
    srv.Register("Program", "run:/usr/bin/xterm", "", "$a");
    srv.Register("Local", "web:/etc/passwd", "", "$a");
    srv.Register("Option", "web:--help", "", "$a");
    srv.Register("Short", "web", "", "$a");

    // "Tom&Jerry" becomes Tom%26Jerry, and "Best of $t" becomes Best%20of%20$t: the $t inside a
    // value is not substituted a second time.
    EXPECT_TRUE(srv.Execute(0, "Tom&Jerry", "Best of $t", "Cat"));
    ASSERT_EQ(ui.opened.size(), 1u);
    // The ampersand of a value is encoded, a marker inside a value stays text, a blank
    // becomes %20.
    EXPECT_EQ(ui.opened[0], "https://s.example/?a=Tom%26Jerry&l=Best%20of%20$t&t=Cat");

    EXPECT_TRUE(srv.Execute(1, "Band", "", ""));
    // Characters written in the action itself are encoded as well: the quotes become %22.
    EXPECT_EQ(ui.opened.back(), "https://q.example/%22Band%22");

    // Nothing but an http(s) address after "web" and one more character is ever opened.
    for (int index : {2, 3, 4, 5, 6, -1}) EXPECT_FALSE(srv.Execute(index, "a", "b", "c")) << index;
    // Only the first two executions reached the UI.
    EXPECT_EQ(ui.opened.size(), 2u);
}

// The program object loads services.xml from the home folder the first time the registry is asked
// for and hands back that same object afterwards.
TEST_F(ServicesRegistrationSrvTest, ProgramLoadsTheHomeFolderFileOnce) {
    TempDir home;
    ASSERT_TRUE(WriteFile(home.file("services.xml"),
                          "<services><service name=\"Mine\" action=\"web:https://m.example/$a\" appliesto=\"$a\"/>"
                          "</services>"));
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    ServicesRegistrationSrv* srv = api->GetServicesRegistrationSrv();
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv, api->GetServicesRegistrationSrv());
    ASSERT_EQ(srv->GetServicesCount(), 1);
    EXPECT_EQ(srv->GetServiceInfo(0)->name, "Mine");
    // No desktop program here: no menu manager either.
    EXPECT_EQ(api->GetMenuManager(), nullptr);
    // Deleting the singleton is needed so the next Instance reads the new home folder and data
    // directory.
    PrgAPI::DeleteInstance();

    // Without one of the user's own, the installed file.
    TempDir home2, data;
    ASSERT_TRUE(WriteFile(data.file("services.xml"),
                          "<services><service name=\"Installed\" action=\"web:https://i.example/\"/></services>"));
    // The variable is saved and restored at the end so other tests see the environment as it was.
    const char* before = getenv("HARMORIA_DATA_DIR");
    const std::string saved = before ? before : "";
    // HARMORIA_DATA_DIR points at where the installed file is looked for when the home folder has
    // none.
    setenv("HARMORIA_DATA_DIR", data.path().c_str(), 1);
    PrgAPI::SetHomeFolder(home2.path());
    api = PrgAPI::Instance();
    ASSERT_EQ(api->GetServicesRegistrationSrv()->GetServicesCount(), 1);
    EXPECT_EQ(api->GetServicesRegistrationSrv()->GetServiceInfo(0)->name, "Installed");
    PrgAPI::DeleteInstance();
    if (before) setenv("HARMORIA_DATA_DIR", saved.c_str(), 1);
    else unsetenv("HARMORIA_DATA_DIR");
}
