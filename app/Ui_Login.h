#pragma once

#include <QString>

#include "core/ui/FramelessWindow.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: two fixed accounts (administrator and user), the user
// password change in two steps and a language selector. A valid login closes
// the window and emits SGL_SETUP_UI_MAIN.
class Ui_Login : public MyFramelessDialog
{
    Q_OBJECT
public:
    Ui_Login();
    ~Ui_Login() override;

    // build true: size, position, icon and language entries as well.
    void applyLanguageTexts(bool build);

    // The account of the last valid login: 0 administrator, 1 user, -1 none.

signals:
    // Emitted just before SGL_SETUP_UI_MAIN with the account that logged in.
    void SGL_AccountLoggedIn(int account);
    void SGL_SETUP_UI_MAIN();

public slots:
    void SLT_ReloadUILanguage(QString language);
    void login_JudgePassword();
    void modify_PasswordGet();

private slots:
    void SLT_LanguageIndexChanged(int index);

private:
    QWidget *content_ = nullptr;
    QFrame *frame_ = nullptr;
    QLabel *pictureLabel_ = nullptr;
    QLabel *languageLabel_ = nullptr;
    QLabel *userNameLabel_ = nullptr;
    QLabel *passwordLabel_ = nullptr;
    QComboBox *languageCombo_ = nullptr;
    QComboBox *accountCombo_ = nullptr;
    QLineEdit *passwordField_ = nullptr;
    QPushButton *loginButton_ = nullptr;
    QPushButton *editButton_ = nullptr;
};

// True for exactly six characters, each an ASCII digit '0' to '9'.
bool isSixDigitPassword(const QString &text);

// The user password has been verified by a first "Edit"; the next "Edit"
// takes the new password. Lives for the whole run.
extern bool passwordChangePending;
