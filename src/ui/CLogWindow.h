#pragma once
// A window that shows log lines: light-blue text on black in the default font, newest line
// at the end. Lines come through LogWindowSink (from any thread); the oldest ones go when
// the window holds many.
#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

class CLogWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5000;

    // Closing the window deletes it; it never keeps the program running by itself.
    explicit CLogWindow(const QString& title, QWidget* parent = nullptr);
    // Lines as the log writes them ("...\r\n"); the line ends are the window's own.
    void AppendLines(const QStringList& lines);
    QString Text() const;
    QPlainTextEdit* Edit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
};
