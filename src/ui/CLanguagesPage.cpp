/*
 * Builds the languages page around LanguagesPageModel. List rows are the model's display names in
 * the model's order. A row change selects it in the model and shows the model's details as HTML.
 * The button writes a template and Apply passes the program to the model.
 */
#include "ui/CLanguagesPage.h"

#include "app/PrgAPI.h"
#include "ui/CLanguageTemplate.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

CLanguagesPage::CLanguagesPage(QWidget* parent)
    : QWidget(parent), m_model(PrgAPI::Instance()->GetLanguageManager()) {
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("languages"));
    for (int i = 0; i < m_model.GetCount(); ++i) m_list->addItem(QString::fromStdString(m_model.GetDisplayName(i)));
    m_details = new QTextBrowser(this);
    m_details->setObjectName(QStringLiteral("languageDetails"));
    auto* create = new QPushButton(QStringLiteral("Create Template..."), this);
    create->setObjectName(QStringLiteral("createTemplate"));
    create->setToolTip(QStringLiteral("Write a file to translate, with the selected language's texts"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_details, 1);
    layout->addLayout(buttons);

    // The first row and its details are set before the signal is connected, so building the page
    // calls OnSelected only once.
    m_list->setCurrentRow(m_model.GetSelected());
    OnSelected(m_model.GetSelected());
    connect(m_list, &QListWidget::currentRowChanged, this, &CLanguagesPage::OnSelected);
    connect(create, &QPushButton::clicked, this,
            [this] { CLanguageTemplate::Create(this, m_model.TemplateIncludeIndex()); });
}

void CLanguagesPage::OnSelected(int row) {
    m_model.Select(row);
    m_details->setHtml(QString::fromStdString(m_model.GetSelectedDetails()));
}

bool CLanguagesPage::Apply() { return m_model.Apply(*PrgAPI::Instance()); }
