#pragma once
// The file-name line, the editable pattern box and the casing box of the dialogs that work on
// a track's file name by a pattern (the renamer and tags from filename). Each change of
// pattern or casing reaches the dialog's model before the dialog redraws.
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

class FilenamePatternFields {
public:
    // The widgets are children of the dialog; the pattern box starts on the first pattern.
    FilenamePatternFields(QWidget* dialog, const std::vector<std::string>& patterns);

    // The model takes SetPattern(std::string) and SetCasing(int).
    template <class Model>
    void Follow(Model& model, std::function<void()> redraw) {
        Follow([&model](const std::string& p) { model.SetPattern(p); }, [&model](int c) { model.SetCasing(c); },
               std::move(redraw));
    }
    void Follow(std::function<void(const std::string&)> setPattern, std::function<void(int)> setCasing,
                std::function<void()> redraw);

    void ShowFileName(const std::string& path);
    // Puts the pattern in the box without passing it back to the model.
    void ShowPattern(const std::string& pattern);

    QLineEdit* FileName() const { return m_fileName; }
    QComboBox* Pattern() const { return m_pattern; }
    QComboBox* Casing() const { return m_casing; }

private:
    QWidget* m_dialog;
    QLineEdit* m_fileName;
    QComboBox* m_pattern;
    QComboBox* m_casing;
};
