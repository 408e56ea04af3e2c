/*
 * Edits the Last.fm user and password. The password box starts with the text PasswordBoxText
 * derives from the stored digest, and Digest turns the box's text back into a digest with the
 * stored one as reference. OK stores both in LastFMServices and saves its settings; Check runs the
 * account handshake and reports the result in a message box.
 */
#include "ui/CLastFMDlg.h"

#include "core/AppSettings.h"
#include "app/PrgAPI.h"
#include "tracking/LastFMServices.h"
#include "ui/AsideWork.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {
QString Text(PrgAPI& api, int id, const char* fallback) {
    return QString::fromStdString(api.StringOr(id, fallback));
}
}  // namespace

CLastFMDlg::CLastFMDlg(QWidget* parent) : QDialog(parent) {
    PrgAPI& api = *PrgAPI::Instance();
    LastFMServices* lfm = api.GetLastFMServices();
    // Read once here and passed, together with the box's text, to DigestFromPasswordBox whenever
    // Digest is asked.
    m_storedDigest = lfm->GetPassword();
    setWindowTitle(QStringLiteral("Last FM"));

    auto* layout = new QVBoxLayout(this);
    // The translated texts are HTML-escaped because the bold markup makes the label render its
    // text as rich text.
    auto* header = new QLabel(QStringLiteral("<b>%1</b><br>%2 - %3")
                                  .arg(Text(api, 451, "LastFM Scrobbler").toHtmlEscaped(),
                                       Text(api, 524, "Username").toHtmlEscaped(),
                                       Text(api, 525, "Password").toHtmlEscaped()),
                              this);
    layout->addWidget(header);
    auto* form = new QFormLayout;
    m_user = new QLineEdit(QString::fromStdString(lfm->GetUser()), this);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setMaxLength(kMaxChars);
    m_password = new QLineEdit(QString::fromStdString(LastFMServices::PasswordBoxText(m_storedDigest)), this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(kMaxChars);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(Text(api, 524, "Username"), m_user);
    form->addRow(Text(api, 525, "Password"), m_password);
    layout->addLayout(form);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(Text(api, 514, "OK"));
    box->button(QDialogButtonBox::Cancel)->setText(Text(api, 458, "Cancel"));
    m_check = box->addButton(Text(api, 527, "Check"), QDialogButtonBox::ActionRole);
    m_check->setObjectName(QStringLiteral("check"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CLastFMDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CLastFMDlg::reject);
    connect(m_check, &QPushButton::clicked, this, &CLastFMDlg::OnCheck);
}

bool CLastFMDlg::Show(QWidget* parent) {
    CLastFMDlg dlg(parent);
    return dlg.exec() == QDialog::Accepted;
}

// Cut to kMaxChars characters, the same limit set on the edit box.
std::string CLastFMDlg::User() const { return m_user->text().left(kMaxChars).toStdString(); }

std::string CLastFMDlg::Digest() const {
    return LastFMServices::DigestFromPasswordBox(m_password->text().toStdString(), m_storedDigest);
}

void CLastFMDlg::accept() {
    PrgAPI& api = *PrgAPI::Instance();
    LastFMServices* lfm = api.GetLastFMServices();
    lfm->SetUser(User());
    lfm->SetPassword(Digest());
    // The user and digest are set on the services either way; they are saved only when the program
    // has a settings store.
    if (AppSettings* settings = api.GetAppSettings()) lfm->SaveSettings(*settings);
    QDialog::accept();
}

void CLastFMDlg::OnCheck() {
    PrgAPI& api = *PrgAPI::Instance();
    const std::string user = User(), digest = Digest();
    bool ok = false;
    // An empty user or digest skips the handshake and reports failure at once.
    if (!user.empty() && !digest.empty()) {
        // The handshake blocks on the network: it runs aside while this dialog waits.
        m_check->setEnabled(false);
        InternetSession* net = api.GetInternetHandle();
        // ok is captured by reference and carries the handshake's result back once Run returns;
        // the button stays disabled until then.
        AsideWork::Run([&] { ok = LastFMServices::CheckAccount(net, user, digest); });
        m_check->setEnabled(true);
    }
    api.MessageBox(Text(api, ok ? 441 : 443, ok ? "Success" : "Failure").toStdString(), "Last FM",
                   PrgAPI::MB_OK | PrgAPI::MB_ICONWARNING);
}
