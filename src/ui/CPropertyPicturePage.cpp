/*
 * Edits a private copy of the page's picture list, and Apply copies the whole edited data back.
 * Adding appends entries, while deleting and picking the main picture only set flags on entries.
 * Every change calls Reload, which rebuilds the thumbnails from the entries not flagged deleted.
 * Once anything is deleted, list rows and entry indices no longer match, so PictureOfRow maps a
 * row to its entry.
 */
#include "ui/CPropertyPicturePage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

CPropertyPicturePage::CPropertyPicturePage(const PropertyPicturePage& page, QWidget* parent)
    : QWidget(parent), m_page(page), m_list(new QListWidget(this)) {
    m_list->setObjectName(QStringLiteral("pictures"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(96, 96));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    auto* buttons = new QHBoxLayout;
    // Each button gets an object name, is wired to its lambda, and is appended to the row before
    // the stretch.
    const auto button = [&](const QString& text, const char* name, auto onClick) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, onClick);
        buttons->addWidget(b);
    };
    button(tr("Add..."), "add", [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QString(), QString(), QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
        for (const QString& f : files) AddPicture(f.toStdString(), false);
    });
    button(tr("Paste"), "paste", [this] { PasteFromClipboard(); });
    // currentRow is −1 when nothing is selected; DeleteRow and SetMainRow then do nothing.
    button(tr("Delete"), "delete", [this] { DeleteRow(m_list->currentRow()); });
    button(tr("Set as main"), "main", [this] { SetMainRow(m_list->currentRow()); });
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    Reload();
}

// Counts rows down over the entries that are not deleted: with entries A, B (deleted), C, row 1
// skips B and returns index 2.
int CPropertyPicturePage::PictureOfRow(int row) const {
    if (row < 0) return -1;
    for (size_t i = 0; i < m_page.pictures.size(); ++i) {
        if (m_page.pictures[i].deleted) continue;
        if (row-- == 0) return static_cast<int>(i);
    }
    return -1;
}

void CPropertyPicturePage::Reload() {
    // The current row is saved before clear and restored only while it is still in range, so
    // deleting the last row leaves nothing selected.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const auto& pic : m_page.pictures) {
        if (pic.deleted) continue;
        const QString path = QString::fromStdString(pic.path);
        QPixmap thumb(path);
        // A file that fails to load still gets an item, with an empty icon.
        if (!thumb.isNull()) thumb = thumb.scaled(m_list->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        auto* item = new QListWidgetItem(QIcon(thumb), pic.main ? tr("Main") : QString(), m_list);
        item->setToolTip(path);
        item->setData(Qt::UserRole, path);
    }
    if (current >= 0 && current < m_list->count()) m_list->setCurrentRow(current);
}

void CPropertyPicturePage::AddPicture(const std::string& path, bool temporary) {
    PropertyPicturePage::Picture pic;
    pic.path = path;
    // The temporary origin marks a pasted file so that the sheet's command can remove it later.
    pic.origin = temporary ? PropertyPicturePage::AddedTemp : PropertyPicturePage::Added;
    m_page.pictures.push_back(pic);
    Reload();
    // A new entry is never deleted, so it is always the last row.
    m_list->setCurrentRow(m_list->count() - 1);
}

bool CPropertyPicturePage::PasteFromClipboard() {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return false;
    // Not removed here: the sheet's command deletes it once applied or cancelled.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/harmoria-paste-XXXXXX.jpg"));
    // Auto-remove is off so the file outlives this QTemporaryFile object; the XXXXXX part becomes
    // a unique suffix.
    file.setAutoRemove(false);
    if (!file.open() || !image.save(&file, "JPG")) {
        // On a failed open or save, the partial file is removed and no picture is added.
        file.remove();
        return false;
    }
    file.close();
    AddPicture(file.fileName().toStdString(), true);
    return true;
}

void CPropertyPicturePage::DeleteRow(int row) {
    const int i = PictureOfRow(row);
    if (i < 0) return;
    m_page.pictures[static_cast<size_t>(i)].deleted = true;
    // A deleted picture also loses the main flag, so no hidden entry stays main.
    m_page.pictures[static_cast<size_t>(i)].main = false;
    Reload();
}

void CPropertyPicturePage::SetMainRow(int row) {
    const int i = PictureOfRow(row);
    if (i < 0) return;
    // Clearing every flag first leaves at most one main picture.
    for (auto& pic : m_page.pictures) pic.main = false;
    m_page.pictures[static_cast<size_t>(i)].main = true;
    Reload();
}
