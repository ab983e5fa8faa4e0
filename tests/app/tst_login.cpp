// The login window: password check, the two-step user password change and
// the stored (hashed) password across a restart.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/UiTexts.h"
#include "app/AppMessages.h"
#include "app/Startup.h"
#include "app/Ui_Login.h"
#include "tests/support/AppTestHome.h"

// These three lookups go by object name. findChild returns null when no child has that name and
// type, so renaming one of these widgets in the login window makes the tests dereference null
// instead of failing with a readable message.
QComboBox *languageCombo(const Ui_Login &login)
{
    return login.findChild<QComboBox *>(QStringLiteral("comboBox_Language"));
}

QComboBox *accountCombo(const Ui_Login &login)
{
    return login.findChild<QComboBox *>(QStringLiteral("comboBox_Account"));
}

QLineEdit *passwordField(const Ui_Login &login)
{
    return login.findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"));
}

// The cases drive a real Ui_Login through its slots or through key events, and judge it by
// signals, visibility, recorded messages and the global settings. Passwords, the pending flag and
// the language flag are process-wide and outlive a window, so init puts the account state back
// before a case starts.
class tst_Login : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // Texts that reached the message sink since the last reset, in order. Tests compare the whole
    // list, so a surplus message fails as surely as a missing one.
    QStringList messages;
    QString initialHash; // hashing is slow by design: once per run
    QByteArray configWhenChangeShown; // config.ini as the success message appeared

    // Gives both accounts the same known password and ends a half-finished change. Without
    // clearing passwordChangePending, a refused row of userPasswordChange would leave the flag
    // set, and the first modify_PasswordGet of the next row would be taken as the second step.
    void resetAccounts()
    {
        passwordChangePending = false;
        Spassword_Admin = initialHash;
        Spassword_User = initialHash;
        messages.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(apptest::makeRuntimeHome(home));
        // One hash is computed here and assigned to both accounts before each case, which keeps
        // the slow hashing out of the per-row set-up.
        initialHash = hashPassword(initialPassword());
        saveSettingsOnExit = false; // nothing of this test is an exit
        // The sink takes the place of a message box, so nothing waits for a click. It also reads
        // config.ini while the success message is being raised; a save that came after the message
        // would leave older content in configWhenChangeShown.
        setAppMessageSink([this](const QString &text, QWidget *) {
            messages << text;
            if (text == SMSG_UserModifyPasswordOK)
                configWhenChangeShown = apptest::readAll(configFilePath());
        });
        QVERIFY(isSixDigitPassword(initialPassword()));
    }

    // Qt Test calls init before each test function and again before each data row, so rows do not
    // inherit passwords or messages from one another.
    void init() { resetAccounts(); }

    void sixDigitRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("six ascii digits") << "123456" << true;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("letter") << "12345a" << false;
        QTest::newRow("blank inside") << "123 56" << false;
        // Full-width and Arabic-Indic digits count as digits for QChar::isDigit, and both texts
        // are six characters long. These two rows therefore fail if the rule is ever written with
        // a Unicode digit test instead of the range '0' to '9'.
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４５６") << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤٥٦") << false;
        QTest::newRow("empty") << "" << false;
    }

    void sixDigitRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isSixDigitPassword(text), accepted);
    }

    void loginCheck_data()
    {
        // The account is the index in the account combo box: 0 is the administrator and 1 the
        // user.
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("admin right") << 0 << initialPassword() << true;
        QTest::newRow("user right") << 1 << initialPassword() << true;
        // "000000" satisfies the six-digit rule, so this refusal has to come from comparing
        // passwords and not from the format.
        QTest::newRow("admin wrong") << 0 << "000000" << false;
        // The typed text must be compared as it stands; trimming it before the check would let
        // this row in.
        QTest::newRow("trailing blank") << 1 << initialPassword() + " " << false;
        QTest::newRow("empty") << 0 << "" << false;
    }

    void loginCheck()
    {
        QFETCH(int, account);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Ui_Login login;
        login.applyLanguageTexts(false);
        login.show();
        // A QSignalSpy records from its construction on, so both spies have to exist before
        // login_JudgePassword runs.
        QSignalSpy shown(&login, &Ui_Login::SGL_SETUP_UI_MAIN);
        QSignalSpy who(&login, &Ui_Login::SGL_AccountLoggedIn);
        accountCombo(login)->setCurrentIndex(account);
        passwordField(login)->setText(typed);
        login.login_JudgePassword();
        QCOMPARE(shown.count(), accepted ? 1 : 0);
        QCOMPARE(login.isVisible(), !accepted);
        if (accepted) {
            // First emission, first argument: the account index that was logged in, which must
            // match the chosen combo entry.
            QCOMPARE(who.at(0).at(0).toInt(), account);
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages, QStringList{SMSG_InputPasswordError});
            QCOMPARE(passwordField(login)->text(), typed); // the field keeps its text
        }
    }

    void plainPasswordFromOlderFileStillWorks()
    {
        // The stored value is replaced by plain text instead of a hash. The check has to tell the
        // two forms apart and still accept the matching input.
        Spassword_User = QStringLiteral("246810");
        Ui_Login login;
        QSignalSpy shown(&login, &Ui_Login::SGL_SETUP_UI_MAIN);
        accountCombo(login)->setCurrentIndex(1);
        passwordField(login)->setText("246810");
        login.login_JudgePassword();
        QCOMPARE(shown.count(), 1);
    }

    // Even with the right administrator password the first step is refused with a single message.
    // The pending flag stays false, so a following call would again start at step one.
    void adminPasswordCannotBeChanged()
    {
        Ui_Login login;
        accountCombo(login)->setCurrentIndex(0);
        passwordField(login)->setText(initialPassword());
        login.modify_PasswordGet();
        QCOMPARE(messages, QStringList{SMSG_AdminModidy});
        QVERIFY(!passwordChangePending);
    }

    void userPasswordChange_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("replacement");
        // The full message sequence of a row. Two entries mean the current password was accepted
        // and the replacement was then judged; one entry means the change stopped at the current
        // password.
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<bool>("changed");
        QTest::newRow("six ascii digits")
            << initialPassword() << "654321"
            << QStringList{SMSG_UserModifyPassword, SMSG_UserModifyPasswordOK} << true;
        QTest::newRow("five digits") << initialPassword() << "65432"
                                     << QStringList{SMSG_UserModifyPassword, SMSG_UserModifyPasswordFail}
                                     << false;
        QTest::newRow("full-width digits")
            << initialPassword() << QString::fromUtf8("６５４３２１")
            << QStringList{SMSG_UserModifyPassword, SMSG_UserModifyPasswordFail} << false;
        QTest::newRow("wrong current password")
            << "999999" << "654321" << QStringList{SMSG_UserOriginalPassword} << false;
    }

    // modify_PasswordGet serves both steps, and passwordChangePending tells which one is due. For
    // "five digits" the first call accepts the initial password and sets the flag, the second
    // refuses "65432", and the old password still verifies afterwards.
    void userPasswordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, replacement);
        QFETCH(QStringList, expectedMessages);
        QFETCH(bool, changed);
        Ui_Login login;
        accountCombo(login)->setCurrentIndex(1);
        passwordField(login)->setText(current);
        login.modify_PasswordGet();
        if (passwordChangePending) {
            // The same field takes the current and the new password, so step one must empty it
            // before the replacement is typed.
            QVERIFY(passwordField(login)->text().isEmpty());
            passwordField(login)->setText(replacement);
            login.modify_PasswordGet();
        }
        QCOMPARE(messages, expectedMessages);
        QCOMPARE(verifyPassword(replacement, Spassword_User), changed);
        QCOMPARE(verifyPassword(initialPassword(), Spassword_User), !changed);
        // With a single message the first step failed and the flag was not set, so comparing it
        // with !changed would be wrong there.
        if (expectedMessages.size() == 2)
            QCOMPARE(passwordChangePending, !changed); // a refused one stays pending
        QVERIFY(isHashedPassword(Spassword_User));
    }

    // The change belongs to the user account from step one on. Moving the combo box to the
    // administrator in between must not send the new password to Spassword_Admin.
    void secondStepIgnoresAccountChoice()
    {
        Ui_Login login;
        accountCombo(login)->setCurrentIndex(1);
        passwordField(login)->setText(initialPassword());
        login.modify_PasswordGet();
        QVERIFY(passwordChangePending);
        accountCombo(login)->setCurrentIndex(0);
        passwordField(login)->setText("112233");
        login.modify_PasswordGet();
        QVERIFY(verifyPassword("112233", Spassword_User));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
    }

    void newPasswordSurvivesRestart()
    {
        Ui_Login login;
        accountCombo(login)->setCurrentIndex(1);
        passwordField(login)->setText(initialPassword());
        login.modify_PasswordGet();
        passwordField(login)->setText("908172");
        login.modify_PasswordGet();
        QCOMPARE(messages.last(), SMSG_UserModifyPasswordOK);

        // The change was written at once, hashed, before the message said
        // so: a new run reads it back.
        const QByteArray config = apptest::readAll(configFilePath());
        // Equal contents show that the file was complete when the message appeared and was not
        // written again afterwards.
        QCOMPARE(configWhenChangeShown, config);
        QVERIFY(config.contains("Spassword_User=pbkdf2"));
        QVERIFY(!config.contains("908172"));
        // The value in memory is spoiled on purpose, so the later login can succeed only if
        // loading brought the new password back from config.ini.
        Spassword_User = QStringLiteral("stale");
        loadSettingsAndLanguage(false);

        Ui_Login restarted;
        QSignalSpy shown(&restarted, &Ui_Login::SGL_SETUP_UI_MAIN);
        accountCombo(restarted)->setCurrentIndex(1);
        passwordField(restarted)->setText(initialPassword());
        restarted.login_JudgePassword();
        // The old password is tried first and must not log in. The same window then accepts the
        // new one, taking the count from 0 to 1.
        QCOMPARE(shown.count(), 0);
        passwordField(restarted)->setText("908172");
        restarted.login_JudgePassword();
        QCOMPARE(shown.count(), 1);
    }

    void handOverKeepsEventLoopRunning()
    {
        // For an instant after a valid login no window is visible; the event
        // loop must go on and the next window take over.
        Ui_Login login;
        QWidget next;
        connect(&login, &Ui_Login::SGL_SETUP_UI_MAIN, &next, [&next] { next.show(); });
        login.show();
        bool nextShown = false;
        // A zero timer fires once exec is running, so the login and the hand-over happen inside a
        // live event loop.
        QTimer::singleShot(0, &login, [&] {
            passwordField(login)->setText(initialPassword());
            login.login_JudgePassword();
        });
        // The exit code 7 tells this planned end from an early one: if hiding the login window had
        // quit the application, exec would return 0.
        QTimer::singleShot(300, &login, [&] {
            nextShown = next.isVisible();
            QCoreApplication::exit(7);
        });
        QCOMPARE(QCoreApplication::exec(), 7);
        QVERIFY(nextShown);
        QVERIFY(!login.isVisible());
        // The loop must survive with this setting still on, because closing the last window is
        // what normally ends the program.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    // Keys typed on the shown window go where the operator's keys go: to the
    // widget with the focus. No key reaches the title bar's Close button.
    void keysOnTheWindow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        // Counts error messages, not key presses, which is why the right password has 0.
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter on a fresh window") << "" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("keypad Enter") << "" << int(Qt::Key_Enter) << 1 << false;
        // The password field has the focus, so Space goes in as text and presses no button. The
        // extra Enter at the end of the test then makes the first attempt, 0 + 1.
        QTest::newRow("Space on a fresh window") << "" << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("wrong password, Enter") << "000000" << int(Qt::Key_Return) << 1 << false;
        QTest::newRow("right password, Enter") << initialPassword() << int(Qt::Key_Return) << 0 << true;
    }

    void keysOnTheWindow()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, attempts);
        QFETCH(bool, accepted);
        Ui_Login login;
        login.applyLanguageTexts(false);
        QSignalSpy shown(&login, &Ui_Login::SGL_SETUP_UI_MAIN);
        login.show();
        // Key events sent to the window go on to its focus widget, and that is dependable only
        // once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(passwordField(login)));
        // The keys go to the QWindow and not to a widget, so Qt's own focus handling picks the
        // receiver. Sending them to the field directly would hide a wrong initial focus.
        for (const QChar c : typed)
            QTest::keyClick(login.windowHandle(), c.toLatin1());
        QTest::keyClick(login.windowHandle(), Qt::Key(key));
        QCOMPARE(shown.count(), accepted ? 1 : 0);
        QCOMPARE(login.isVisible(), !accepted);
        QCOMPARE(messages.size(), attempts); // one attempt per Enter, never two
        for (const QString &m : messages)
            QCOMPARE(m, SMSG_InputPasswordError);
        // A second Enter after the message is one more attempt, and the
        // window is still there for it.
        if (!accepted) {
            QTest::keyClick(login.windowHandle(), Qt::Key_Return);
            QVERIFY(login.isVisible());
            QCOMPARE(messages.size(), attempts + 1);
        }
    }

    void languageSwitchSavesFirstAndKeepsAdmin()
    {
        Key_LanguageIsEnglish = QStringLiteral("1");
        loadSettingsAndLanguage(true);
        Ui_Login login;
        QCOMPARE(languageCombo(login)->count(), 2);
        accountCombo(login)->setCurrentIndex(1);
        // With the file gone, its existence after the switch proves that the switch itself wrote
        // it.
        QFile::remove(configFilePath());
        languageCombo(login)->setCurrentIndex(1);
        QVERIFY(QFile::exists(configFilePath()));
        QVERIFY(apptest::readAll(configFilePath()).startsWith("Key_LanguageIsEnglish=1\r\n"));
        // The file holds 1 while the setting in memory is already 0, so the save came before the
        // change. Combo index 0 goes with "1" and index 1 with "0".
        QCOMPARE(Key_LanguageIsEnglish, QStringLiteral("0"));
        // The user account was chosen before the switch; refilling the combo box for the new
        // language must end on the administrator again.
        QCOMPARE(accountCombo(login)->currentIndex(), 0);
        languageCombo(login)->setCurrentIndex(0);
        QCOMPARE(Key_LanguageIsEnglish, QStringLiteral("1"));
    }
};

// The generated main creates a QApplication, which the widgets need. The .moc include follows
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_Login)
#include "tst_login.moc"
