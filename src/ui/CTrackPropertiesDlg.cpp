/*
 * A tabbed property sheet for one track. The first tab edits title, track number, album, artist,
 * genre and year. Each entry in props.texts adds a CPropertyTextPage tab. The dialog edits a
 * caller-owned TrackProperties by reference. Only accept copies the widget values back, so
 * cancelling leaves the data untouched.
 */
#include "ui/CTrackPropertiesDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "ui/CPropertyTextPage.h"
#include "ui/PropertySheetFrame.h"

namespace {
QLineEdit* Line(QWidget* parent, const char* name, const std::string& text) {
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
// A spin box from 0 to max. The minimum shows the special text " ", so a stored 0 (no number)
// appears blank rather than as "0".
QSpinBox* Number(QWidget* parent, const char* name, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setSpecialValueText(QStringLiteral(" "));  // 0: none
    s->setValue(value);
    return s;
}
}  // namespace

CTrackPropertiesDlg::CTrackPropertiesDlg(TrackProperties& props, QWidget* parent)
    : QDialog(parent), m_props(props), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QString::fromStdString(props.caption));

    auto* page = new QWidget(m_tabs);
    auto* form = new QFormLayout(page);
    m_title = Line(page, "title", props.track.title);
    m_trackNo = Number(page, "trackNo", 9999, props.track.trackNo);
    m_album = Line(page, "album", props.track.album);
    m_artist = Line(page, "artist", props.track.artist);
    m_genre = Line(page, "genre", props.track.genre);
    m_year = Number(page, "year", 9999, props.track.year);
    auto* location = Line(page, "location", props.track.location);
    // The location is shown read-only and accept never writes it back.
    location->setReadOnly(true);
    form->addRow(tr("Title"), m_title);
    form->addRow(tr("Track No"), m_trackNo);
    form->addRow(tr("Album"), m_album);
    form->addRow(tr("Artist"), m_artist);
    form->addRow(tr("Genre"), m_genre);
    form->addRow(tr("Year"), m_year);
    // The same field is labelled differently when the sheet is for a virtual track.
    form->addRow(props.virtualTrack ? tr("Virtual tracks") : tr("Location"), location);
    m_tabs->addTab(page, tr("Track"));
    // m_texts is filled in the same order as props.texts, so index i of one matches index i of the
    // other in accept.
    for (const PropertyTextPage& text : props.texts) {
        auto* textPage = new CPropertyTextPage(text, m_tabs);
        m_tabs->addTab(textPage, QString::fromStdString(text.title));
        m_texts.push_back(textPage);
    }

    // The tabs are placed into the shared property-sheet frame under an HTML header built from the
    // header label and text.
    PropertySheetFrame::Build(*this, PropertySheetFrame::HeaderHtml(props.headerLabel, props.headerText), m_tabs);
    resize(460, 380);
}

// The edits are written into m_props before the base accept closes the dialog, so Edit's caller
// sees them once exec returns Accepted.
void CTrackPropertiesDlg::accept() {
    m_props.track.title = m_title->text().toStdString();
    m_props.track.trackNo = m_trackNo->value();
    m_props.track.album = m_album->text().toStdString();
    m_props.track.artist = m_artist->text().toStdString();
    m_props.track.genre = m_genre->text().toStdString();
    m_props.track.year = m_year->value();
    // Capped by both sizes, so a mismatch between pages and data entries never reads past either
    // vector.
    for (size_t i = 0; i < m_texts.size() && i < m_props.texts.size(); ++i) m_texts[i]->Apply(m_props.texts[i]);
    QDialog::accept();
}

// Returns true only on OK. props is changed only in that case.
bool CTrackPropertiesDlg::Edit(QWidget* parent, TrackProperties& props) {
    CTrackPropertiesDlg dlg(props, parent);
    return dlg.exec() == QDialog::Accepted;
}
