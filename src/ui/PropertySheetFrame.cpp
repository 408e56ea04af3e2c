/*
 * Wraps property-sheet pages in a common dialog frame: a bold header label, then the pages, then
 * OK/Cancel buttons wired to accept and reject. Both Build overloads share the same header and
 * button helpers and differ only in whether the pages arrive as a widget or as a layout.
 */
#include "ui/PropertySheetFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

QString PropertySheetFrame::HeaderHtml(const std::string& label, const std::string& text) {
    // Both parts are HTML-escaped, so a "<" in a track name is shown rather than read as markup.
    return QStringLiteral("<b>%1</b>: %2")
        .arg(QString::fromStdString(label).toHtmlEscaped(), QString::fromStdString(text).toHtmlEscaped());
}

namespace {
// The layout is installed on the dialog itself, and the header is parented to it, so the dialog
// owns and deletes everything added here.
QVBoxLayout* Frame(QDialog& dialog, const QString& headerHtml) {
    auto* header = new QLabel(headerHtml, &dialog);
    header->setObjectName(QStringLiteral("header"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(header);
    return layout;
}

void AddButtons(QDialog& dialog, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
}  // namespace

void PropertySheetFrame::Build(QDialog& dialog, const QString& headerHtml, QWidget* pages) {
    QVBoxLayout* layout = Frame(dialog, headerHtml);
    layout->addWidget(pages);
    AddButtons(dialog, layout);
}

void PropertySheetFrame::Build(QDialog& dialog, const QString& headerHtml, QLayout* pages) {
    QVBoxLayout* layout = Frame(dialog, headerHtml);
    layout->addLayout(pages);
    AddButtons(dialog, layout);
}
