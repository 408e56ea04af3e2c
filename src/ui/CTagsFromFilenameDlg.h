#pragma once
// The "Tags from filename" dialog: the first track's path, the pattern and casing the user
// picks, a preview of what they cut out of the path, and the buttons that store it
// (TagsFromFilenameModel does the work). Modal.
#include <QDialog>

#include "app/TagsFromFilenameModel.h"
#include "ui/FilenamePatternFields.h"

class PrgAPI;
class QCheckBox;
class QPushButton;
class QTreeWidget;

class CTagsFromFilenameDlg : public QDialog {
    Q_OBJECT
public:
    CTagsFromFilenameDlg(PrgAPI& api, FullTrackRecordCollection tracks, QWidget* parent = nullptr);

    // Shows the dialog for the tracks; true when anything went into the library.
    static bool Show(PrgAPI& api, const FullTrackRecordCollection& tracks, QWidget* parent);

    const TagsFromFilenameModel& Model() const { return m_model; }

private:
    void UpdatePreview();
    void OnAccept();
    void OnAll();
    void OnSkip();
    void OnAuto();
    // The dialog closes once no track is left.
    void AfterTrackDone();

    PrgAPI& m_api;
    TagsFromFilenameModel m_model;
    FilenamePatternFields m_fields;
    QCheckBox* m_underscores = nullptr;
    QTreeWidget* m_preview = nullptr;
    QCheckBox* m_saveTags = nullptr;
    QPushButton* m_auto = nullptr;
};
