/*
 * Supplies the process-wide fonts and icons, each built on first request and kept in a
 * function-local static cache. GetIcon tries an icon file in the home folder, then in the
 * installed data folder, then IconPainter's drawing, and finally a numbered placeholder.
 * GetImageList and Tinted build on GetIcon's results. ReleaseFonts and ReleaseIcons empty the
 * caches, so the next request builds afresh.
 */
#include "ui/UiResources.h"

#include "ui/IconPainter.h"

#include "core/HomeFolder.h"
#include "app/PrgAPI.h"

#include <QFile>
#include <QPainter>

// A function-local static is created on first call, so each cache exists before first use
// regardless of static initialisation order.
std::array<std::optional<QFont>, UiResources::kFontCount>& UiResources::Fonts() {
    static std::array<std::optional<QFont>, kFontCount> fonts;
    return fonts;
}

std::array<std::optional<QIcon>, UiResources::kIconCount>& UiResources::Icons() {
    static std::array<std::optional<QIcon>, kIconCount> icons;
    return icons;
}

QList<QPixmap>& UiResources::ImageList() {
    static QList<QPixmap> list;
    return list;
}

// An out-of-range kind falls back to kind 0 and shares its slot. Every kind starts from a
// 14-pixel, normal-weight, antialiased sans face, and the switch sets only what differs.
QFont UiResources::GetFont(int kind) {
    if (kind < 0 || kind >= kFontCount) kind = 0;
    std::optional<QFont>& slot = Fonts()[static_cast<size_t>(kind)];
    if (slot) return *slot;
    const int base = 14;
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(base);
    f.setWeight(QFont::Normal);
    f.setStyleStrategy(QFont::PreferAntialias);
    switch (kind) {
        case 1: f.setWeight(QFont::Bold); break;
        case 2: f.setItalic(true); break;
        case 3: f.setPixelSize(base + 2); break;
        case 4:
            f.setPixelSize(base + 2);
            f.setWeight(QFont::Bold);
            break;
        case 5:  // tall and narrow: a third of the height wide
            f.setPixelSize(base + 12);
            f.setStretch(75);
            break;
        case 6:
            f.setPixelSize(base - 2);
            f.setStretch(90);
            break;
        case 7:
            f.setPixelSize(13);
            f.setStyleStrategy(QFont::PreferDefault);
            break;
        case 8:
            f.setPixelSize(18);
            f.setWeight(QFont::Bold);
            f.setStyleStrategy(QFont::PreferDefault);
            break;
        case 9:
            // Replaces the whole font, so the fixed-pitch face keeps none of the base settings,
            // including the antialias preference.
            f = QFont(QStringLiteral("Courier New"));
            f.setStyleHint(QFont::Monospace);
            f.setFixedPitch(true);
            f.setPixelSize(15);
            break;
        default: break;
    }
    // Caches a copy, so changes a caller makes to the returned font do not reach the cache.
    slot = f;
    return f;
}

// Used both for IconPainter's drawing and for the placeholder; every index not listed gets 16.
int UiResources::IconSize(int index) {
    if (index == 0) return 48;
    if (index >= 4 && index <= 8) return 24;
    if (index >= 61 && index <= 68) return 32;
    return 16;
}

int UiResources::IconForMediaKind(int mediaKind) {
    return mediaKind < 100 ? 28 : mediaKind < 200 ? 29 : 30;
}

namespace {

QPixmap Placeholder(int index, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Hue steps of 47 degrees give neighbouring indexes distinct colours; for example, index 10
    // gets hue 470 % 360 = 110.
    const QColor c = QColor::fromHsv((index * 47) % 360, 140, 200);
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
    if (size >= 16) {
        QFont f = p.font();
        f.setPixelSize(size / 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pm.rect(), Qt::AlignCenter, QString::number(index));
    }
    return pm;
}

QString IconFile(const QString& name) {
    // The home folder is checked first, so a file there overrides the installed one; an empty
    // QString means neither folder has the file.
    for (const std::string& folder : {PrgAPI::GetHomeFolder(), HomeFolder::InstalledDataFolder()}) {
        const QString path = QString::fromStdString(HomeFolder::Join(HomeFolder::Join(folder, "icons"), name.toStdString()));
        if (QFile::exists(path)) return path;
    }
    return QString();
}

}  // namespace

// An out-of-range index returns a null icon and caches nothing. The fallback result is cached even
// when it is the placeholder, so a file added later shows only after ReleaseIcons.
QIcon UiResources::GetIcon(int index) {
    if (index < 0 || index >= kIconCount) return QIcon();
    std::optional<QIcon>& slot = Icons()[static_cast<size_t>(index)];
    if (slot) return *slot;
    const QString file = IconFile(QString::number(index) + ".png");
    QIcon icon;
    if (!file.isEmpty()) icon = QIcon(file);
    // Only index 0 may take the program's icon file when its numbered file is missing.
    if (icon.isNull() && index == 0) {
        const QString app = IconFile(QStringLiteral("harmoria.png"));
        if (!app.isEmpty()) icon = QIcon(app);
    }
    if (icon.isNull()) {
        const QPixmap drawn = IconPainter::Draw(index, IconSize(index));
        icon = QIcon(drawn.isNull() ? Placeholder(index, IconSize(index)) : drawn);
    }
    slot = icon;
    return icon;
}

const QList<QPixmap>& UiResources::GetImageList() {
    QList<QPixmap>& list = ImageList();
    // Built once from every icon; ReleaseIcons clears the list so that it is rebuilt on the next
    // call.
    if (list.isEmpty()) {
        for (int i = 0; i < kIconCount; ++i) list.append(GetIcon(i).pixmap(16, 16));
    }
    return list;
}

QIcon UiResources::GetAppIcon() {
    // Not cached, so the file is looked up on each call.
    const QString file = IconFile(QStringLiteral("harmoria.png"));
    if (!file.isEmpty()) return QIcon(file);
    return GetIcon(0);
}

// SourceIn keeps each pixel's alpha and replaces its colour, so the shape survives. Both 1x and 2x
// sizes are added (16 and 32 pixels by default). If either pixmap is null, the icon is returned
// untouched.
QIcon UiResources::Tinted(const QIcon& icon, const QColor& color, int size) {
    QIcon out;
    for (int scale : {1, 2}) {
        const int px = size * scale;
        QPixmap shape = icon.pixmap(px, px);
        if (shape.isNull()) return icon;
        for (const auto& [mode, alpha] : {std::pair{QIcon::Normal, 255}, std::pair{QIcon::Disabled, 90}}) {
            QPixmap p = shape;
            QPainter painter(&p);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QColor c = color;
            c.setAlpha(alpha);
            painter.fillRect(p.rect(), c);
            painter.end();
            out.addPixmap(p, mode);
        }
    }
    return out;
}

void UiResources::ReleaseFonts() {
    for (auto& f : Fonts()) f.reset();
}

void UiResources::ReleaseIcons() {
    for (auto& i : Icons()) i.reset();
    ImageList().clear();
}
