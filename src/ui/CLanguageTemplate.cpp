/*
 * Asks for a file to write a translation template to, starting in the language manager's folder
 * (or the home folder when that is empty), and has the manager write it.
 */
#include "ui/CLanguageTemplate.h"

#include "appearance/LanguageManager.h"
#include "core/HomeFolder.h"
#include "app/PrgAPI.h"

#include <QFileDialog>
#include <QFileInfo>

bool CLanguageTemplate::Create(QWidget* parent, int includeIndex) {
    LanguageManager* lm = PrgAPI::Instance()->GetLanguageManager();
    std::string folder = lm->GetLanguagesFolder();
    if (folder.empty()) folder = PrgAPI::GetHomeFolder();
    HomeFolder::Ensure(folder);
    // The dialog asks before overwriting an existing file.
    QString path = QFileDialog::getSaveFileName(parent, QString(),
                                                QString::fromStdString(HomeFolder::Join(folder, "NewLanguage.lng")),
                                                QStringLiteral("Language Files (*.lng);;All Files (*.*)"));
    if (path.isEmpty()) return false;
    // A name typed without an extension gets .lng appended; a name with any other extension keeps
    // it.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".lng");
    if (!lm->CreateTemplate(path.toStdString(), includeIndex)) {
        PrgAPI::Instance()->MessageBoxById(227, 0, PrgAPI::MB_OK);  // "Operation Failed"
        return false;
    }
    return true;
}
