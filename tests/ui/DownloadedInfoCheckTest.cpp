// The "Downloaded Info Check" dialog: what it shows, and what each way out answers.
#include "UiTestSupport.h"
#include "ui/CDownloadedInfoCheckDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using uitest::App;

namespace {

// The header uses CRLF; the dialog's label is expected to show plain newlines.
IDownloadedInfoCheck::Question Lyrics() {
    IDownloadedInfoCheck::Question q;
    q.storedKind = 4;
    q.caption = "Lyrics";
    q.header = "Title: Song - Band\r\nProvider: source.example";
    q.text = "first line\nsecond line";
    return q;
}

// Runs the dialog; `act` works on it once it is shown.
IDownloadedInfoCheck::Answer RunWith(IDownloadedInfoCheck::Question& q,
                                     const std::function<void(CDownloadedInfoCheckDlg&)>& act) {
    CDownloadedInfoCheckDlg dialog(q);
    // Posted before Run because Run blocks until the dialog closes; the zero-delay timer fires
    // inside Run's loop, once the dialog is shown. Tying it to the dialog stops it if the dialog
    // is gone.
    QTimer::singleShot(0, &dialog, [&dialog, &act] { act(dialog); });
    return dialog.Run(q);
}

// ASSERT_NE in a void helper only returns from Click, so a missing button fails the test without
// aborting the caller's lambda.
void Click(CDownloadedInfoCheckDlg& d, const char* name) {
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

// Each button gets a fresh Question, since Run writes the edited text and the check box back into
// it.
TEST(DownloadedInfoCheckDlg, EachButtonGivesItsAnswerAndTheEditedTextComesBack) {
    App();
    struct Case {
        const char* button;
        IDownloadedInfoCheck::Answer answer;
    };
    const Case cases[] = {{"accept", IDownloadedInfoCheck::Accept},
                          {"tryAgain", IDownloadedInfoCheck::TryAgain},
                          {"cancel", IDownloadedInfoCheck::Cancel}};
    for (const Case& c : cases) {
        IDownloadedInfoCheck::Question q = Lyrics();
        QString header, shownText;
        const auto answer = RunWith(q, [&](CDownloadedInfoCheckDlg& d) {
            header = d.findChild<QLabel*>(QStringLiteral("header"))->text();
            auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("text"));
            shownText = text->toPlainText();
            text->moveCursor(QTextCursor::End);
            QTest::keyClicks(text, " (edited)");
            QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("doNotAskAgain")), Qt::LeftButton);
            Click(d, c.button);
        });
        EXPECT_EQ(answer, c.answer) << c.button;
        EXPECT_EQ(header, "Title: Song - Band\nProvider: source.example");
        EXPECT_EQ(shownText, "first line\nsecond line");
        // The edit reaches q.text for every button, Cancel included, and so does the ticked box.
        EXPECT_EQ(q.text, "first line\nsecond line (edited)") << c.button;
        EXPECT_TRUE(q.doNotAskAgain) << c.button;
    }
}

TEST(DownloadedInfoCheckDlg, ClosingTheWindowCancelsAndTablaturesUseAFixedPitchFont) {
    App();
    IDownloadedInfoCheck::Question q = Lyrics();
    // With storedKind 6 and this caption the text box is expected to use a fixed-pitch font.
    q.storedKind = 6;
    q.caption = "Tablatures";
    bool fixed = false;
    QString title;
    const auto answer = RunWith(q, [&](CDownloadedInfoCheckDlg& d) {
        title = d.windowTitle();
        fixed = QFontInfo(d.findChild<QPlainTextEdit*>(QStringLiteral("text"))->font()).fixedPitch();
        // Escape closes the dialog without a button; the answer is Cancel and the untouched box
        // leaves doNotAskAgain false.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(answer, IDownloadedInfoCheck::Cancel);
    EXPECT_EQ(title, "Tablatures");
    EXPECT_TRUE(fixed);
    EXPECT_FALSE(q.doNotAskAgain);
}
