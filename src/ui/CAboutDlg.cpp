/*
 * Builds the about box's texts once in the constructor and keeps them in m_lines, so Lines()
 * returns exactly what the labels show. The texts are then laid out top to bottom above an OK
 * button. Localized strings come from PrgAPI when an instance exists, with English fallbacks
 * otherwise, so the box works without the services.
 */
#include "ui/CAboutDlg.h"

#include "core/HomeFolder.h"
#include "app/PrgAPI.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const std::string title = api ? api->GetString(153) : std::string();
    setWindowTitle(QString::fromStdString(title.empty() ? "About" : title));

    const QString version = QCoreApplication::applicationVersion();
    const QString build = QStringLiteral("Build %1").arg(PrgAPI::GetBuildNumber());
    // Without an application version, the second line is only the build text, "Build N"; with one,
    // it reads "Version V (Build N)".
    m_lines << QStringLiteral("Harmoria") << (version.isEmpty() ? build : QStringLiteral("Version %1 (%2)").arg(version, build))
            << QStringLiteral("A music player and organizer for your library of music files.")
            << QStringLiteral("Home folder: %1").arg(QString::fromStdString(PrgAPI::GetHomeFolder()))
            << QStringLiteral("Data folder: %1").arg(QString::fromStdString(HomeFolder::InstalledDataFolder()));

    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < m_lines.size(); ++i) {
        auto* label = new QLabel(m_lines[i], this);
        // Paths may hold anything: never read as rich text; selectable to copy them.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The first line, the program's name, is drawn bold at one and a half times the label's
        // font size.
        if (i == 0) {
            QFont f = label->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.5);
            label->setFont(f);
        }
        layout->addWidget(label);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    const std::string ok = api ? api->GetString(514) : std::string();
    // The OK button keeps Qt's own caption unless string 514 gives a non-empty one.
    if (!ok.empty()) box->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(ok));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

bool CAboutDlg::Show(QWidget* parent) {
    CAboutDlg dlg(parent);
    return dlg.exec() == QDialog::Accepted;
}
