/*
 * Builds the login dialog and runs its password check, user password change and language switch.
 * The texts and stored passwords are globals shared with the settings code, so a language switch
 * saves them, reloads them and then sets the labels again. A valid login closes the dialog and
 * passes on first the account and then the request to show the main window. The password change
 * spans two clicks of one button, with its progress kept in a global flag.
 */
#include "app/Ui_Login.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "core/AppPaths.h"
#include "core/ui/Pictures.h"
#include "core/ui/WidgetKit.h"
#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/LanguageCombo.h"
#include "app/Startup.h"

bool passwordChangePending = false;

namespace {

// The frame just encloses the fixed layout below: 180 + 150 + a margin of 10 gives 340, and the
// last row gives 348 + 26 + 10 = 384.
constexpr int kFrameWidth = 340;
constexpr int kFrameHeight = 384;

} // namespace

bool isSixDigitPassword(const QString &text)
{
    if (text.size() != 6)
        return false;
    // A plain range test, because QChar::isDigit() would also accept digits of other scripts.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

Ui_Login::Ui_Login() : MyFramelessDialog(nullptr)
{
    content_ = new QWidget(this);
    addContentWidget(content_);
    frame_ = new QFrame(content_);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Raised);

    pictureLabel_ = new QLabel(frame_);
    languageLabel_ = new QLabel(frame_);
    userNameLabel_ = new QLabel(frame_);
    passwordLabel_ = new QLabel(frame_);
    languageCombo_ = makeListBox(frame_, "comboBox_Language");
    accountCombo_ = makeListBox(frame_, "comboBox_Account");
    passwordField_ = makeNamed<QLineEdit>(frame_, "lineEdit_Password");
    loginButton_ = makeNamed<QPushButton>(frame_, "pushButton_Login");
    editButton_ = makeNamed<QPushButton>(frame_, "pushButton_Edit");

    content_->setMinimumSize(kFrameWidth, kFrameHeight);
    frame_->setGeometry(0, 0, kFrameWidth, kFrameHeight);
    pictureLabel_->setGeometry(10, 10, 320, 180);
    languageLabel_->setGeometry(10, 210, 150, 26);
    languageCombo_->setGeometry(180, 210, 150, 26);
    userNameLabel_->setGeometry(10, 256, 150, 26);
    accountCombo_->setGeometry(180, 256, 150, 26);
    passwordLabel_->setGeometry(10, 302, 150, 26);
    passwordField_->setGeometry(180, 302, 150, 26);
    editButton_->setGeometry(10, 348, 150, 26);
    loginButton_->setGeometry(180, 348, 150, 26);

    const QString picture = programPath(QStringLiteral("/APP/Image/loginui_pic.png"));
    const QPixmap loaded = loadPicture(picture);
    // Without a loadable picture the label stays empty and login still works. Scaling ignores the
    // aspect ratio, so the picture fills the label exactly.
    if (!loaded.isNull())
        pictureLabel_->setPixmap(loaded.scaled(pictureLabel_->size()));

    // Enter in the password field is the login attempt (its returnPressed);
    // no button is the dialog's default, which would try a second time.
    loginButton_->setAutoDefault(false);
    editButton_->setAutoDefault(false);
    passwordField_->setFocus(Qt::OtherFocusReason);

    applyLanguageTexts(true);

    // Connected last, so filling the language combo never runs the switch.
    connect(languageCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Ui_Login::SLT_LanguageIndexChanged);
    connect(passwordField_, &QLineEdit::returnPressed, this, &Ui_Login::login_JudgePassword);
    connect(loginButton_, &QPushButton::clicked, this, &Ui_Login::login_JudgePassword);
    connect(editButton_, &QPushButton::clicked, this, &Ui_Login::modify_PasswordGet);
}

Ui_Login::~Ui_Login()
{
    // Does nothing when the save after the event loop has already run, since that clears the
    // shared flag.
    saveSettingsOnceAtExit();
}

void Ui_Login::applyLanguageTexts(bool build)
{
    if (build) {
        setFixedSize(kFrameWidth, kFrameHeight + 48);
        QSize box(1920, 1080);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            box = screen->geometry().size();
        // Larger screens count as 1920 x 1080, so there the window is centred in the top left
        // part: x = (1920 - 340) / 2 = 790, y = (1080 - 432) / 2 = 324.
        const int w = qMin(box.width(), 1920);
        const int h = qMin(box.height(), 1080);
        move((w - kFrameWidth) / 2, (h - (kFrameHeight + 48)) / 2);
        setTitleIcon(programPath(QStringLiteral("/APP/Image/loginui_logo.png")));
        passwordField_->setEchoMode(QLineEdit::Password);
    }

    setTitleText(Ui_Login_AppName);
    languageLabel_->setText(Slabel_Language);
    userNameLabel_->setText(Slabel_UserName);
    passwordLabel_->setText(Slabel_Password);
    loginButton_->setText(SpushButton_Login);
    editButton_->setText(SpushButton_Modify);

    fillLanguageCombo(languageCombo_, build);

    // Refilling puts the selection back on the first entry, so a language switch returns to the
    // administrator. The order matters: login_JudgePassword() takes index 0 as administrator and 1
    // as user.
    accountCombo_->clear();
    accountCombo_->addItem(ScomboBox_Admin);
    accountCombo_->addItem(ScomboBox_User);
}

void Ui_Login::SLT_LanguageIndexChanged(int index)
{
    // Qt reports -1 when the combo loses its selection; there is no language to switch to.
    if (index < 0)
        return;
    SLT_ReloadUILanguage(languageCombo_->itemText(index));
}

void Ui_Login::SLT_ReloadUILanguage(QString language)
{
    // Saving comes before the key changes, so it still runs under the old language. A text that
    // matches neither entry leaves the key alone, but the reload still happens.
    saveSettingsAndLanguage();
    if (language == ScomboBox_LanguageSelect[0])
        Key_LanguageIsEnglish = QStringLiteral("1");
    else if (language == ScomboBox_LanguageSelect[1])
        Key_LanguageIsEnglish = QStringLiteral("0");
    loadSettingsAndLanguage(true);
    applyLanguageTexts(false);
}

void Ui_Login::login_JudgePassword()
{
    const int account = accountCombo_->currentIndex();
    // An index other than 0 or 1, such as -1 for no selection, ends the attempt without a message.
    const QString *stored = account == 0 ? &Spassword_Admin : account == 1 ? &Spassword_User : nullptr;
    if (!stored)
        return;
    if (!verifyPassword(passwordField_->text(), *stored)) {
        showAppMessage(SMSG_InputPasswordError, this);
        return;
    }
    qCInfo(lcStartup) << "login accepted; showing main window";
    // For an instant no window is visible: the hand-over must not end the
    // event loop through quit-on-last-window-closed.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    close();
    // The account goes first, so that the main window has its rights set before it is shown.
    emit SGL_AccountLoggedIn(account);
    emit SGL_SETUP_UI_MAIN();
    // Restored only now: the connected slots run directly within the emits, so the main window has
    // been shown by this point.
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
}

void Ui_Login::modify_PasswordGet()
{
    // First click: the user's current password must be verified before a new one is accepted. The
    // administrator password cannot be changed here.
    if (!passwordChangePending) {
        if (accountCombo_->currentText() == ScomboBox_Admin) {
            showAppMessage(SMSG_AdminModidy, this);
        } else if (verifyPassword(passwordField_->text(), Spassword_User)) {
            passwordChangePending = true;
            passwordField_->clear();
            showAppMessage(SMSG_UserModifyPassword, this);
        } else {
            showAppMessage(SMSG_UserOriginalPassword, this);
        }
        return;
    }

    const QString candidate = passwordField_->text();
    // A rejected candidate leaves the flag set, so the next click takes another new password
    // without asking for the old one again.
    if (!isSixDigitPassword(candidate)) {
        passwordField_->clear();
        showAppMessage(SMSG_UserModifyPasswordFail, this);
        return;
    }
    passwordChangePending = false;
    // Holds the hashed form, which verifyPassword() checks later entries against.
    Spassword_User = hashPassword(candidate);
    // Written before the box says so: the change is in config.ini even when
    // the program ends while the box is open.
    saveSettingsAndLanguage();
    showAppMessage(SMSG_UserModifyPasswordOK, this);
}
