/*
 * Builds the file-name line, the editable pattern box and the casing box as children of a dialog,
 * then ties the boxes to a model through callbacks. Follow must come after construction: the first
 * fill of the boxes runs before any connection exists, so it reaches no model. ShowPattern writes
 * into the box with its signals blocked, so a pattern that came from the model is not sent back to
 * it.
 */
#include "ui/FilenamePatternFields.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/TagsFromFilenameModel.h"

FilenamePatternFields::FilenamePatternFields(QWidget* dialog, const std::vector<std::string>& patterns)
    : m_dialog(dialog),
      m_fileName(new QLineEdit(dialog)),
      m_pattern(new QComboBox(dialog)),
      m_casing(new QComboBox(dialog)) {
    m_fileName->setObjectName(QStringLiteral("FileName"));
    m_fileName->setReadOnly(true);
    m_pattern->setObjectName(QStringLiteral("Pattern"));
    m_pattern->setEditable(true);
    // A typed pattern is used as it is, not added to the list of ready ones.
    m_pattern->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& p : patterns) m_pattern->addItem(QString::fromStdString(p));
    m_pattern->setCurrentIndex(0);
    m_casing->setObjectName(QStringLiteral("Casing"));
    for (int i = 0; i < TagsFromFilenameModel::Casing_Count; ++i)
        m_casing->addItem(QString::fromUtf8(TagsFromFilenameModel::CasingText(i)));
}

void FilenamePatternFields::Follow(std::function<void(const std::string&)> setPattern,
                                   std::function<void(int)> setCasing, std::function<void()> redraw) {
    // The dialog is each connection's context, so the lambdas stop when the dialog is destroyed;
    // in the editable box every typed change fires currentTextChanged and redraws.
    QObject::connect(m_pattern, &QComboBox::currentTextChanged, m_dialog,
                     [setPattern = std::move(setPattern), redraw](const QString& text) {
                         setPattern(text.toStdString());
                         redraw();
                     });
    QObject::connect(m_casing, &QComboBox::currentIndexChanged, m_dialog,
                     [setCasing = std::move(setCasing), redraw](int i) {
                         setCasing(i);
                         redraw();
                     });
}

void FilenamePatternFields::ShowFileName(const std::string& path) { m_fileName->setText(QString::fromStdString(path)); }

void FilenamePatternFields::ShowPattern(const std::string& pattern) {
    const QSignalBlocker block(m_pattern);
    const QString text = QString::fromStdString(pattern);
    // A ready-made pattern is selected by its index; any other text is shown as typed text.
    const int i = m_pattern->findText(text);
    if (i >= 0) m_pattern->setCurrentIndex(i);
    else m_pattern->setEditText(text);
}
