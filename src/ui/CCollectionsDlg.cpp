/*
 * Hosts the collections list, a rich-text summary line and three buttons, all positioned by hand
 * in Arrange on every resize. Commands from the buttons and the context menu go to OnCommand. It
 * passes them, with the selected rows, to CollectionsDialogModel::RunCommand, then reloads or just
 * redraws according to the returned outcome; Exit is handled here and closes the dialog. The
 * dialog registers with PrgAPI as a message receiver in the constructor and unregisters in the
 * destructor. It reloads its list on AMSG_CollectionsChanged.
 */
#include "ui/CCollectionsDlg.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "app/PrgAPI.h"
#include "ui/CCollectionsList.h"
#include "ui/PlayControlQMenu.h"
#include "ui/UiResources.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CCollectionsDlg::CCollectionsDlg(PrgAPI& api, QWidget* parent) : QDialog(parent), m_api(api), m_model(api) {
    setWindowTitle(Q(api.GetString(152)));
    setWindowIcon(UiResources::GetIcon(66));
    setFont(UiResources::GetFont(0));
    setMinimumSize(500, 250);
    resize(640, 420);

    m_list = new CCollectionsList(m_model, this);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setObjectName(QStringLiteral("1057"));
    // Each button's object name is its control number. Auto-default is off so Return does not
    // press whichever button has focus.
    const auto button = [this](int control, int textId) {
        auto* b = new QPushButton(Q(m_api.GetString(textId)), this);
        b->setObjectName(QString::number(control));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, control] { OnCommand(control); });
        return b;
    };
    m_addFiles = button(CollectionsDialogModel::IDC_AddFiles, 140);
    m_update = button(CollectionsDialogModel::IDC_UpdateLocal, 141);
    m_exit = button(CollectionsDialogModel::IDC_Exit, 142);

    connect(m_list, &CCollectionsList::contextMenuRequested, this, &CCollectionsDlg::ShowContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RefreshSummary(); });

    m_api.RegisterReceiver(this);
    ReloadList();
    Arrange();
}

CCollectionsDlg::~CCollectionsDlg() { m_api.UnregisterReceiver(this); }

bool CCollectionsDlg::Show(QWidget* parent) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // Without PrgAPI or its SQL manager there is no library to show, so nothing opens and false is
    // returned.
    if (!api || !api->GetSQLManager()) return false;
    TRACEST("@3 CCollectionsDlg::Show.");
    CCollectionsDlg dlg(*api, parent);
    dlg.exec();
    return true;
}

void CCollectionsDlg::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    if (msg == AMSG_CollectionsChanged) ReloadList();
}

void CCollectionsDlg::ReloadList() {
    // The selection is remembered by collection ID, not by row, because loading may move or drop
    // rows. For example, IDs 7 and 9 at rows 0 and 2 come back at whatever rows FindRow reports,
    // and an ID that FindRow no longer finds (result below 0) is dropped.
    std::vector<int> keep;
    for (int row : m_list->SelectedRows())
        if (const CollectionRecord* c = m_model.Row(row)) keep.push_back(c->ID);
    m_model.Load();
    m_list->Reload();
    std::vector<int> rows;
    for (int id : keep) {
        const int row = m_model.FindRow(id);
        if (row >= 0) rows.push_back(row);
    }
    // With nothing to restore, the selection stays as cleared by Reload.
    if (!rows.empty()) m_list->SetSelectedRows(rows);
    RefreshSummary();
}

void CCollectionsDlg::RefreshSummary() { m_summary->setText(Q(m_model.SummaryText(m_list->SelectedRows()))); }

QString CCollectionsDlg::SummaryText() const { return m_summary->text(); }

QPushButton* CCollectionsDlg::GetButton(int control) const {
    switch (control) {
        case CollectionsDialogModel::IDC_AddFiles: return m_addFiles;
        case CollectionsDialogModel::IDC_UpdateLocal: return m_update;
        case CollectionsDialogModel::IDC_Exit: return m_exit;
        default: return nullptr;
    }
}

void CCollectionsDlg::OnCommand(int command) {
    if (command == CollectionsDialogModel::IDC_Exit) {
        accept();
        return;
    }
    switch (m_model.RunCommand(command, m_list->SelectedRows())) {
        case CollectionsDialogModel::Outcome::Reload: ReloadList(); break;
        // Redraw repaints the viewport and refreshes the summary without reloading, so the
        // selection is untouched.
        case CollectionsDialogModel::Outcome::Redraw:
            m_list->viewport()->update();
            RefreshSummary();
            break;
        case CollectionsDialogModel::Outcome::Nothing:
        case CollectionsDialogModel::Outcome::NotHandled: break;
    }
}

void CCollectionsDlg::ShowContextMenu(int row, const QPoint& globalPos) {
    // The summary is updated before the menu opens; the menu is built from the same selected rows.
    RefreshSummary();
    const int command = PlayControlQMenu::Exec(m_model.ContextMenu(row, m_list->SelectedRows()), globalPos, this);
    // Zero is ignored; any other value runs as a command.
    if (command != 0) OnCommand(command);
}

void CCollectionsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

void CCollectionsDlg::Arrange() {
    const int w = width(), h = height();
    // The layout is fixed from the bottom edge. The list fills all but the bottom 71 px, the
    // summary sits 55 px up, and the three 150 px buttons start at x 8, 166 and 324, 8 px apart.
    // max(0, …) keeps the sizes non-negative in a tiny window.
    m_list->setGeometry(8, 8, std::max(0, w - 16), std::max(0, h - 71));
    m_summary->setGeometry(8, h - 55, std::max(0, w - 16), 14);
    m_addFiles->setGeometry(8, h - 33, 150, 25);
    m_update->setGeometry(166, h - 33, 150, 25);
    m_exit->setGeometry(324, h - 33, 150, 25);
}
