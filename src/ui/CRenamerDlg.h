#pragma once
// The "Renamer" dialog: the first track's path and tag values, the pattern and casing the
// user picks, the new name they give, and the buttons that rename the files
// (RenamerModel does the work). Failures are listed at the bottom. Modal.
#include <QDialog>

#include "app/RenamerModel.h"
#include "ui/FilenamePatternFields.h"

class PrgAPI;
class QLabel;
class QLineEdit;
class QTreeWidget;

class CRenamerDlg : public QDialog {
    Q_OBJECT
public:
    CRenamerDlg(PrgAPI& api, FullTrackRecordCollection tracks, QWidget* parent = nullptr);

    // Shows the dialog for the tracks; true when a file was renamed.
    static bool Show(PrgAPI& api, const FullTrackRecordCollection& tracks, QWidget* parent);

    const RenamerModel& Model() const { return m_model; }

private:
    void UpdatePreview();
    void ShowFailures();
    void OnRename();
    void OnRenameAll();
    void OnSkip();

    RenamerModel m_model;
    FilenamePatternFields m_fields;
    QTreeWidget* m_symbols = nullptr;
    QLineEdit* m_preview = nullptr;
    QLabel* m_report = nullptr;
    QWidget* m_actions = nullptr;  // the buttons that need a track
};
