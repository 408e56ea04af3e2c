/*
 * Builds the options dialog as a page list beside a stacked widget, one page per list row. Most
 * controls write straight into an OptionsSheetModel as they change; settings kept elsewhere
 * (scrobbling, notifications, info retrieval, providers, replay gain, hot keys) are read back by
 * closures collected in m_onOk. On OK, accept runs those closures, has the model apply its values,
 * tells the main window's tree and information controls what changed, and lets the language and
 * skin pages apply. Cancel runs none of this.
 */
#include "ui/COptionsSheet.h"

#include "app/HotKeyManager.h"
#include "app/PrgAPI.h"
#include "info/IInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "info/InfoRetrievalPage.h"
#include "info/ProviderSettingsPage.h"
#include "ui/CInfoCtrl.h"
#include "ui/CLanguagesPage.h"
#include "ui/CLastFMDlg.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/CMiniPlayerDlg.h"
#include "ui/CReplayGainBox.h"
#include "ui/CScrobblingPage.h"
#include "ui/CSkinsPage.h"
#include "ui/DesktopNotifier.h"
#include "ui/HotKeyCodes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {
// A string from the language table by id, or the given English fallback.
QString Text(int id, const char* fallback) {
    return QString::fromStdString(PrgAPI::Instance()->StringOr(id, fallback));
}

// Option labels are composed by the model from the language table.
QString Label(int option) { return QString::fromStdString(OptionsSheetModel::Label(*PrgAPI::Instance(), option)); }

// Texts come from language files: never read as rich text.
QLabel* PlainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Object names of the form opt<n> let a control be found by its option number.
QString OptionName(int option) { return QStringLiteral("opt%1").arg(option); }

// Shared by the info retrieval page and the titles of the provider pages.
const QString kInfoRetrievalTitle = QStringLiteral("Information Retrieval");
}  // namespace

COptionsSheet::COptionsSheet(QWidget* parent, Kind kind)
    : QDialog(parent), m_model(std::make_unique<OptionsSheetModel>(*PrgAPI::Instance())) {
    setWindowTitle(kind == SkinOnly ? Text(450, "Skin") : kind == LanguageOnly ? Text(136, "Language")
                                                                               : Text(151, "Options"));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("pages"));
    m_stack = new QStackedWidget(this);
    body->addWidget(m_pageList);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);

    // Only the full sheet gets the option pages; the scrobbling page's settings are applied by its
    // own Apply on OK.
    if (kind == AllPages) {
        BuildMainPage();
        BuildMiniPlayerPage();
        BuildTreePage();
        BuildSpecialInfoPage();
        BuildInfoRetrievalPage();
        BuildProviderPages();
        BuildMediaPlayerPage();
        BuildHotKeysPage();
        BuildTaggingPage();
        auto* scrobbling = new CScrobblingPage(this);
        m_pageList->addItem(QStringLiteral("Scrobbling"));
        m_stack->addWidget(scrobbling);
        m_onOk.push_back([scrobbling] { scrobbling->Apply(); });
    }
    if (kind == AllPages || kind == LanguageOnly) {
        m_languages = new CLanguagesPage(this);
        m_pageList->addItem(Text(136, "Language"));
        m_stack->addWidget(m_languages);
    }
    if (kind == AllPages || kind == SkinOnly) {
        m_skins = new CSkinsPage(this);
        m_pageList->addItem(Text(450, "Skin"));
        m_stack->addWidget(m_skins);
    }
    // The list is as wide as its widest title; it shows only for the full sheet, where there is
    // more than one page.
    m_pageList->setFixedWidth(m_pageList->sizeHintForColumn(0) + 24);
    m_pageList->setVisible(kind == AllPages);
    connect(m_pageList, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // The connection keeps the list row and the stack index equal, which holds because every page
    // is added to both in the same order.
    m_pageList->setCurrentRow(0);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(Text(514, "OK"));
    box->button(QDialogButtonBox::Cancel)->setText(Text(458, "Cancel"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);
}

COptionsSheet::~COptionsSheet() = default;

bool COptionsSheet::Show(QWidget* parent) { return Show(parent, AllPages); }

bool COptionsSheet::Show(QWidget* parent, Kind kind) {
    COptionsSheet sheet(parent, kind);
    return sheet.exec() == QDialog::Accepted;
}

QStringList COptionsSheet::PageTitles() const {
    QStringList titles;
    for (int i = 0; i < m_pageList->count(); ++i) titles << m_pageList->item(i)->text();
    return titles;
}

void COptionsSheet::ShowPage(int index) { m_pageList->setCurrentRow(index); }

QWidget* COptionsSheet::Page(const QString& title) const {
    // Finds a page by its title text; with duplicate titles the first one wins, and an unknown
    // title gives null.
    const int index = static_cast<int>(PageTitles().indexOf(title));
    return index >= 0 ? m_stack->widget(index) : nullptr;
}

void COptionsSheet::accept() {
    // The closures run before the model applies, so values they set in the model, such as those of
    // the info retrieval page, are part of Apply.
    for (const auto& f : m_onOk) f();
    bool miniPlayerShown = false;
    // Any visible mini player among the top-level widgets counts; Apply is told whether one is
    // shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CMiniPlayerDlg*>(w) && w->isVisible()) miniPlayerShown = true;
    m_result = m_model->Apply(miniPlayerShown);
    // TellWindows reads m_result, so it must follow Apply.
    TellWindows();
    if (m_languages) m_languages->Apply();
    if (m_skins) m_skins->Apply();
    QDialog::accept();
}

void COptionsSheet::TellWindows() {
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent window, or when nothing changed, no window is told.
    if (!main || !m_result.Any()) return;
    PrgAPI& api = *PrgAPI::Instance();
    // The tree keeps its settings itself (and stores them at exit): it takes them again.
    if (m_result.tree) {
        // Each tree in the main window reloads its options and rebuilds itself.
        for (CMainTreeCtrl* tree : main->findChildren<CMainTreeCtrl*>()) {
            tree->LoadOptions(api);
            tree->Reset();
        }
    }
    if (m_result.infoControl)
        for (CInfoCtrl* info : main->findChildren<CInfoCtrl*>()) info->Refresh(0);
}

// ---- Building blocks ----

QWidget* COptionsSheet::AddPage(const QString& title, QBoxLayout** layout) {
    // The page and its list entry are added together so row and index match; the caller gets the
    // page's layout through the out parameter.
    auto* page = new QWidget(m_stack);
    auto* v = new QVBoxLayout(page);
    m_stack->addWidget(page);
    m_pageList->addItem(title);
    *layout = v;
    return page;
}

QCheckBox* COptionsSheet::AddCheck(QBoxLayout* layout, int option, const QString& label) {
    // An empty label falls back to the option's own label; the box shows the model value and
    // writes 1 or 0 back on each toggle.
    auto* check = new QCheckBox(label.isEmpty() ? Label(option) : label);
    check->setObjectName(OptionName(option));
    check->setChecked(m_model->Get(option) != 0);
    connect(check, &QCheckBox::toggled, this, [this, option](bool on) { m_model->Set(option, on ? 1 : 0); });
    layout->addWidget(check);
    return check;
}

QSpinBox* COptionsSheet::AddSpin(QGridLayout* grid, int row, int option, int min, int max, const QString& label,
                                 const QString& suffix) {
    auto* spin = new QSpinBox;
    spin->setObjectName(OptionName(option));
    spin->setRange(min, max);
    spin->setSuffix(suffix);
    // The value is set before the connection, so a stored value outside min..max is shown clamped
    // but the model keeps it until the user changes the box.
    spin->setValue(m_model->Get(option));
    connect(spin, &QSpinBox::valueChanged, this, [this, option](int v) { m_model->Set(option, v); });
    grid->addWidget(PlainLabel(label), row, 0);
    grid->addWidget(spin, row, 1);
    // Column 2 takes the spare width, so the label and spin box stay at the left.
    grid->setColumnStretch(2, 1);
    return spin;
}

// ---- Pages ----

void COptionsSheet::BuildMainPage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Main Options"), &page);

    auto* trackers = new QGroupBox(QStringLiteral("Plays"));
    auto* t = new QVBoxLayout(trackers);
    AddCheck(t, OPT_GEN_History);
    AddCheck(t, OPT_GEN_MessengerNowPlaying);
    auto* lastFM = new QHBoxLayout;
    auto* lfmLayout = new QVBoxLayout;
    AddCheck(lfmLayout, OPT_GEN_LastFMScrobbler);
    lastFM->addLayout(lfmLayout);
    auto* account = new QPushButton(QStringLiteral("Last FM..."));
    account->setObjectName(QStringLiteral("lastFMAccount"));
    // The Last FM account dialog opens at once, apart from OK or Cancel of this sheet.
    connect(account, &QPushButton::clicked, this, [this] { CLastFMDlg::Show(this); });
    lastFM->addWidget(account);
    lastFM->addStretch();
    t->addLayout(lastFM);
    page->addWidget(trackers);

    auto* general = new QGroupBox(QStringLiteral("General"));
    auto* g = new QVBoxLayout(general);
    AddCheck(g, OPT_GEN_MinimizeToTray);
    auto* grid = new QGridLayout;
    AddSpin(grid, 0, OPT_GEN_NewTracksDays, 0, 3650, QStringLiteral("New tracks: added in the last"),
            QStringLiteral(" days"));
    g->addLayout(grid);
    auto* update = AddCheck(g, OPT_GEN_AutoUpdateDB, QStringLiteral("Update the local collections after start"));
    auto* delayGrid = new QGridLayout;
    auto* delay = AddSpin(delayGrid, 0, OPT_GEN_AutoUpdateDBDelay, 0, 24 * 3600, Label(OPT_GEN_AutoUpdateDBDelay),
                          QStringLiteral(" sec"));
    // The delay is editable only while updating after start is checked.
    delay->setEnabled(update->isChecked());
    connect(update, &QCheckBox::toggled, delay, &QWidget::setEnabled);
    g->addLayout(delayGrid);
    AddCheck(g, OPT_GEN_Debugging, Label(OPT_GEN_Debugging) + QStringLiteral(" (from the next start)"));
    // Kept in the settings file beside the option table.
    auto* notify = new QCheckBox(QStringLiteral("Show a desktop notification when a track starts"));
    notify->setObjectName(QStringLiteral("desktopNotifications"));
    notify->setChecked(DesktopNotifier::IsEnabled(PrgAPI::Instance()->GetAppSettings()));
    g->addWidget(notify);
    // Written only when the box differs from the stored setting.
    m_onOk.push_back([notify] {
        AppSettings* settings = PrgAPI::Instance()->GetAppSettings();
        if (notify->isChecked() != DesktopNotifier::IsEnabled(settings)) DesktopNotifier::SetEnabled(settings, notify->isChecked());
    });
    page->addWidget(general);
    page->addStretch();
}

void COptionsSheet::BuildMiniPlayerPage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Mini Player"), &page);

    auto* behaviour = new QGroupBox(Label(OPT_MP_Behaviour));
    auto* b = new QVBoxLayout(behaviour);
    auto* group = new QButtonGroup(behaviour);
    const std::pair<int, const char*> choices[] = {
        {OptionsSheetModel::MPB_WhenMainHidden, "Show when the main window is hidden or minimised"},
        {OptionsSheetModel::MPB_Always, "Always show"},
        {OptionsSheetModel::MPB_OnRequest, "Show only when asked (\"Show Mini Player\")"},
        {OptionsSheetModel::MPB_Never, "Never show"}};
    const int current = m_model->Get(OPT_MP_Behaviour);
    bool known = false;
    // Whether the stored value is one of the four choices; if not, the "never" button is checked.
    for (const auto& [value, text] : choices) known |= value == current;
    for (const auto& [value, text] : choices) {
        auto* radio = new QRadioButton(QString::fromUtf8(text));
        radio->setObjectName(QStringLiteral("behaviour%1").arg(value));
        // Other stored values mean "never" too.
        radio->setChecked(value == current || (!known && value == OptionsSheetModel::MPB_Never));
        group->addButton(radio, value);
        b->addWidget(radio);
    }
    // idToggled fires for the button turned off and the one turned on; only the one turned on is
    // stored.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) m_model->Set(OPT_MP_Behaviour, id);
    });
    page->addWidget(behaviour);

    auto* look = new QGroupBox(QStringLiteral("Appearance"));
    auto* l = new QVBoxLayout(look);
    auto* grid = new QGridLayout;
    grid->addWidget(PlainLabel(Label(OPT_MP_Transparency)), 0, 0);
    auto* alpha = new QSlider(Qt::Horizontal);
    alpha->setObjectName(OptionName(OPT_MP_Transparency));
    // Fully transparent would leave nothing to click.
    alpha->setRange(30, 255);
    alpha->setValue(m_model->Get(OPT_MP_Transparency));
    connect(alpha, &QSlider::valueChanged, this, [this](int v) { m_model->Set(OPT_MP_Transparency, v); });
    grid->addWidget(alpha, 0, 1);
    // Maximum size from 50 to 2000 pixels.
    AddSpin(grid, 1, OPT_MP_MaxSize, 50, 2000, Label(OPT_MP_MaxSize), QStringLiteral(" px"));
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    AddCheck(l, OPT_MP_Tooltips);
    AddCheck(l, OPT_MP_ExtraInfo);
    page->addWidget(look);
    page->addStretch();
}

void COptionsSheet::BuildTreePage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Tree View"), &page);
    auto* grouping = AddCheck(page, OPT_TREE_ItemGrouping);
    auto* grid = new QGridLayout;
    auto* min = AddSpin(grid, 0, OPT_TREE_MinNumTracks, 1, 1000, Label(OPT_TREE_MinNumTracks));
    // The minimum track count is editable only while grouping is checked.
    min->setEnabled(grouping->isChecked());
    connect(grouping, &QCheckBox::toggled, min, &QWidget::setEnabled);
    page->addLayout(grid);
    auto* note = PlainLabel(QStringLiteral("Mode, sort order, filter and style are chosen from the tree's own menu."));
    note->setWordWrap(true);
    page->addWidget(note);
    page->addStretch();
}

void COptionsSheet::BuildSpecialInfoPage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Special Info"), &page);
    auto* shown = new QGroupBox(QStringLiteral("The information pane shows"));
    auto* s = new QVBoxLayout(shown);
    // Every option id from OPT_IC_ShowArtistBio to OPT_IC_ShowAlbumPicture gets a check box, so
    // each id in that range has to be such a switch.
    for (int o = OPT_IC_ShowArtistBio; o <= OPT_IC_ShowAlbumPicture; ++o) AddCheck(s, o);
    page->addWidget(shown);
    AddCheck(page, OPT_VP_SyncWithPlayer);
    page->addStretch();
}

void COptionsSheet::BuildInfoRetrievalPage() {
    QBoxLayout* page;
    AddPage(kInfoRetrievalTitle, &page);
    // The state is shared with the OK closure below; it is loaded from the model's values and the
    // settings file.
    auto state = std::make_shared<InfoRetrievalPage>();
    AppSettings* settings = PrgAPI::Instance()->GetAppSettings();
    state->Load([this](int o) { return m_model->Get(o); }, settings);

    auto* group = new QGroupBox(QStringLiteral("Automated Downloader"));
    auto* g = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    row->addWidget(PlainLabel(Label(OPT_IM_ActivationDelay)));
    auto* delay = new QLineEdit(QString::fromStdString(state->activationDelay));
    delay->setObjectName(OptionName(OPT_IM_ActivationDelay));
    delay->setMaxLength(static_cast<int>(InfoRetrievalPage::MaxDelayChars));
    // Digits only, up to MaxDelayChars; an empty text passes the validator as well.
    delay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), delay));
    row->addWidget(delay);
    row->addWidget(PlainLabel(QStringLiteral("sec")));
    row->addStretch();
    g->addLayout(row);
    auto check = [](QBoxLayout* l, int option, bool on) {
        auto* c = new QCheckBox(Label(option));
        c->setObjectName(OptionName(option));
        c->setChecked(on);
        l->addWidget(c);
        return c;
    };
    // The two picture switches are stored crosswise; the labels follow what they switch.
    QCheckBox* bio = check(g, OPT_IM_AutoDlArtistBio, state->artistBiography);
    // These two labels are language strings 452 and 453 with fallbacks, not the options' own
    // labels.
    QCheckBox* artistPic = new QCheckBox(Text(452, "Artist picture"));
    artistPic->setObjectName(OptionName(OPT_IM_AutoDlArtistPicture));
    artistPic->setChecked(state->artistPicture);
    g->addWidget(artistPic);
    QCheckBox* albumPic = new QCheckBox(Text(453, "Album picture"));
    albumPic->setObjectName(OptionName(OPT_IM_AutoDlAlbumPicture));
    albumPic->setChecked(state->albumPicture);
    g->addWidget(albumPic);
    QCheckBox* review = check(g, OPT_IM_AutoDlAlbumReview, state->albumReview);
    page->addWidget(group);
    // Which provider serves each kind when no menu names one: those the menus offer.
    auto* sourcesGroup = new QGroupBox(QStringLiteral("Sources"));
    auto* sourcesGrid = new QGridLayout(sourcesGroup);
    // Index 0 stays unused: kinds 1 to 6 use boxes 1 to 6, the same as kKindWords and
    // state->sources.
    std::array<QComboBox*, 7> sources{};
    static const char* const kKindWords[] = {"", "Artist Biography", "Artist picture", "Album review",
                                             "Album picture", "Lyrics", "Tablatures"};
    InfoProviderFactory* factory = PrgAPI::Instance()->GetInfoProviderFactory();
    for (int kind = 1; kind <= 6; ++kind) {
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("source%1").arg(kind));
        for (int i = 0; i < factory->GetProviderCount(); ++i) {
            IInfoProvider* p = factory->GetProvider(i);
            const char* id = p ? p->GetModuleInfo(IPI_UniqueID) : nullptr;
            // A provider is offered only when it has an id, is a menu provider, can handle this
            // kind and is not already in the list.
            if (!id || !factory->IsMenuProvider(i) || !p->CanHandle(kind) || box->findData(QString::fromLatin1(id)) >= 0)
                continue;
            const char* name = p->GetModuleInfo(IPI_Name);
            // Shown by its name, or by its id when the name is empty; the item data is always the
            // id.
            box->addItem(QString::fromUtf8(name && *name ? name : id), QString::fromLatin1(id));
        }
        const QString chosen = QString::fromStdString(state->sources[size_t(kind)]);
        if (!chosen.isEmpty() && box->findData(chosen) < 0) box->addItem(chosen, chosen);  // a plug-in gone
        // With no stored source, or one not found, findData gives -1 and the first entry is
        // chosen.
        box->setCurrentIndex(std::max(0, box->findData(chosen)));
        sourcesGrid->addWidget(PlainLabel(QString::fromLatin1(kKindWords[kind])), kind - 1, 0);
        sourcesGrid->addWidget(box, kind - 1, 1);
        sources[size_t(kind)] = box;
    }
    page->addWidget(sourcesGroup);
    QCheckBox* folder = check(page, OPT_IM_UseFolderImages, state->useFolderImages);
    auto* confirm = new QCheckBox(QStringLiteral("Ask before keeping downloaded lyrics and tablatures"));
    confirm->setObjectName(QStringLiteral("confirmDownloadedTexts"));
    confirm->setChecked(state->confirmDownloadedTexts);
    page->addWidget(confirm);
    page->addStretch();

    // On OK every control is read into the shared state, including each source box's id.
    m_onOk.push_back([this, state, delay, bio, artistPic, albumPic, review, folder, confirm, settings, sources] {
        state->activationDelay = delay->text().toStdString();
        state->artistBiography = bio->isChecked();
        state->artistPicture = artistPic->isChecked();
        state->albumPicture = albumPic->isChecked();
        state->albumReview = review->isChecked();
        state->useFolderImages = folder->isChecked();
        state->confirmDownloadedTexts = confirm->isChecked();
        for (int kind = 1; kind <= 6; ++kind)
            state->sources[size_t(kind)] = sources[size_t(kind)]->currentData().toString().toStdString();
        // Compared with the model value before Apply sets it; only a change of folder images
        // passes the local picture manager to Apply.
        const bool folderChanged = state->useFolderImages != (m_model->Get(OPT_IM_UseFolderImages) != 0);
        state->Apply([this](int o, int v) { m_model->Set(o, v); },
                     folderChanged ? PrgAPI::Instance()->GetLocalPictureManager() : nullptr, settings);
    });
}

void COptionsSheet::BuildProviderPages() {
    PrgAPI& api = *PrgAPI::Instance();
    // The local picture manager registers its own providers (one of them has settings).
    api.GetLocalPictureManager();
    InfoProviderFactory* factory = api.GetInfoProviderFactory();
    // One page per provider that has settings; its title is built from the info retrieval title
    // and the provider.
    for (IInfoProvider* provider : ProviderSettingsPage::ProvidersWithPages(*factory)) {
        QBoxLayout* page;
        AddPage(QString::fromStdString(ProviderSettingsPage::Title(kInfoRetrievalTitle.toStdString(), *provider)), &page);
        const auto blocks = std::make_shared<const std::vector<ProviderSettingsPage::Block>>(
            ProviderSettingsPage::Blocks(*provider));
        // Each block's way to read its control back.
        auto readers = std::make_shared<std::vector<std::function<void(ProviderSettingsPage::Block&)>>>();
        // Readers are pushed in block order, one for each handled control, so the OK closure pairs
        // them with the blocks by index.
        for (const ProviderSettingsPage::Block& block : *blocks) {
            const QString name = QString::fromStdString(block.name);
            const QString objectName = QStringLiteral("setting%1").arg(block.index);
            switch (block.control) {
                case ProviderSettingsPage::ChoiceList: {
                    page->addWidget(PlainLabel(name));
                    auto* list = new QComboBox;
                    list->setObjectName(objectName);
                    for (const std::string& c : block.choices) list->addItem(QString::fromStdString(c));
                    // The stored choice index selects the list entry.
                    list->setCurrentIndex(block.selected);
                    page->addWidget(list);
                    readers->push_back([list](ProviderSettingsPage::Block& b) { b.selected = list->currentIndex(); });
                    break;
                }
                case ProviderSettingsPage::CheckBox: {
                    auto* check = new QCheckBox(name);
                    check->setObjectName(objectName);
                    check->setChecked(block.selected != 0);
                    page->addWidget(check);
                    readers->push_back([check](ProviderSettingsPage::Block& b) { b.selected = check->isChecked() ? 1 : 0; });
                    break;
                }
                case ProviderSettingsPage::NumberEdit:
                case ProviderSettingsPage::TextEdit: {
                    const bool number = block.control == ProviderSettingsPage::NumberEdit;
                    page->addWidget(PlainLabel(name));
                    auto* edit = new QLineEdit(QString::fromStdString(block.text));
                    edit->setObjectName(objectName);
                    // Numbers get the shorter limit and a digits-only validator; an empty text is
                    // allowed.
                    edit->setMaxLength(static_cast<int>(number ? ProviderSettingsPage::MaxNumberChars
                                                               : ProviderSettingsPage::MaxTextChars));
                    if (number)
                        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
                    page->addWidget(edit);
                    readers->push_back([edit](ProviderSettingsPage::Block& b) { b.text = edit->text().toStdString(); });
                    break;
                }
            }
        }
        page->addStretch();
        m_onOk.push_back([provider, factory, blocks, readers] {
            // Reads the controls into a copy of the original blocks and compares them with the
            // originals; only a change applies the settings to the provider and saves the
            // factory's settings.
            std::vector<ProviderSettingsPage::Block> edited = *blocks;
            bool changed = false;
            for (size_t i = 0; i < edited.size(); ++i) {
                (*readers)[i](edited[i]);
                changed |= edited[i].selected != (*blocks)[i].selected || edited[i].text != (*blocks)[i].text;
            }
            if (!changed) return;
            ProviderSettingsPage::Apply(*provider, edited);
            factory->SaveSettings();
        });
    }
}

void COptionsSheet::BuildMediaPlayerPage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Media Player"), &page);

    auto* startup = new QGroupBox(QStringLiteral("Startup"));
    auto* s = new QVBoxLayout(startup);
    AddCheck(s, OPT_PL_AutoPlay);
    AddCheck(s, OPT_PL_RememberLastTrack);
    // The start seeks whenever this is set, with or without the last track: never locked.
    AddCheck(s, OPT_PL_RememberTime, QStringLiteral("Also the time"));
    page->addWidget(startup);

    auto* general = new QGroupBox(QStringLiteral("General"));
    auto* g = new QHBoxLayout(general);
    g->addWidget(PlainLabel(Label(OPT_PL_PlayControl)));
    auto* modes = new QButtonGroup(general);
    // Modes 0 to 3 with names from PrgAPI; each button's id is its mode.
    for (int mode = 0; mode <= 3; ++mode) {
        auto* radio = new QRadioButton(QString::fromStdString(PrgAPI::Instance()->GetStringForPlayListMode(mode)));
        radio->setObjectName(QStringLiteral("playControl%1").arg(mode));
        radio->setChecked(m_model->Get(OPT_PL_PlayControl) == mode);
        modes->addButton(radio, mode);
        g->addWidget(radio);
    }
    g->addStretch();
    connect(modes, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) m_model->Set(OPT_PL_PlayControl, id);
    });
    page->addWidget(general);

    auto* fade = new QGroupBox(QStringLiteral("CrossFade"));
    auto* f = new QVBoxLayout(fade);
    auto* enabled = AddCheck(f, OPT_PL_Crossfade, Text(297, "Enabled"));
    auto* row = new QHBoxLayout;
    row->addWidget(PlainLabel(QStringLiteral("AtEnd")));
    auto* atEnd = new QSlider(Qt::Horizontal);
    atEnd->setObjectName(OptionName(OPT_PL_End));
    atEnd->setRange(0, OptionsSheetModel::kMaxFadeEnd);
    // 100 ms per arrow key and 1000 per page step; the label keeps the width of "10000 ms" so the
    // row does not jump as the value changes.
    atEnd->setSingleStep(100);
    atEnd->setPageStep(1000);
    atEnd->setValue(m_model->Get(OPT_PL_End));
    auto* ms = PlainLabel(QStringLiteral("%1 ms").arg(atEnd->value()));
    ms->setMinimumWidth(ms->fontMetrics().horizontalAdvance(QStringLiteral("10000 ms")));
    connect(atEnd, &QSlider::valueChanged, this, [this, ms](int v) {
        m_model->Set(OPT_PL_End, v);
        ms->setText(QStringLiteral("%1 ms").arg(v));
    });
    // The fade length is editable only while crossfading is on.
    atEnd->setEnabled(enabled->isChecked());
    connect(enabled, &QCheckBox::toggled, atEnd, &QWidget::setEnabled);
    row->addWidget(atEnd, 1);
    row->addWidget(ms);
    f->addLayout(row);
    page->addWidget(fade);
    // The replay gain box keeps its own values and applies them on OK.
    auto* replayGain = new CReplayGainBox(*PrgAPI::Instance());
    page->addWidget(replayGain);
    m_onOk.push_back([replayGain] { replayGain->Apply(); });
    page->addStretch();
}

void COptionsSheet::BuildHotKeysPage() {
    QBoxLayout* page;
    AddPage(QStringLiteral("Global Hotkeys"), &page);
    HotKeyManager* hotKeys = PrgAPI::Instance()->GetHotKeyManager();
    auto* grid = new QGridLayout;
    // One key (with its modifiers) per command; the stored keys are applied on OK.
    const std::pair<int, const char*> rows[] = {{HotKeyManager::HK_Play, "Play / Pause"},
                                                {HotKeyManager::HK_Stop, "Stop"},
                                                {HotKeyManager::HK_Prev, "Previous"},
                                                {HotKeyManager::HK_Next, "Next"}};
    for (int row = 0; row < 4; ++row) {
        const int id = rows[row].first;
        grid->addWidget(PlainLabel(QString::fromLatin1(rows[row].second)), row, 0);
        auto* edit = new QKeySequenceEdit;
        edit->setObjectName(QStringLiteral("hotKey%1").arg(id));
        edit->setClearButtonEnabled(true);
        const QKeyCombination current = HotKeyCodes::ToQt(hotKeys->GetHotKey(id));
        // Key_unknown means no key is stored, so the editor starts empty.
        if (current.key() != Qt::Key_unknown) edit->setKeySequence(QKeySequence(current));
        // A hot key is one key: keep only the first of a typed sequence.
        connect(edit, &QKeySequenceEdit::editingFinished, edit, [edit] {
            const QKeySequence typed = edit->keySequence();
            // Example: typing Ctrl+P and then Q keeps only Ctrl+P.
            if (typed.count() > 1) edit->setKeySequence(QKeySequence(typed[0]));
        });
        grid->addWidget(edit, row, 1);
        m_onOk.push_back([edit, id] {
            HotKeyManager* manager = PrgAPI::Instance()->GetHotKeyManager();
            const QKeySequence typed = edit->keySequence();
            // An empty editor clears the key with 0; a key is set only when it differs from the
            // stored one.
            const int key = typed.isEmpty() ? 0 : HotKeyCodes::FromQt(typed[0]);
            if (key != manager->GetHotKey(id)) manager->SetHotKey(id, key);
        });
    }
    page->addLayout(grid);
    auto* media = AddCheck(page, OPT_GEN_UseMultimediaHotKeys, Text(394, "Use multimedia hotkeys"));
    m_onOk.push_back([media] {
        HotKeyManager* manager = PrgAPI::Instance()->GetHotKeyManager();
        // Switched only when the box differs from the manager's current use.
        if (media->isChecked() != manager->UsesMultimediaKeys()) manager->SetMultimediaKeys(media->isChecked());
    });
    page->addStretch();
}

void COptionsSheet::BuildTaggingPage() {
    QBoxLayout* page;
    AddPage(Text(336, "Tagging"), &page);

    auto* writer = new QGroupBox(QStringLiteral("Tag Writer"));
    auto* w = new QVBoxLayout(writer);
    auto* enabled = AddCheck(w, OPT_TAG_Enabled);
    auto* special = new QGroupBox(QStringLiteral("Special Tags Support"));
    auto* sp = new QVBoxLayout(special);
    AddCheck(sp, OPT_TAG_WriteRating);
    AddCheck(sp, OPT_TAG_WriteLyrics);
    // Special tags can be changed only while the tag writer is on.
    special->setEnabled(enabled->isChecked());
    connect(enabled, &QCheckBox::toggled, special, &QWidget::setEnabled);
    w->addWidget(special);
    page->addWidget(writer);

    auto* reader = new QGroupBox(QStringLiteral("Tag Reader"));
    auto* grid = new QGridLayout(reader);
    const int depths[] = {OPT_TAG_AutoReadDepth, OPT_TAG_ManualReadDepth};
    for (int row = 0; row < 2; ++row) {
        const int option = depths[row];
        grid->addWidget(PlainLabel(QStringLiteral("%1 (%2)").arg(QStringLiteral("Read Depth"), Label(option))), row, 0);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(OptionName(option));
        slider->setRange(0, OptionsSheetModel::kDepthSteps);
        // The slider works in steps from 0 to kDepthSteps; the model converts between depth and
        // step, and the read-only box shows the depth itself.
        slider->setValue(OptionsSheetModel::DepthToSlider(m_model->Get(option)));
        auto* value = new QLineEdit(QString::number(m_model->Get(option)));
        value->setReadOnly(true);
        value->setMaximumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
        connect(slider, &QSlider::valueChanged, this, [this, option, value](int pos) {
            m_model->Set(option, OptionsSheetModel::SliderToDepth(pos));
            value->setText(QString::number(OptionsSheetModel::SliderToDepth(pos)));
        });
        grid->addWidget(slider, row, 1);
        grid->addWidget(value, row, 2);
    }
    grid->setColumnStretch(1, 1);
    page->addWidget(reader);
    page->addStretch();
}
