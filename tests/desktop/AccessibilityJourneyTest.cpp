// The main window as a screen reader meets it: the real program, started with the
// desktop's accessibility bus, read over AT-SPI by tests/scripts/atspi_tree.py. Every
// control has a name, icon-only buttons say what they do, drawn items (stars, the tree's
// two lines) read as text, and every button is reachable by the keyboard.
#include "DesktopJourney.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <vector>

namespace journey {
namespace {

struct Node {
    int depth = 0;
    QString role, name, description;
    bool showing = false, focusable = false;
};

class AccessibilityJourney : public DesktopJourney {
protected:
    // The accessible tree of harmoria on this home, started with args, as AT-SPI reports it.
    std::vector<Node> ReadTree(const QStringList& args, QString* errors) {
        QProcess reader;
        reader.setProgram(QStringLiteral("/usr/bin/python3"));
        QStringList all = {QStringLiteral(HARMORIA_SOURCE_DIR "/tests/scripts/atspi_tree.py"),
                           QStringLiteral("Harmoria"), QStringLiteral("60"),
                           QStringLiteral(HARMORIA_BINARY_DIR "/src/ui/harmoria"), QStringLiteral("--home"),
                           QString::fromStdString(Home())};
        all += args;
        reader.setArguments(all);
        reader.start();
        const bool done = reader.waitForFinished(120000);
        *errors = QString::fromUtf8(reader.readAllStandardError());
        std::vector<Node> nodes;
        if (!done || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
            reader.kill();
            errors->append(QStringLiteral("\nexit code %1").arg(reader.exitCode()));
            return nodes;
        }
        for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            nodes.push_back({o.value("depth").toInt(), o.value("role").toString(), o.value("name").toString(),
                             o.value("description").toString(), o.value("showing").toBool(),
                             o.value("focusable").toBool()});
        }
        return nodes;
    }
};

TEST_F(AccessibilityJourney, AScreenReaderHearsANameForEveryControlAndReachesEveryButton) {
    const std::string music = MakeMusicFolder();
    ScanWithCli(music);
    // One song in the play list, enqueued on the command line.
    QString errors;
    const std::vector<Node> nodes =
        ReadTree({QStringLiteral("-q"), QString::fromStdString(music + "/" + Songs()[0].file)}, &errors);
    ASSERT_GT(nodes.size(), 20u) << "the tree was not read over AT-SPI: " << errors.toStdString();

    // Controls a user works with, and whatever takes the focus: none of those on screen goes
    // without a name (a table's empty cells, a track without a number, may).
    const QStringList named = {"push button", "toggle button", "check box", "slider", "text", "table", "tree table",
                               "tree", "list", "list item", "combo box", "spin button", "progress bar"};
    QStringList unnamed, unreachable;
    QMap<QString, Node> buttons;
    QStringList cells;
    for (const Node& n : nodes) {
        // The quick search's clear button shows only while there is text to clear.
        if (n.role == "push button" || n.role == "toggle button") buttons.insert(n.name, n);
        if (!n.showing) continue;
        if ((named.contains(n.role) || (n.focusable && n.role != "table cell")) && n.name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 at depth %2").arg(n.role).arg(n.depth);
        if ((n.role == "push button" || n.role == "toggle button") && !n.focusable) unreachable << n.name;
        if (n.role == "table cell" || n.role == "tree item" || n.role == "list item") cells << n.name;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("\n").toStdString();
    EXPECT_TRUE(unreachable.isEmpty()) << "not reachable by the keyboard: " << unreachable.join(", ").toStdString();

    // The icon-only buttons by what they do, with what a tool tip tells a sighted user.
    struct Expected {
        const char* name;
        const char* inDescription;
    };
    for (const Expected& e : {Expected{"Previous", "numpad8"}, Expected{"Play", "numpad5"}, Expected{"Stop", "numpad0"},
                              Expected{"Next", "numpad2"}, Expected{"Start", "menu"}, Expected{"Collapse", "pane"},
                              Expected{"Clear", "quick search"}, Expected{"Play Control", "menu"}}) {
        ASSERT_TRUE(buttons.contains(e.name)) << e.name << " in " << buttons.keys().join(", ").toStdString();
        EXPECT_TRUE(buttons[e.name].description.contains(e.inDescription))
            << e.name << ": " << buttons[e.name].description.toStdString();
    }
    for (const Expected& e : {Expected{"Volume", "numpad+"}, Expected{"Position", "numpad6"}}) {
        bool found = false;
        for (const Node& n : nodes)
            if (n.role == "slider" && n.name == e.name) {
                found = true;
                EXPECT_TRUE(n.description.contains(e.inDescription)) << e.name << ": " << n.description.toStdString();
            }
        EXPECT_TRUE(found) << e.name;
    }

    // Drawn items read as text: the stars of the track list, an artist's two lines and a
    // play-list row.
    EXPECT_TRUE(cells.contains("Rating: none")) << cells.join(" / ").toStdString();
    EXPECT_TRUE(cells.contains("Play, Play next, Enqueue")) << cells.join(" / ").toStdString();
    bool artistLines = false;
    for (const QString& c : cells) artistLines = artistLines || (c.startsWith("Anna Vale, ") && c.contains("Folk"));
    EXPECT_TRUE(artistLines) << cells.join(" / ").toStdString();
    bool playListRow = false;
    for (const QString& c : cells) playListRow = playListRow || c.startsWith("Noon, Anna Vale, 0:0");
    EXPECT_TRUE(playListRow) << cells.join(" / ").toStdString();
}

}  // namespace
}  // namespace journey
