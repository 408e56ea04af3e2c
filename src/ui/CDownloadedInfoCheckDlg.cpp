/*
 * Shows a Question's downloaded text for the user to check: a plain-text header, an editable text
 * area, a do-not-ask-again box and three answer buttons. Run executes the dialog modally. It
 * copies the possibly edited text and the checkbox back into the question and returns the pressed
 * button's answer. Button texts come from PrgAPI strings when an instance exists, with the given
 * English fallbacks.
 */
#include "ui/CDownloadedInfoCheckDlg.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/PrgAPI.h"

namespace {
QString Str(int id, const char* fallback) {
    return QString::fromStdString(PrgAPI::StringOr(PrgAPI::InstanceIfExists(), id, fallback));
}
}  // namespace

CDownloadedInfoCheckDlg::CDownloadedInfoCheckDlg(const IDownloadedInfoCheck::Question& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DownloadedInfoCheck"));
    setWindowTitle(QString::fromStdString(question.caption.empty() ? "Downloaded Info Check" : question.caption));
    auto* layout = new QVBoxLayout(this);
    QString header = QString::fromStdString(question.header);
    // CRLF pairs become single newlines, so only \n line breaks reach the label.
    header.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_header = new QLabel(header, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setTextFormat(Qt::PlainText);  // names come from tags and the web
    m_header->setWordWrap(true);
    layout->addWidget(m_header);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlainText(QString::fromStdString(question.text));
    // Tablatures line up only in a fixed-pitch font.
    if (question.storedKind == 6) m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The same kind also turns wrapping off, so long lines scroll instead of breaking the columns.
    m_text->setLineWrapMode(question.storedKind == 6 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_text->setMinimumSize(420, 320);
    layout->addWidget(m_text, 1);

    auto* row = new QHBoxLayout();
    m_doNotAskAgain = new QCheckBox(Str(0, "Do not ask again"), this);
    m_doNotAskAgain->setObjectName(QStringLiteral("doNotAskAgain"));
    m_doNotAskAgain->setChecked(question.doNotAskAgain);
    row->addWidget(m_doNotAskAgain);
    row->addStretch();
    const auto button = [this, row](const char* name, const QString& title, IDownloadedInfoCheck::Answer answer) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // Each button records its answer before closing. Cancel rejects and the other two accept,
        // so exec()'s result alone cannot tell Try Again from Accept.
        connect(b, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            if (answer == IDownloadedInfoCheck::Cancel) reject();
            else accept();
        });
        row->addWidget(b);
        return b;
    };
    button("tryAgain", Str(0, "Try Again"), IDownloadedInfoCheck::TryAgain);
    button("accept", Str(0, "Accept"), IDownloadedInfoCheck::Accept);
    button("cancel", Str(458, "Cancel"), IDownloadedInfoCheck::Cancel);
    layout->addLayout(row);
}

IDownloadedInfoCheck::Answer CDownloadedInfoCheckDlg::Run(IDownloadedInfoCheck::Question& question) {
    // Closing the window (or Escape) is a Cancel.
    m_answer = IDownloadedInfoCheck::Cancel;
    if (exec() != QDialog::Accepted) m_answer = IDownloadedInfoCheck::Cancel;
    // Text and checkbox are copied back on every answer, Cancel included, leaving the caller to
    // decide what to keep.
    question.text = m_text->toPlainText().toStdString();
    question.doNotAskAgain = m_doNotAskAgain->isChecked();
    return m_answer;
}
