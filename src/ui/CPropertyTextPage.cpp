/*
 * Shows one stored text in a plain-text editor, using the system fixed-pitch font when the page
 * asks for it. Apply writes back only the text.
 */
#include "ui/CPropertyTextPage.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CPropertyTextPage::CPropertyTextPage(const PropertyTextPage& page, QWidget* parent)
    : QWidget(parent), m_edit(new QPlainTextEdit(this)) {
    m_edit->setObjectName(QStringLiteral("text"));
    m_edit->setPlainText(QString::fromStdString(page.text));
    if (page.fixedPitch) m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
}

void CPropertyTextPage::Apply(PropertyTextPage& page) const { page.text = m_edit->toPlainText().toStdString(); }
