/*
 * Shows a modal message with either Yes and No or a single OK button, whose texts come from the
 * program's string table when a PrgAPI instance exists and from English fallbacks otherwise. Each
 * button stores its result code and accepts the dialog. Run sets the result to IDCANCEL before
 * showing, so closing the window without a button returns IDCANCEL. SetHelpTopic adds a help link
 * to the button row built by the constructor, so it is called before Run.
 */
#include "ui/CMessageDlg.h"

#include "app/PrgAPI.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMessageDlg::CMessageDlg(QWidget* parent, const QString& text, const QString& caption, bool yesNo)
    : QDialog(parent), m_result(PrgAPI::IDCANCEL) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const auto str = [api](int id, const char* fallback) {
        return api ? QString::fromStdString(api->GetString(id)) : QString::fromUtf8(fallback);
    };
    // An empty caption falls back to a fixed title.
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Harmoria") : caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(320);
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout();
    m_buttons = buttons;
    buttons->addStretch();
    const auto add = [this, buttons](const QString& title, int result, bool isDefault) {
        auto* b = new QPushButton(title, this);
        b->setDefault(isDefault);
        connect(b, &QPushButton::clicked, this, [this, result] {
            m_result = result;
            accept();
        });
        buttons->addWidget(b);
    };
    // The first button added is the default, so Enter chooses Yes or OK.
    if (yesNo) {
        add(str(253, "Yes"), PrgAPI::IDYES, true);
        add(str(254, "No"), PrgAPI::IDNO, false);
    } else {
        add(str(514, "OK"), PrgAPI::IDOK, true);
    }
    layout->addLayout(buttons);
}

void CMessageDlg::SetHelpTopic(const std::string& topic) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const QString text = api ? QString::fromStdString(api->GetString(459)) : QStringLiteral("Help");
    auto* link = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(text.toHtmlEscaped()), this);
    link->setObjectName(QStringLiteral("helpLink"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setCursor(Qt::PointingHandCursor);
    // The topic is copied into the lambda and the api is looked up again at click time; with no
    // instance then, the link does nothing.
    connect(link, &QLabel::linkActivated, this, [topic] {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->OpenWebHelp(PrgAPI::HELP_Guide, topic);
    });
    // Index 0 puts the link before the stretch, at the far left of the buttons.
    m_buttons->insertWidget(0, link);
}

int CMessageDlg::Run() {
    m_result = PrgAPI::IDCANCEL;
    exec();
    return m_result;
}
