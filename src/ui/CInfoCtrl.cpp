#include "ui/CInfoCtrl.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/AtomicFile.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "ui/UiResources.h"

namespace {
constexpr int kThumb = 96;
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

InfoPaneModel::Sources CInfoCtrl::AppSources() {
    InfoPaneModel::Sources s;
    s.text = [](const FullTrackRecord& t, int kind, std::string& text) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        SQLManager* sql = api ? api->GetSQLManager() : nullptr;
        if (!sql) return false;
        InfoRecord rec;
        const bool found = kind == 1   ? sql->GetArtistInfo(t.artist.ID, 1, rec)
                           : kind == 2 ? sql->GetAlbumInfo(t.album.ID, 2, rec)
                                       : sql->GetTrackInfo(t.track.ID, kind, rec);
        if (found) text = rec.name;
        return found;
    };
    s.artistPictures = [](const FullTrackRecord& t) {
        std::vector<std::string> paths;
        if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->GetLocalPictureManager()->GetArtistPictures(t.artist, paths);
        return paths;
    };
    s.albumPictures = [](const FullTrackRecord& t) {
        std::vector<std::string> paths;
        if (PrgAPI* api = PrgAPI::InstanceIfExists())
            api->GetLocalPictureManager()->GetAlbumPictures(FullAlbumRecord{t.album, t.artist}, paths);
        return paths;
    };
    s.kindShown = [](int kind) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        return api && kind >= 1 && kind <= 5 && api->GetOption(OPT_IC_ShowArtistBio + kind - 1) != 0;
    };
    s.kindName = [](int kind) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        return api ? api->GetStringForInfoItemType(kind) : std::string();
    };
    return s;
}

CInfoCtrl::CInfoCtrl(QWidget* parent) : CInfoCtrl(AppSources(), parent) {}

CInfoCtrl::CInfoCtrl(InfoPaneModel::Sources sources, QWidget* parent) : QWidget(parent), m_model(std::move(sources)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea(this);
    m_stripArea = scroll;
    scroll->setFixedHeight(kThumb + 24);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_strip = new QWidget(scroll);
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->addStretch(1);
    scroll->setWidget(m_strip);
    m_title = new QLabel(this);
    m_title->setFont(UiResources::GetFont(4));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_body = new QTextBrowser(this);
    m_body->setOpenLinks(false);
    layout->addWidget(scroll);
    scroll->hide();  // no pictures yet
    layout->addWidget(m_title);
    layout->addWidget(m_body, 1);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CInfoCtrl::ActualRefresh);
    m_activationTimer.setSingleShot(true);
    connect(&m_activationTimer, &QTimer::timeout, this, &CInfoCtrl::RequestMissing);
}

void CInfoCtrl::SetItem(FullTrackRecordSP track, int mode) { m_model.SetItem(std::move(track), mode); }

void CInfoCtrl::Refresh(int delayMs) {
    if (delayMs <= 0) {
        m_refreshTimer.stop();
        ActualRefresh();
    } else {
        m_refreshTimer.start(delayMs);
    }
}

void CInfoCtrl::ActualRefresh() {
    m_model.Refresh();
    m_title->setText(Q(m_model.GetTitle()));
    m_body->setPlainText(Q(m_model.GetBody()));  // stored texts come from the web: never markup
    while (m_stripLayout->count() > 1) {
        QLayoutItem* item = m_stripLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const InfoPaneModel::Picture& p : m_model.GetPictures()) {
        auto* label = new QLabel(m_strip);
        QPixmap pixmap(Q(p.path));
        if (!pixmap.isNull()) label->setPixmap(pixmap.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setToolTip(Q(p.caption));
        m_stripLayout->insertWidget(at++, label);
    }
    m_stripArea->setVisible(at > 0);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const int delay = InfoPaneModel::ActivationDelay(api ? api->GetOption(OPT_IM_ActivationDelay) : 3);
    m_activationTimer.start(delay * 1000);
    update();
}

void CInfoCtrl::RequestMissing() {
    const InfoPaneModel::Missing& m = m_model.GetMissing();
    const FullTrackRecordSP& t = m_model.GetItem();
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!t || !m.Any() || !api) return;
    InfoDownloadManager* downloads = api->GetInfoDownloadManager();
    if (m.artistPictures) downloads->RequestArtistPic(t->artist, nullptr, false, false);
    if (m.artistText) downloads->RequestArtistInfo(t->artist, nullptr, false, false);
    if (m.albumPictures) downloads->RequestAlbumPic(t->album, t->artist.name.c_str(), nullptr, false, false);
    if (m.albumReview) downloads->RequestAlbumInfo(t->album, t->artist.name.c_str(), nullptr, false, false);
}

bool CInfoCtrl::SaveText(const QString& path) const {
    return AtomicFile::Write(path.toStdString(), m_model.GetBody(), 0644);
}

void CInfoCtrl::CopyText() const {
    if (!m_model.GetBody().empty()) QGuiApplication::clipboard()->setText(Q(m_model.GetBody()));
}

void CInfoCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const int mode = m_model.GetMode();
    if (mode != InfoPaneModel::Artist && mode != InfoPaneModel::Album) return;
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const auto text = [api](int id, const char* fallback) {
        const std::string s = api ? api->GetString(id) : std::string();
        return Q(s.empty() ? fallback : s);
    };
    QMenu menu(this);
    QAction* save = menu.addAction(text(226, "Save Text"));
    save->setEnabled(!m_model.GetBody().empty());
    QAction* copy = menu.addAction(text(375, "Copy Text"));
    menu.addSeparator();
    QAction* properties = menu.addAction(text(195, "Properties"));
    properties->setEnabled(m_model.GetItem() != nullptr);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == save) {
        const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Export.txt"),
                                                          QStringLiteral("Text Files (*.txt);;All Files (*)"));
        if (!path.isEmpty() && !SaveText(path)) api->NotifyUserById(227, 0, 1);
    } else if (chosen == copy) {
        CopyText();
    } else if (chosen == properties) {
        ShowProperties();
    }
}

bool CInfoCtrl::ShowProperties() {
    const FullTrackRecordSP& t = m_model.GetItem();
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!t || !api) return false;
    // The sheets edit copies: what they change reaches the pane through the bus.
    if (m_model.GetMode() == InfoPaneModel::Artist) {
        ArtistRecord artist = t->artist;
        return api->GetActionManager()->ShowArtistProperties(artist);
    }
    if (m_model.GetMode() == InfoPaneModel::Album) {
        AlbumRecord album = t->album;
        return api->GetActionManager()->ShowAlbumPropertiesDlg(album);
    }
    return false;
}

QString CInfoCtrl::TitleText() const { return m_title->text(); }
QString CInfoCtrl::BodyText() const { return m_body->toPlainText(); }
