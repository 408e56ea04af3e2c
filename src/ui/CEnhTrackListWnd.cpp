/*
 * Builds the track list's container: a quick-search line with Play and Enqueue buttons, a
 * rich-text title label under them, and the list it adopts below. Edits in the search line restart
 * a single-shot timer, so RunSearch runs once typing pauses. RunSearch switches the list between
 * its empty and search modes and rewrites the title. The title is kept raw in m_titleText;
 * ToRichText turns it to HTML and ColoredTitle puts the emphasised parts in the skin's title
 * colour. A change in m_colors calls ApplyColors, which rebuilds the label's palette from the one
 * it had before any skin.
 */
#include "ui/CEnhTrackListWnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "appearance/SkinColor.h"
#include "app/PrgAPI.h"
#include "ui/CMainListCtrl.h"
#include "ui/QtSkinColor.h"
#include "ui/TrackListModel.h"

CEnhTrackListWnd::CEnhTrackListWnd(CMainListCtrl* list, PrgAPI* api, QWidget* parent)
    : QWidget(parent),
      m_list(list),
      m_api(api),
      m_colors({{"Bk", kNoColor}, {"Text", kNoColor}, {"TextTitle", kNoColor}, {"TextTitleSh", kNoColor}}) {
    m_search = new QLineEdit(this);
    m_search->setClearButtonEnabled(true);
    m_play = new QPushButton(this);
    m_enqueue = new QPushButton(this);
    // Needs only the search line and the two buttons, so it must come after they exist; the title
    // label is made below.
    ReloadStrings();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TrackListTitle"));
    m_title->setTextFormat(Qt::RichText);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(m_search, 1);
    top->addWidget(m_play);
    top->addWidget(m_enqueue);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addLayout(top);
    layout->addWidget(m_title);
    // The container becomes the list's parent, so the list is deleted with it.
    m_list->setParent(this);
    layout->addWidget(m_list, 1);
    m_searchTimer.setSingleShot(true);
    // Each edit restarts the timer. Typing "abc" quickly gives one search, 500 ms after the "c",
    // not three. textEdited fires only for user edits, so setting the text in code starts no
    // search.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchTimer.start(500); });
    connect(&m_searchTimer, &QTimer::timeout, this, &CEnhTrackListWnd::RunSearch);
    connect(m_play, &QPushButton::clicked, this, &CEnhTrackListWnd::playAll);
    connect(m_enqueue, &QPushButton::clicked, this, &CEnhTrackListWnd::enqueueAll);
    // Taken before any skin runs, so ApplyColors always starts from the unskinned look.
    m_titleStyle = m_title->palette();
    // The changed index is ignored: any change reapplies background, text and title colours
    // together.
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
}

void CEnhTrackListWnd::ApplyColors() {
    // Starting from the saved palette means a colour set back to kNoColor returns to the style's
    // own.
    QPalette p = m_titleStyle;
    const CtrlColor bk = m_colors.GetCtrlColor(COL_Bk), text = m_colors.GetCtrlColor(COL_Text);
    if (bk != kNoColor) p.setColor(QPalette::Window, ToQColor(bk));
    if (text != kNoColor) p.setColor(QPalette::WindowText, ToQColor(text));
    // Fills its background only when a skin sets one; otherwise the label stays see-through.
    m_title->setAutoFillBackground(bk != kNoColor);
    m_title->setPalette(p);
    // The title colour lives in the HTML rather than the palette, so the text is rebuilt too.
    m_title->setText(ColoredTitle());
}

QString CEnhTrackListWnd::ColoredTitle() const {
    QString html = ToRichText(m_titleText);
    const CtrlColor title = m_colors.GetCtrlColor(COL_TextTitle);
    // With no title colour, the emphasised parts stay plain bold.
    if (title == kNoColor) return html;
    // The texts are escaped, so every "<b>" here is one of ours.
    const QString color = QString::fromStdString(SkinColor::Format(title));
    // Example: "Search: <s>abc</s>" becomes "Search: <b>abc</b>", then "Search: <b><font
    // color="...">abc</font></b>".
    html.replace(QStringLiteral("<b>"), QStringLiteral("<b><font color=\"%1\">").arg(color));
    html.replace(QStringLiteral("</b>"), QStringLiteral("</font></b>"));
    return html;
}

std::string CEnhTrackListWnd::Str(int id, const char* fallback) const { return PrgAPI::StringOr(m_api, id, fallback); }

// Example: "A <s>b</s> c" gives "A " escaped, then "<b>b</b>", then " c" escaped. Since all user
// text is escaped, any "<", ">" or "&" in a name shows literally and adds no markup.
QString CEnhTrackListWnd::ToRichText(const std::string& title) {
    QString out;
    QString rest = QString::fromStdString(title);
    while (!rest.isEmpty()) {
        const int open = rest.indexOf(QStringLiteral("<s>"));
        if (open < 0) {
            out += rest.toHtmlEscaped();
            break;
        }
        out += rest.left(open).toHtmlEscaped();
        rest = rest.mid(open + 3);
        int close = rest.indexOf(QStringLiteral("</s>"));
        // An unclosed "<s>" emphasises up to the end. The mid(close + 4) below then yields an
        // empty rest, which ends the loop.
        if (close < 0) close = static_cast<int>(rest.size());
        out += QStringLiteral("<b>") + rest.left(close).toHtmlEscaped() + QStringLiteral("</b>");
        rest = rest.mid(close + 4);
    }
    return out;
}

void CEnhTrackListWnd::ReloadStrings() {
    // With the fallbacks the cue reads "Quick Search".
    m_search->setPlaceholderText(QString::fromStdString(Str(145, "Quick") + " " + Str(146, "Search")));
    m_play->setText(QString::fromStdString(Str(147, "Play")));
    m_enqueue->setText(QString::fromStdString(Str(148, "Enqueue")));
    // Follows the placeholder, so screen readers hear the current language after each reload.
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setAccessibleDescription(QStringLiteral("Shows the library's tracks that match the text"));
    // The line's clear button is an icon of its own: it gets a name too.
    for (QToolButton* clear : m_search->findChildren<QToolButton*>()) {
        clear->setAccessibleName(QStringLiteral("Clear"));
        clear->setAccessibleDescription(QStringLiteral("Clears the quick search"));
    }
    m_play->setAccessibleDescription(QStringLiteral("Plays all tracks of the list"));
    m_enqueue->setAccessibleDescription(QStringLiteral("Adds all tracks of the list to the play list"));
}

void CEnhTrackListWnd::SetTitle(const std::string& title) {
    // The raw text is kept so ApplyColors can rebuild the HTML when colours change.
    m_titleText = title;
    m_title->setText(ColoredTitle());
}

// The label's current HTML, colour tags included.
QString CEnhTrackListWnd::TitleHtml() const { return m_title->text(); }

void CEnhTrackListWnd::RunSearch() {
    const std::string text = m_search->text().toStdString();
    // An empty search empties the list and shows a hint as the title, instead of searching for
    // nothing.
    if (text.empty()) {
        m_list->SetMode(TrackListModel::ModeEmpty);
        m_list->Refresh();
        SetTitle(Str(179, "Please enter at least 1 character."));
        return;
    }
    m_list->SetMode(TrackListModel::ModeSearch);
    m_list->SetSearchText(text);
    m_list->Refresh();
    // Built after Refresh, so the count is that of the new search.
    SetTitle(TrackListModel::SearchTitle(Str(146, "Search"), text, Str(219, "Tracks"), m_list->GetItemCount()));
}
