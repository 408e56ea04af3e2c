/*
 * A modal dialog that takes tags for a list of tracks from their file names. It does this by
 * wrapping a TagsFromFilenameModel that owns the tracks, plus a FilenamePatternFields that holds
 * the file name, pattern and casing editors. UpdatePreview reads the model's current file name,
 * its preview values and whether Auto applies, then pushes them into the widgets. Accept, Skip,
 * All, Auto and the check boxes each call the model first and refresh or close afterwards. Show
 * runs the dialog and reports the model's Changed flag, however the dialog was closed.
 */
#include "ui/CTagsFromFilenameDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/PrgAPI.h"
#include "core/Qlog.h"
#include "ui/UiResources.h"

namespace {
// Shorthand for turning the model's std::string values into QString, used for the title and the
// preview values.
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The tracks are moved into the model. The model is declared before m_fields, so it is already
// built when the fields and the preview read from it.
CTagsFromFilenameDlg::CTagsFromFilenameDlg(PrgAPI& api, FullTrackRecordCollection tracks, QWidget* parent)
    : QDialog(parent), m_api(api), m_model(api, std::move(tracks)), m_fields(this, TagsFromFilenameModel::Patterns()) {
    // An empty string from the string table falls back to the English title.
    const std::string title = api.GetString(513);
    setWindowTitle(Q(title.empty() ? "Get tags from filename" : title));
    setFont(UiResources::GetFont(0));
    resize(520, 380);

    m_underscores = new QCheckBox(QStringLiteral("Remove UnderScores"), this);
    m_underscores->setObjectName(QStringLiteral("RemoveUnderScores"));

    m_preview = new QTreeWidget(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setRootIsDecorated(false);
    m_preview->setColumnCount(3);
    m_preview->setHeaderLabels({QString(), QString(), QString()});
    m_preview->header()->hide();
    // The preview rows are created once, holding only code and label. Column 2 stays empty here
    // and is filled by UpdatePreview.
    for (const auto& row : m_model.Preview())
        new QTreeWidgetItem(m_preview, {QString::fromUtf8(row.code), QString::fromUtf8(row.label), QString()});
    m_preview->resizeColumnToContents(0);
    m_preview->resizeColumnToContents(1);

    m_saveTags = new QCheckBox(QStringLiteral("Save Tags"), this);
    m_saveTags->setObjectName(QStringLiteral("SaveTags"));
    m_saveTags->setChecked(m_model.SaveTags());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("FileName"), m_fields.FileName());
    form->addRow(QStringLiteral("Pattern"), m_fields.Pattern());
    form->addRow(QStringLiteral("Casing"), m_fields.Casing());
    form->addRow(QString(), m_underscores);
    auto* buttons = new QHBoxLayout;
    // Each button gets its text as object name. autoDefault is off so that pressing Enter in the
    // line edits does not fire the first button and accept a track.
    const auto button = [&](const char* text, void (CTagsFromFilenameDlg::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(text));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("Accept", &CTagsFromFilenameDlg::OnAccept);
    button("All", &CTagsFromFilenameDlg::OnAll);
    button("Skip", &CTagsFromFilenameDlg::OnSkip);
    // Exit only rejects. Tracks already accepted stay stored, and Show still reports them through
    // Changed.
    button("Exit", &QDialog::reject);
    m_auto = button("Auto", &CTagsFromFilenameDlg::OnAuto);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_saveTags);
    layout->addLayout(buttons);

    // The fields are tied to the model, with the callback refreshing the preview when they change.
    m_fields.Follow(m_model, [this] { UpdatePreview(); });
    connect(m_underscores, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetRemoveUnderscores(on);
        UpdatePreview();
    });
    connect(m_saveTags, &QCheckBox::toggled, this, [this](bool on) { m_model.SetSaveTags(on); });
    // The first refresh fills column 2 and the Auto button state before the dialog is shown.
    UpdatePreview();
}

// An empty collection returns false without building the dialog. Otherwise the result is the
// model's Changed flag after exec, whichever button closed it.
bool CTagsFromFilenameDlg::Show(PrgAPI& api, const FullTrackRecordCollection& tracks, QWidget* parent) {
    if (tracks.empty()) return false;
    TRACEST("@3 CTagsFromFilenameDlg::Show.");
    CTagsFromFilenameDlg dlg(api, tracks, parent);
    dlg.exec();
    return dlg.Model().Changed();
}

void CTagsFromFilenameDlg::UpdatePreview() {
    m_fields.ShowFileName(m_model.FileName());
    // The loop stops at the shorter of the tree and the preview, so a preview with a different row
    // count never indexes past either one.
    const auto rows = m_model.Preview();
    for (int i = 0; i < m_preview->topLevelItemCount() && i < static_cast<int>(rows.size()); ++i)
        m_preview->topLevelItem(i)->setText(2, Q(rows[i].value));
    m_auto->setEnabled(m_model.AutoEnabled());
}

void CTagsFromFilenameDlg::AfterTrackDone() {
    if (m_model.Done()) {
        accept();
        return;
    }
    UpdatePreview();
}

void CTagsFromFilenameDlg::OnAccept() {
    // On failure a warning is shown (string 443, or "Failure" when it is empty). The dialog then
    // stays on the same track and only refreshes.
    if (!m_model.Accept()) {
        const std::string text = m_api.GetString(443);
        m_api.MessageBox(text.empty() ? "Failure" : text, "", PrgAPI::MB_OK | PrgAPI::MB_ICONWARNING);
        UpdatePreview();
        return;
    }
    AfterTrackDone();
}

// All hands every remaining track to the model and closes at once, skipping AfterTrackDone.
void CTagsFromFilenameDlg::OnAll() {
    m_model.All();
    accept();
}

void CTagsFromFilenameDlg::OnSkip() {
    m_model.Skip();
    AfterTrackDone();
}

void CTagsFromFilenameDlg::OnAuto() {
    // The pattern editor is rewritten only when the model found a pattern. The preview is
    // refreshed in both cases.
    if (m_model.Auto()) m_fields.ShowPattern(m_model.Pattern());
    UpdatePreview();
}
