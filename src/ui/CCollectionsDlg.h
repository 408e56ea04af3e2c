#pragma once
// The collections dialog: every collection of the library with its totals, a summary of
// the selected ones, and the commands on them (add a folder, update fully or quickly,
// rename, remove, import and export virtual-track collections). Modal; while it is open
// it listens to the message bus and reloads its list when the collections change.
#include <cstdint>

#include <QDialog>

#include "core/Receiver.h"
#include "ui/CollectionsDialogModel.h"

class CCollectionsList;
class PrgAPI;
class QLabel;
class QPushButton;

class CCollectionsDlg : public QDialog, public Receiver {
    Q_OBJECT
public:
    explicit CCollectionsDlg(PrgAPI& api, QWidget* parent = nullptr);
    ~CCollectionsDlg() override;

    // Shows the dialog modally over the parent; false without the program's services.
    static bool Show(QWidget* parent);

    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;

    // A command of the context menu or a button (CollectionsDialogModel's numbers).
    void OnCommand(int command);
    // The rows read again; the collections that stay listed stay selected.
    void ReloadList();
    void RefreshSummary();

    CCollectionsList* GetList() const { return m_list; }
    const CollectionsDialogModel& Model() const { return m_model; }
    QString SummaryText() const;
    // The button of control 1051, 1052 or 1034; nullptr for any other.
    QPushButton* GetButton(int control) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowContextMenu(int row, const QPoint& globalPos);
    void Arrange();

    PrgAPI& m_api;
    CollectionsDialogModel m_model;
    CCollectionsList* m_list = nullptr;
    QLabel* m_summary = nullptr;      // control 1057
    QPushButton* m_addFiles = nullptr;  // 1051
    QPushButton* m_update = nullptr;    // 1052
    QPushButton* m_exit = nullptr;      // 1034
};
