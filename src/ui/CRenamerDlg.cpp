/*
 * Dialog over a RenamerModel that renames the given tracks' files one at a time or all at once.
 * The shared pattern fields follow the model and call UpdatePreview on every change. UpdatePreview
 * refreshes the file name, the symbol values, the preview and whether the action buttons are
 * enabled. After each action, the dialog either closes or stays open with the updated preview and
 * the failure report. Show reports whether the model changed anything.
 */
#include "ui/CRenamerDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/PrgAPI.h"
#include "core/Qlog.h"
#include "ui/UiResources.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CRenamerDlg::CRenamerDlg(PrgAPI& api, FullTrackRecordCollection tracks, QWidget* parent)
    : QDialog(parent), m_model(api, std::move(tracks)), m_fields(this, RenamerModel::Patterns()) {
    const std::string title = api.GetString(205);
    setWindowTitle(Q(title.empty() ? "Renamer" : title));
    setFont(UiResources::GetFont(0));
    resize(520, 360);

    m_symbols = new QTreeWidget(this);
    m_symbols->setObjectName(QStringLiteral("Symbols"));
    m_symbols->setRootIsDecorated(false);
    m_symbols->setColumnCount(2);
    m_symbols->header()->hide();
    // One row per symbol, with the name in column 0; column 1 is filled with its value on each
    // UpdatePreview.
    for (const auto& row : m_model.Symbols()) new QTreeWidgetItem(m_symbols, {Q(row.first), QString()});
    // The shared fields were made first; Tab still walks the form from the top.
    setTabOrder(m_fields.FileName(), m_symbols);
    m_preview = new QLineEdit(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setReadOnly(true);
    m_report = new QLabel(this);
    m_report->setObjectName(QStringLiteral("Report"));
    m_report->setWordWrap(true);
    // Plain text, so file names in the failure report are never read as markup.
    m_report->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("FileName"), m_fields.FileName());
    form->addRow(m_symbols);
    form->addRow(QStringLiteral("Pattern"), m_fields.Pattern());
    form->addRow(QStringLiteral("Casing"), m_fields.Casing());
    form->addRow(QString::fromStdString(api.StringOr(508, "Preview")), m_preview);
    m_actions = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Each button's object name is its text, and auto-default is off so that pressing Enter does
    // not trigger a rename.
    const auto button = [&](const std::string& text, auto slot) {
        auto* b = new QPushButton(Q(text), m_actions);
        b->setObjectName(Q(text));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("Rename", &CRenamerDlg::OnRename);
    button("Rename (All)", &CRenamerDlg::OnRenameAll);
    button("Skip", &CRenamerDlg::OnSkip);
    // Skips every remaining track and closes with accept.
    button("Skip (All)", [this] {
        m_model.SkipAll();
        accept();
    });
    // After "Rename (All)" with failures the dialog stays open on its report until this.
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("Exit"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_actions, 1);
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(m_report);
    layout->addLayout(bottom);

    m_fields.Follow(m_model, [this] { UpdatePreview(); });
    UpdatePreview();
}

bool CRenamerDlg::Show(PrgAPI& api, const FullTrackRecordCollection& tracks, QWidget* parent) {
    // With no tracks, no dialog opens and false is returned.
    if (tracks.empty()) return false;
    TRACEST("@3 CRenamerDlg::Show.");
    // The constructor takes the collection by value, so the dialog works on its own copy.
    CRenamerDlg dlg(api, tracks, parent);
    dlg.exec();
    return dlg.Model().Changed();
}

void CRenamerDlg::UpdatePreview() {
    m_fields.ShowFileName(m_model.FileName());
    const auto symbols = m_model.Symbols();
    // Stops at the shorter of the row list and the value list, so a change in the symbol count
    // never indexes past either.
    for (int i = 0; i < m_symbols->topLevelItemCount() && i < static_cast<int>(symbols.size()); ++i)
        m_symbols->topLevelItem(i)->setText(1, Q(symbols[i].second));
    m_preview->setText(Q(m_model.Preview()));
    // Once the model is done, the action buttons are off, while Exit stays available.
    m_actions->setEnabled(!m_model.Done());
}

void CRenamerDlg::ShowFailures() {
    QStringList lines;
    for (const auto& f : m_model.Failures()) lines << Q(f);
    // Each call replaces the whole report, so an empty failure list clears it.
    m_report->setText(lines.join('\n'));
}

void CRenamerDlg::OnRename() {
    m_model.Rename();
    ShowFailures();
    // A single rename closes the dialog as soon as the model is done, whatever the report holds.
    if (m_model.Done()) accept();
    else UpdatePreview();
}

void CRenamerDlg::OnRenameAll() {
    m_model.RenameAll();
    ShowFailures();
    // The reports stay readable until the user closes the dialog.
    if (m_model.Failures().empty()) accept();
    else UpdatePreview();
}

void CRenamerDlg::OnSkip() {
    // Skip leaves the report as it was, so failures from earlier renames stay on screen.
    m_model.Skip();
    if (m_model.Done()) accept();
    else UpdatePreview();
}
