/*
 * Builds the log as a top-level window holding one read-only, unwrapped text box. AppendLines
 * takes batches of lines and strips each line's own line end before appending, and Text returns
 * the whole contents.
 */
#include "ui/CLogWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

CLogWindow::CLogWindow(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The log may outlive the main window's session; closing the main window still ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(title);
    setObjectName(QStringLiteral("logWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("logText"));
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Once the box holds kMaxLines blocks, each new line drops the oldest one from the top.
    m_edit->setMaximumBlockCount(kMaxLines);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, QColor(150, 150, 255));
    m_edit->setPalette(p);
    layout->addWidget(m_edit);
}

void CLogWindow::AppendLines(const QStringList& lines) {
    QScrollBar* bar = m_edit->verticalScrollBar();
    // Checked before appending, because new lines raise the maximum; a view that was at the bottom
    // must be taken back there afterwards.
    const bool atEnd = bar->value() == bar->maximum();
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        m_edit->appendPlainText(line);
    }
    // Someone reading further up keeps the place; otherwise the newest line shows.
    if (atEnd) bar->setValue(bar->maximum());
}

QString CLogWindow::Text() const { return m_edit->toPlainText(); }
