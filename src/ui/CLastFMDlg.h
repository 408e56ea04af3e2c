#pragma once
// The Last.fm account dialog of the main options page: user name and password, a "Check"
// that tries a handshake, and OK that gives both to the program's Last.fm client. The
// password is kept only as its digest; a stored one shows as "******" and stays unless the
// user types a new password.
#include <QDialog>

class QLineEdit;
class QPushButton;

class CLastFMDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 29;

    explicit CLastFMDlg(QWidget* parent = nullptr);
    // Modal; true on OK.
    static bool Show(QWidget* parent);

    // The user name and password digest the boxes hold now.
    std::string User() const;
    std::string Digest() const;

    void accept() override;

private:
    void OnCheck();

    std::string m_storedDigest;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_check;
};
