/*
 * Builds the information pane: a scrollable strip of thumbnails, a title label and a plain-text
 * body, all filled from an InfoPaneModel whose sources default to the program's services. Refresh
 * runs ActualRefresh either at once or through a single-shot timer. ActualRefresh reapplies skin
 * colours, refreshes the model, rebuilds the strip and restarts the activation timer that later
 * calls RequestMissing. While the model reports synced lyrics, a repeating timer drives
 * ShowSungLine. Thumbnails carry their index as a property that eventFilter reads to set the
 * current picture, which the menu, save and open commands then act on.
 */
#include "ui/CInfoCtrl.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/AtomicFile.h"
#include "app/ActionManager.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {
// Thumbnails are scaled to fit a 96 by 96 box with their aspect ratio kept, and the strip's fixed
// height is this plus 24.
constexpr int kThumb = 96;
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Each lambda looks the program up again with InstanceIfExists on every call; with no instance
// they give false, empty lists, -1, nothing, or a delay of 3.
InfoPaneModel::Sources CInfoCtrl::AppSources() {
    InfoPaneModel::Sources s;
    s.text = [](const FullTrackRecord& t, int kind, std::string& text) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        SQLManager* sql = api ? api->GetSQLManager() : nullptr;
        if (!sql) return false;
        InfoRecord rec;
        // Kind 1 reads the artist's record and kind 2 the album's; every other kind is looked up
        // for the track under that same kind. The found record's name field becomes the pane's
        // text.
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
        // Kinds 1 to 5 map onto five consecutive options from OPT_IC_ShowArtistBio, so kind 3
        // reads OPT_IC_ShowArtistBio + 2; kinds outside 1..5 are never shown.
        return api && kind >= 1 && kind <= 5 && api->GetOption(OPT_IC_ShowArtistBio + kind - 1) != 0;
    };
    s.kindName = [](int kind) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        return api ? api->GetStringForInfoItemType(kind) : std::string();
    };
    s.request = [](int kind, const FullTrackRecord& t) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        if (!api) return;
        InfoDownloadManager* downloads = api->GetInfoDownloadManager();
        switch (kind) {
            case IRK_ArtistInfo: downloads->RequestArtistInfo(t.artist, nullptr, false, false); break;
            case IRK_ArtistPicture: downloads->RequestArtistPic(t.artist, nullptr, false, false); break;
            case IRK_AlbumInfo: downloads->RequestAlbumInfo(t.album, t.artist.name.c_str(), nullptr, false, false); break;
            case IRK_AlbumPicture: downloads->RequestAlbumPic(t.album, t.artist.name.c_str(), nullptr, false, false); break;
            default: break;
        }
    };
    s.activationDelay = [] {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        return api ? api->GetOption(OPT_IM_ActivationDelay) : 3;
    };
    // Milliseconds into the track, or -1 unless the engine is playing, paused or stalled on
    // exactly this track's location; a media position of 12.345 seconds gives 12345, with the
    // fraction cut off.
    s.playPosition = [](const FullTrackRecord& t) -> long long {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        if (!api || !api->HasMediaPlayer() || t.track.location.empty()) return -1;
        MediaPlayerEngine* engine = api->GetMediaPlayer()->GetEngine();
        if (!engine) return -1;
        const MediaPlayState state = engine->GetPlayState();
        if (state != PS_Playing && state != PS_Paused && state != PS_Stalled) return -1;
        if (engine->GetLocation() != t.track.location) return -1;
        return static_cast<long long>(engine->GetMediaPos() * 1000.0);
    };
    return s;
}

CInfoCtrl::CInfoCtrl(QWidget* parent) : CInfoCtrl(AppSources(), parent) {}

CInfoCtrl::CInfoCtrl(InfoPaneModel::Sources sources, QWidget* parent)
    : QWidget(parent),
      m_model(std::move(sources)),
      m_colors({{"Bk", kNoColor}, {"Text", kNoColor}, {"TextTitle", kNoColor}, {"BkText", kNoColor},
                {"BkTitle", kNoColor}}) {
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
    // This stretch stays the layout's last item: ActualRefresh removes items from index 0 until
    // only it is left and inserts thumbnails before it, which keeps the pictures left-aligned.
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
    // Being single-shot, repeated delayed Refresh calls collapse into one ActualRefresh after the
    // last of them.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CInfoCtrl::ActualRefresh);
    m_activationTimer.setSingleShot(true);
    connect(&m_activationTimer, &QTimer::timeout, this, &CInfoCtrl::RequestMissing);
    m_lyricsTimer.setInterval(SungLineIntervalMs);
    connect(&m_lyricsTimer, &QTimer::timeout, this, &CInfoCtrl::ShowSungLine);
    // The palettes are taken before any skin colour is applied, so ApplyColors always starts from
    // the style's looks and a colour that is later unset falls back to the style rather than to an
    // earlier skin.
    m_stripStyle = m_strip->palette();
    m_titleStyle = m_title->palette();
    m_bodyStyle = m_body->palette();
    m_opener = [](const std::string& path) {
        AppUserInterface* ui = PrgAPI::GetUserInterface();
        return ui && ui->OpenWithDefaultApp(path);
    };
    // A new skin shows with the pane's next refresh.
    m_colors.SetOnChanged([this](int) { Refresh(100); });
}

void CInfoCtrl::SetItem(FullTrackRecordSP track, int mode) { m_model.SetItem(std::move(track), mode); }

// A zero or negative delay also stops a waiting timer, so a delayed refresh does not run again
// afterwards; Refresh(100) followed by Refresh(300) gives one refresh 300 ms after the second
// call.
void CInfoCtrl::Refresh(int delayMs) {
    if (delayMs <= 0) {
        m_refreshTimer.stop();
        ActualRefresh();
    } else {
        m_refreshTimer.start(delayMs);
    }
}

void CInfoCtrl::ApplyColors() {
    // Works on copies of the unskinned palettes; the lambda changes a role only when the skin sets
    // that colour.
    QPalette strip = m_stripStyle, title = m_titleStyle, body = m_bodyStyle;
    const auto set = [this](QPalette& p, QPalette::ColorRole role, int index) {
        const CtrlColor c = m_colors.GetCtrlColor(index);
        if (c != kNoColor) p.setColor(role, ToQColor(c));
    };
    // The names say what each colour paints: "Text" the body's letters, "BkText" behind them.
    set(strip, QPalette::Window, COL_Bk);
    set(title, QPalette::Window, COL_BkTitle);
    set(title, QPalette::WindowText, COL_TextTitle);
    set(body, QPalette::Base, COL_BkText);
    set(body, QPalette::Text, COL_Text);
    // Background filling is switched on only with a skinned background; otherwise the widgets
    // leave their surroundings showing.
    const bool skinned = m_colors.GetCtrlColor(COL_Bk) != kNoColor;
    setAutoFillBackground(skinned);
    setPalette(strip);
    m_stripArea->setAutoFillBackground(skinned);
    m_stripArea->setPalette(strip);
    m_strip->setAutoFillBackground(skinned);
    m_strip->setPalette(strip);
    m_title->setAutoFillBackground(m_colors.GetCtrlColor(COL_BkTitle) != kNoColor);
    m_title->setPalette(title);
    m_body->setPalette(body);
    m_body->viewport()->setPalette(body);
}

// Colours come first, then the model refresh that every getter below reads. The mark and
// m_sungLine are cleared before the new text goes in, so ShowSungLine treats any line as a change
// and marks the new text afresh.
void CInfoCtrl::ActualRefresh() {
    ApplyColors();
    m_model.Refresh();
    m_title->setText(Q(m_model.GetTitle()));
    m_body->setExtraSelections({});
    m_sungLine = -1;
    m_body->setPlainText(Q(m_model.GetBody()));  // stored texts come from the web: never markup
    if (m_model.HasSyncedLyrics()) {
        ShowSungLine();
        m_lyricsTimer.start();
    } else {
        m_lyricsTimer.stop();
    }
    while (m_stripLayout->count() > 1) {
        QLayoutItem* item = m_stripLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    const int count = static_cast<int>(m_model.GetPictures().size());
    // An index past the new list falls back to the first picture, so commands never index beyond
    // its end; index 4 with two new pictures becomes 0.
    if (m_currentPicture >= count) m_currentPicture = 0;
    for (const InfoPaneModel::Picture& p : m_model.GetPictures()) {
        auto* label = new QLabel(m_strip);
        // Each label carries its index for eventFilter. A picture that fails to load still gets a
        // label with only its tooltip, so label indexes stay aligned with the model's list.
        label->setObjectName(QStringLiteral("picture%1").arg(at));
        label->setProperty("pictureIndex", at);
        label->installEventFilter(this);
        QPixmap pixmap(Q(p.path));
        if (!pixmap.isNull()) label->setPixmap(pixmap.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setToolTip(Q(p.caption));
        m_stripLayout->insertWidget(at++, label);
    }
    m_stripArea->setVisible(at > 0);
    // Restarted on every refresh, so missing items are requested only after the item has stayed
    // shown for the whole delay; a delay of 3 gives 3000 ms.
    m_activationTimer.start(m_model.ActivationDelay() * 1000);
    update();
}

void CInfoCtrl::RequestMissing() { m_model.RequestMissing(); }

// Runs on every lyrics tick but returns while the model's line is unchanged, so the mark and the
// scroll position are not reset every 200 ms.
void CInfoCtrl::ShowSungLine() {
    const int line = m_model.CurrentBodyLine();
    if (line == m_sungLine) return;
    m_sungLine = line;
    // A negative line or one past the body's last block clears the mark and resets m_sungLine, so
    // the next valid line is marked again.
    const QTextBlock block = line >= 0 ? m_body->document()->findBlockByNumber(line) : QTextBlock();
    if (!block.isValid()) {
        m_sungLine = -1;
        m_body->setExtraSelections({});
        return;
    }
    // A mark of its own: the user's selection and the text cursor stay where they are.
    QTextEdit::ExtraSelection sung;
    // The cursor spans the block from its start to its end, and FullWidthSelection paints the
    // highlight across the whole box width, not only behind the letters.
    sung.cursor = QTextCursor(block);
    sung.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QPalette& colors = m_body->palette();
    sung.format.setBackground(colors.color(QPalette::Highlight));
    sung.format.setForeground(colors.color(QPalette::HighlightedText));
    sung.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_body->setExtraSelections({sung});
    // The sung line stays in the middle of the box, unless the text is short enough to show whole.
    const QRectF at = m_body->document()->documentLayout()->blockBoundingRect(block);
    QScrollBar* bar = m_body->verticalScrollBar();
    // Puts the block's vertical centre at the middle of the viewport: a block centred at y 400 in
    // a 200-pixel viewport sets the bar to 300. The bar clamps values outside its range.
    bar->setValue(static_cast<int>(at.center().y()) - m_body->viewport()->height() / 2);
}

bool CInfoCtrl::SaveText(const QString& path) const {
    return AtomicFile::Write(path.toStdString(), m_model.GetBody(), 0644);
}

void CInfoCtrl::CopyText() const {
    if (!m_model.GetBody().empty()) QGuiApplication::clipboard()->setText(Q(m_model.GetBody()));
}

// Only the artist and album modes get a menu; in other modes a right click does nothing here.
void CInfoCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const int mode = m_model.GetMode();
    if (mode != InfoPaneModel::Artist && mode != InfoPaneModel::Album) return;
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const auto text = [api](int id, const char* fallback) { return Q(PrgAPI::StringOr(api, id, fallback)); };
    QMenu menu(this);
    // Save is disabled for an empty body and Properties when there is no item; Copy stays enabled
    // because CopyText ignores an empty body itself.
    QAction* save = menu.addAction(text(226, "Save Text"));
    save->setEnabled(!m_model.GetBody().empty());
    QAction* copy = menu.addAction(text(375, "Copy Text"));
    menu.addSeparator();
    QAction* properties = menu.addAction(text(195, "Properties"));
    properties->setEnabled(m_model.GetItem() != nullptr);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == save) {
        // Cancelling the dialog gives an empty path, so nothing is written and no message appears.
        const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Export.txt"),
                                                          QStringLiteral("Text Files (*.txt);;All Files (*)"));
        if (!path.isEmpty() && !SaveText(path)) api->NotifyUserById(227, 0, 1);
    } else if (chosen == copy) {
        CopyText();
    } else if (chosen == properties) {
        ShowProperties();
    }
}

// Returns what the property sheet returns, or false when there is no item, no program, or a mode
// other than artist or album.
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

// ---- The picture strip ----

bool CInfoCtrl::eventFilter(QObject* watched, QEvent* event) {
    // Only thumbnail labels carry the property, so events of any other watched object go straight
    // to the base filter.
    const QVariant index = watched->property("pictureIndex");
    if (index.isValid()) {
        if (event->type() == QEvent::ContextMenu) {
            // A right click makes the clicked picture current before the menu opens, so the chosen
            // command acts on it; the event is consumed.
            m_currentPicture = index.toInt();
            ShowPictureMenu(m_currentPicture, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        // A single press only selects and lets the event continue; a double click selects and
        // opens the picture, consuming the event.
        if (event->type() == QEvent::MouseButtonPress) m_currentPicture = index.toInt();
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_currentPicture = index.toInt();
            OnPictureCommand(CMD_OpenPicture);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CInfoCtrl::ShowPictureMenu(int index, const QPoint& globalPos) {
    if (index < 0 || index >= PictureCount()) return;
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const auto text = [api](int id, const char* fallback) { return Q(PrgAPI::StringOr(api, id, fallback)); };
    QMenu menu(this);
    // Each action stores its command number as data, which is handed to OnPictureCommand; closing
    // the menu without a choice returns null and runs nothing.
    menu.addAction(text(0, "Open"))->setData(int(CMD_OpenPicture));
    menu.addAction(text(0, "Edit"))->setData(int(CMD_EditPicture));
    menu.addSeparator();
    menu.addAction(text(225, "Save Picture"))->setData(int(CMD_SavePicture));
    if (QAction* chosen = menu.exec(globalPos)) OnPictureCommand(chosen->data().toInt());
}

bool CInfoCtrl::SavePicture(const QString& target) const {
    const auto& pictures = m_model.GetPictures();
    if (m_currentPicture < 0 || m_currentPicture >= static_cast<int>(pictures.size()) || target.isEmpty()) return false;
    QFile source(Q(pictures[size_t(m_currentPicture)].path));
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    // A read error after a successful open also fails, so a partly read file is never saved.
    if (source.error() != QFileDevice::NoError) return false;
    // Written whole or not at all: a failed copy never leaves half a picture.
    return AtomicFile::Write(target.toStdString(), bytes.toStdString(), 0644);
}

void CInfoCtrl::OnPictureCommand(int command) {
    const auto& pictures = m_model.GetPictures();
    if (m_currentPicture < 0 || m_currentPicture >= static_cast<int>(pictures.size())) return;
    const std::string& path = pictures[size_t(m_currentPicture)].path;
    switch (command) {
        case CMD_SavePicture: {
            // The dialog suggests the picture's own file name; cancelling returns without any
            // message.
            const QString target = QFileDialog::getSaveFileName(this, QString(), QFileInfo(Q(path)).fileName());
            if (target.isEmpty()) return;
            if (!SavePicture(target)) {
                if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->NotifyUserById(227, 225, 1);
            }
            break;
        }
        // The desktop has no separate "edit" action: the default program opens the picture
        // for both, through an argument list.
        case CMD_OpenPicture:
        case CMD_EditPicture:
            if (m_opener) m_opener(path);
            break;
        default: break;
    }
}

// Both texts are read back from the widgets, so they show the last ActualRefresh and not any later
// model state.
QString CInfoCtrl::TitleText() const { return m_title->text(); }
QString CInfoCtrl::BodyText() const { return m_body->toPlainText(); }
