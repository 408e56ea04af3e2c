#pragma once
// The options sheet: a list of pages on the left, the chosen page on the right, OK and
// Cancel. The pages, in order: "Main Options", "Mini Player", "Tree View", "Special Info",
// "Information Retrieval", one page per information provider with settings, "Media Player",
// "Global Hotkeys", "Tagging", "Language", "Skin". The same sheet with only the skins or
// only the languages page is the "Skin" and "Language" dialog.
//
// The option pages edit an OptionsSheetModel; OK writes what changed and tells the windows
// that depend on it, Cancel (or closing) writes nothing.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "ui/OptionsSheetModel.h"

class CLanguagesPage;
class CSkinsPage;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QListWidget;
class QSpinBox;
class QStackedWidget;

class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    enum Kind { AllPages, SkinOnly, LanguageOnly };

    explicit COptionsSheet(QWidget* parent = nullptr, Kind kind = AllPages);
    ~COptionsSheet() override;

    // Modal, all pages; true on OK.
    static bool Show(QWidget* parent);
    static bool Show(QWidget* parent, Kind kind);

    QStringList PageTitles() const;
    void ShowPage(int index);
    // The page with that title, nullptr when there is none.
    QWidget* Page(const QString& title) const;
    OptionsSheetModel& Model() { return *m_model; }
    CSkinsPage* SkinsPage() const { return m_skins; }
    CLanguagesPage* LanguagesPage() const { return m_languages; }
    // What the last OK changed.
    const OptionsSheetModel::Result& LastResult() const { return m_result; }

    void accept() override;

private:
    QWidget* AddPage(const QString& title, QBoxLayout** layout);
    QCheckBox* AddCheck(QBoxLayout* layout, int option, const QString& label = {});
    QSpinBox* AddSpin(QGridLayout* grid, int row, int option, int min, int max, const QString& label,
                      const QString& suffix = {});

    void BuildMainPage();
    void BuildMiniPlayerPage();
    void BuildTreePage();
    void BuildSpecialInfoPage();
    void BuildInfoRetrievalPage();
    void BuildProviderPages();
    void BuildMediaPlayerPage();
    void BuildHotKeysPage();
    void BuildTaggingPage();
    // Tells the windows of the main window that read the changed options themselves.
    void TellWindows();

    std::unique_ptr<OptionsSheetModel> m_model;
    OptionsSheetModel::Result m_result;
    // Pages that keep their values in their own controls write them here on OK, before
    // the model is applied.
    std::vector<std::function<void()>> m_onOk;
    QListWidget* m_pageList;
    QStackedWidget* m_stack;
    CSkinsPage* m_skins = nullptr;
    CLanguagesPage* m_languages = nullptr;
};
