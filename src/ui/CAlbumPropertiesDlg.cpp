/*
 * Edits an AlbumProperties record in place. The constructor copies its fields into a form tab, a
 * review text page and a picture page. accept() writes the edited name, year and rating, plus both
 * pages, back before closing. The dialog holds a reference to the record, so the record must
 * outlive it. Edit runs it modally and returns whether OK was pressed. The artist field is
 * read-only and never written back.
 */
#include "ui/CAlbumPropertiesDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "ui/CPropertyPicturePage.h"
#include "ui/CPropertyTextPage.h"
#include "ui/CRatingCombo.h"
#include "ui/PropertySheetFrame.h"

CAlbumPropertiesDlg::CAlbumPropertiesDlg(AlbumProperties& props, QWidget* parent)
    : QDialog(parent), m_props(props), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QString::fromStdString(props.caption));

    auto* page = new QWidget(m_tabs);
    auto* form = new QFormLayout(page);
    m_name = new QLineEdit(QString::fromStdString(props.album.name), page);
    m_name->setObjectName(QStringLiteral("name"));
    auto* artist = new QLineEdit(QString::fromStdString(props.album.artist), page);
    artist->setObjectName(QStringLiteral("artist"));
    artist->setReadOnly(true);
    m_year = new QSpinBox(page);
    m_year->setObjectName(QStringLiteral("year"));
    // Year 0 stands for no year: the special value text shows a blank instead of 0, and 9999 caps
    // the range.
    m_year->setRange(0, 9999);
    m_year->setSpecialValueText(QStringLiteral(" "));
    m_year->setValue(props.album.year);
    m_rating = new CRatingCombo(page);
    m_rating->setObjectName(QStringLiteral("rating"));
    m_rating->SetRating(props.album.rating);
    form->addRow(tr("Album"), m_name);
    form->addRow(tr("Artist"), artist);
    form->addRow(tr("Year"), m_year);
    form->addRow(tr("Rating"), m_rating);
    m_tabs->addTab(page, tr("Album"));
    m_review = new CPropertyTextPage(props.review, m_tabs);
    m_tabs->addTab(m_review, QString::fromStdString(props.review.title));
    m_pictures = new CPropertyPicturePage(props.pictures, m_tabs);
    m_tabs->addTab(m_pictures, QString::fromStdString(props.pictures.title));

    PropertySheetFrame::Build(*this, PropertySheetFrame::HeaderHtml(props.headerLabel, props.headerText), m_tabs);
    resize(480, 420);
}

void CAlbumPropertiesDlg::accept() {
    m_props.album.name = m_name->text().toStdString();
    m_props.album.year = m_year->value();
    m_props.album.rating = m_rating->Rating();
    // Each page writes back into the same structure it was built from.
    m_review->Apply(m_props.review);
    m_pictures->Apply(m_props.pictures);
    // The base accept comes last, so by the time exec() returns Accepted the record already holds
    // the edits.
    QDialog::accept();
}

bool CAlbumPropertiesDlg::Edit(QWidget* parent, AlbumProperties& props) {
    CAlbumPropertiesDlg dlg(props, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Pictures pasted before a cancel are the command's to remove: hand them back.
    if (!ok) dlg.m_pictures->Apply(props.pictures);
    return ok;
}
