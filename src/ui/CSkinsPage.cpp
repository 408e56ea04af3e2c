/*
 * Builds the skins page on the program's skin manager: a drop-down of skin names filled from the
 * model, an HTML view of the selected skin's details, and Download, Help and Create buttons. The
 * combo's row index goes to the model unchanged, so its rows must stay in the order GetSkins
 * returns. Picking a row only changes the model's selection; Apply is where the choice takes
 * effect. Create exports through the skin manager and leaves the selection alone.
 */
#include "ui/CSkinsPage.h"

#include "appearance/SkinManager.h"
#include "core/AppSettings.h"
#include "app/AppUserInterface.h"
#include "app/HelpTopics.h"
#include "app/PrgAPI.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

CSkinsPage::CSkinsPage(QWidget* parent)
    : QWidget(parent), m_model(PrgAPI::Instance()->GetSkinManager()) {
    auto* layout = new QVBoxLayout(this);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("skins"));
    // Row i of the combo is skin i of the model, since OnSelected passes the row straight to
    // Select.
    for (const SkinDetails& d : m_model.GetSkins()) m_list->addItem(QString::fromStdString(d.name));
    m_details = new QTextBrowser(this);
    m_details->setObjectName(QStringLiteral("skinDetails"));
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("createSkin"));
    create->setToolTip(QStringLiteral("Export the current look as a new skin"));
    PrgAPI* api = PrgAPI::Instance();
    // Downloading skins needs a page to download them from: without one set, no button.
    auto* download = new QPushButton(QStringLiteral("Download"), this);
    download->setObjectName(QStringLiteral("downloadSkins"));
    download->setVisible(!api->GetWebPageAddress(HelpTopics::kDownloadSkins).empty());
    auto* help = new QPushButton(QString::fromStdString(api->GetString(459)), this);
    help->setObjectName(QStringLiteral("skinsHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(download);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(create);
    layout->addWidget(m_list);
    layout->addWidget(m_details, 1);
    layout->addLayout(buttons);

    // The starting row is set before the signal is connected, so no signal fires for it;
    // OnSelected is called by hand to fill the details for that skin.
    m_list->setCurrentIndex(m_model.GetSelected());
    OnSelected(m_model.GetSelected());
    connect(m_list, &QComboBox::currentIndexChanged, this, &CSkinsPage::OnSelected);
    connect(create, &QPushButton::clicked, this, &CSkinsPage::OnCreate);
    connect(download, &QPushButton::clicked, this,
            [] { PrgAPI::Instance()->OpenWebHelp(PrgAPI::HELP_Navigate, HelpTopics::kDownloadSkins); });
    connect(help, &QPushButton::clicked, this,
            [] { PrgAPI::Instance()->OpenWebHelp(PrgAPI::HELP_Guide, HelpTopics::kSkins); });
}

void CSkinsPage::OnSelected(int index) {
    m_model.Select(index);
    m_details->setHtml(QString::fromStdString(m_model.GetSelectedDetails()));
}

void CSkinsPage::OnCreate() {
    PrgAPI* api = PrgAPI::Instance();
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    std::string folder;
    // Nothing happens without a user interface or when the folder choice is cancelled.
    if (!ui || !ui->ChooseFolder("Select Folder", PrgAPI::GetHomeFolder(), folder)) return;
    std::string created;
    // On success the new skin's path comes back in created and is opened with the system's default
    // application; any failure shows the same message.
    if (api->GetSkinManager()->ExportSkin(folder, api->GetSkinnables(), &created))
        ui->OpenWithDefaultApp(created);
    else
        api->MessageBoxById(227, 0, PrgAPI::MB_OK);  // "Operation Failed"
}

bool CSkinsPage::Apply() {
    PrgAPI* api = PrgAPI::Instance();
    // The setting is saved only after the model applied a changed skin; without settings the skin
    // still changes and true is returned.
    if (!m_model.Apply(api->GetSkinnables())) return false;
    if (AppSettings* settings = api->GetAppSettings()) api->GetSkinManager()->SaveSkinSetting(*settings);
    return true;
}
