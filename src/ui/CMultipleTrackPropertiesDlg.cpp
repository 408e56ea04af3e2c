/*
 * Edits the fields shared by several tracks in a modal form. The constructor fills line edits, a
 * year spin box and a comment box from the given MultipleTrackProperties, and accept copies every
 * field back into that same object before closing. Edit runs the dialog and reports whether OK was
 * pressed; on cancel the object is left untouched.
 */
#include "ui/CMultipleTrackPropertiesDlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "ui/PropertySheetFrame.h"

CMultipleTrackPropertiesDlg::CMultipleTrackPropertiesDlg(MultipleTrackProperties& props, QWidget* parent)
    : QDialog(parent), m_props(props) {
    setWindowTitle(QString::fromStdString(props.caption));
    const auto line = [this](const char* name, const std::string& text) {
        auto* e = new QLineEdit(QString::fromStdString(text), this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_album = line("album", props.album);
    m_artist = line("artist", props.artist);
    m_genre = line("genre", props.genre);
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("year"));
    m_year->setRange(0, 9999);
    // Year 0 shows as a blank instead of 0, and 0 is what is written back for an empty year.
    m_year->setSpecialValueText(QStringLiteral(" "));
    m_year->setValue(props.year);
    m_comment = new QPlainTextEdit(QString::fromStdString(props.comment), this);
    m_comment->setObjectName(QStringLiteral("comment"));
    auto* form = new QFormLayout;
    form->addRow(tr("Album"), m_album);
    form->addRow(tr("Artist"), m_artist);
    form->addRow(tr("Genre"), m_genre);
    form->addRow(tr("Year"), m_year);
    form->addRow(tr("Comment"), m_comment);
    // The header is escaped because it sits in rich text; the track count follows it in brackets.
    PropertySheetFrame::Build(
        *this,
        QStringLiteral("<b>%1</b> (%2)").arg(QString::fromStdString(props.header).toHtmlEscaped()).arg(props.trackCount),
        form);
}

// Copies every field, changed or not, so the object holds the shown values after OK.
void CMultipleTrackPropertiesDlg::accept() {
    m_props.album = m_album->text().toStdString();
    m_props.artist = m_artist->text().toStdString();
    m_props.genre = m_genre->text().toStdString();
    m_props.year = m_year->value();
    m_props.comment = m_comment->toPlainText().toStdString();
    QDialog::accept();
}

bool CMultipleTrackPropertiesDlg::Edit(QWidget* parent, MultipleTrackProperties& props) {
    CMultipleTrackPropertiesDlg dlg(props, parent);
    return dlg.exec() == QDialog::Accepted;
}
