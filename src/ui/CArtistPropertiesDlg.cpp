/*
 * Edits an ArtistProperties record in place. The constructor fills a form tab with name, genre and
 * rating, adds the biography and picture pages, and lists the similar artists in a fourth tab.
 * accept() writes name, genre, rating and the two pages back before closing. The record is held by
 * reference and must outlive the dialog. Edit runs it modally and returns whether OK was pressed.
 * The similar-artists list is built once and never read back.
 */
#include "ui/CArtistPropertiesDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "ui/CPropertyPicturePage.h"
#include "ui/CPropertyTextPage.h"
#include "ui/CRatingCombo.h"
#include "ui/PropertySheetFrame.h"

CArtistPropertiesDlg::CArtistPropertiesDlg(ArtistProperties& props, QWidget* parent)
    : QDialog(parent), m_props(props), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QString::fromStdString(props.caption));

    auto* page = new QWidget(m_tabs);
    auto* form = new QFormLayout(page);
    m_name = new QLineEdit(QString::fromStdString(props.artist.name), page);
    m_name->setObjectName(QStringLiteral("name"));
    m_genre = new QLineEdit(QString::fromStdString(props.artist.genre), page);
    m_genre->setObjectName(QStringLiteral("genre"));
    m_rating = new CRatingCombo(page);
    m_rating->setObjectName(QStringLiteral("rating"));
    m_rating->SetRating(props.artist.rating);
    form->addRow(tr("Name"), m_name);
    form->addRow(tr("Genre"), m_genre);
    form->addRow(tr("Rating"), m_rating);
    m_tabs->addTab(page, tr("Artist"));
    m_biography = new CPropertyTextPage(props.biography, m_tabs);
    m_tabs->addTab(m_biography, QString::fromStdString(props.biography.title));
    m_pictures = new CPropertyPicturePage(props.pictures, m_tabs);
    m_tabs->addTab(m_pictures, QString::fromStdString(props.pictures.title));
    auto* similar = new QListWidget(m_tabs);
    similar->setObjectName(QStringLiteral("similar"));
    // One row per name, in the order held by props.similar; an empty list gives an empty tab.
    for (const std::string& name : props.similar) similar->addItem(QString::fromStdString(name));
    m_tabs->addTab(similar, QString::fromStdString(props.similarTitle));

    PropertySheetFrame::Build(*this, PropertySheetFrame::HeaderHtml(props.headerLabel, props.headerText), m_tabs);
    resize(480, 420);
}

void CArtistPropertiesDlg::accept() {
    m_props.artist.name = m_name->text().toStdString();
    m_props.artist.genre = m_genre->text().toStdString();
    m_props.artist.rating = m_rating->Rating();
    m_biography->Apply(m_props.biography);
    m_pictures->Apply(m_props.pictures);
    // The base accept comes last, so the record already holds the edits when exec() returns
    // Accepted.
    QDialog::accept();
}

bool CArtistPropertiesDlg::Edit(QWidget* parent, ArtistProperties& props) {
    CArtistPropertiesDlg dlg(props, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Pictures pasted before a cancel are the command's to remove: hand them back.
    if (!ok) dlg.m_pictures->Apply(props.pictures);
    return ok;
}
