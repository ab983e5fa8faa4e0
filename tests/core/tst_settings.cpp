// Loading and saving the settings and the current language file, the language
// choice, and the login passwords.
#include <QtTest>

#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/UiTexts.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QStringList snapshot(const KeyBinding *table, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << *table[i].target;
    return out;
}

void restore(const KeyBinding *table, const QStringList &values)
{
    for (int i = 0; i < values.size(); ++i)
        *table[i].target = values.at(i);
}

// A config.ini with every entry at its built-in value, but the given entries
// replaced (plain passwords, as an older file holds them).
QByteArray configWith(const QMap<QString, QString> &changes)
{
    QByteArray out;
    for (const KeyBinding &b : ConfigKeyTable) {
        const QString key = QLatin1String(b.key);
        out += QByteArray(b.key) + '=' + changes.value(key, *b.target).toUtf8() + "\r\n";
    }
    return out;
}

} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir_;
    QStringList configDefaults_, languageDefaults_;
    QString hashedInitial_;

private slots:
    void initTestCase()
    {
        configDefaults_ = snapshot(ConfigKeyTable, kConfigKeyCount);
        languageDefaults_ = snapshot(LanguageKeyTable, kLanguageKeyCount);
        hashedInitial_ = hashPassword(initialPassword());
    }

    void init()
    {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        qputenv("MATRIX_CONSOLE_HOME", dir_->path().toLocal8Bit());
        restore(ConfigKeyTable, configDefaults_);
        restore(LanguageKeyTable, languageDefaults_);
        // Hashing takes a noticeable time by design; tests about other things
        // start from passwords that are hashed already.
        Spassword_Admin = Spassword_User = hashedInitial_;
    }

    void cleanupTestCase() { qunsetenv("MATRIX_CONSOLE_HOME"); }

    void builtInSettings()
    {
        QCOMPARE(int(sizeof(ConfigKeyTable) / sizeof(ConfigKeyTable[0])), 44);
        QSet<QString> keys;
        for (const KeyBinding &b : ConfigKeyTable)
            keys.insert(QLatin1String(b.key));
        QCOMPARE(keys.size(), 44);
        QCOMPARE(QLatin1String(ConfigKeyTable[0].key), QLatin1String("Key_LanguageIsEnglish"));
        QCOMPARE(QLatin1String(ConfigKeyTable[13].key), QLatin1String("SP_Name"));
        QCOMPARE(QLatin1String(ConfigKeyTable[35].key), QLatin1String("SMV_Item_Window_BG[3]"));
        QCOMPARE(QLatin1String(ConfigKeyTable[43].key), QLatin1String("PREVIEW_Searchmode"));
        QCOMPARE(SP_Name, QStringLiteral("ttyUSB0"));
        QCOMPARE(SMV_Item_Window_BG[3], QStringLiteral("218,165,32,255"));
        QCOMPARE(configDefaults_.at(11), initialPassword());
        QCOMPARE(configDefaults_.at(12), QStringLiteral(MC_INITIAL_PASSWORD));
        QVERIFY(configFilePath().startsWith(dir_->path() + QStringLiteral("/APP/ConfigFile/")));
    }

    void firstSaveCreatesFolderAndFiles()
    {
        restore(ConfigKeyTable, configDefaults_);
        QVERIFY(saveSettingsAndLanguage());
        const QByteArray config = readAll(configFilePath());
        QCOMPARE(config.count("\r\n"), 44);
        QCOMPARE(config.count('\n'), 44);
        QVERIFY(config.startsWith("Key_LanguageIsEnglish=1\r\n"));
        QVERIFY(config.contains("\r\nSP_Name=ttyUSB0\r\n"));
        QVERIFY(!config.contains(MC_INITIAL_PASSWORD));
        QVERIFY(config.contains("\r\nSpassword_Admin=pbkdf2-sha256$"));
        QVERIFY(verifyPassword(initialPassword(), Spassword_User));
        QCOMPARE(QFileInfo(configFilePath()).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
        const QByteArray english = readAll(englishLanguageFilePath());
        QCOMPARE(english.count("\r\n"), 885);
        QVERIFY(!english.startsWith("\xef\xbb\xbf"));
        QVERIFY(!QFile::exists(otherLanguageFilePath()));
    }

    void saveAndLoadRoundTrip()
    {
        SP_RemoteIp = QStringLiteral("10.0.0.9");
        S_InputName[2] = QStringLiteral("cam = left ");
        Ui_Login_AppName = QStringLiteral(" Login ");
        QVERIFY(saveSettingsAndLanguage());
        restore(ConfigKeyTable, configDefaults_);
        restore(LanguageKeyTable, languageDefaults_);
        loadSettingsAndLanguage(false);
        QCOMPARE(Spassword_Admin, hashedInitial_);
        QCOMPARE(SP_RemoteIp, QStringLiteral("10.0.0.9"));
        QCOMPARE(S_InputName[2], QStringLiteral("cam = left "));
        QCOMPARE(Ui_Login_AppName, QStringLiteral(" Login "));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
    }

    void noConfigReadsNothing()
    {
        QVERIFY(writeBytes(englishLanguageFilePath(), "S_HighLow[0]=Hoch\r\n"));
        loadSettingsAndLanguage(false);
        QCOMPARE(S_HighLow[0], QStringLiteral("High"));
    }

    void languageOnlyLeavesSettings()
    {
        QVERIFY(writeBytes(configFilePath(), configWith({{"SP_RemotePort", "4000"}})));
        QVERIFY(writeBytes(englishLanguageFilePath(), "S_HighLow[0]=Hoch\r\n"));
        loadSettingsAndLanguage(true);
        QCOMPARE(SP_RemotePort, QStringLiteral("2000"));
        QCOMPARE(S_HighLow[0], QStringLiteral("Hoch"));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("englishPresent");
        QTest::addColumn<bool>("otherPresent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flagAfter");
        QTest::newRow("English") << "1" << true << true << "E" << "1";
        QTest::newRow("other") << "0" << true << true << "O" << "0";
        QTest::newRow("any other value selects other") << "yes" << true << true << "O" << "yes";
        QTest::newRow("other missing") << "0" << true << false << "E" << "1";
        QTest::newRow("English missing") << "1" << false << true << "O" << "0";
        QTest::newRow("neither") << "0" << false << false << "High" << "1";
    }

    void languageChoice()
    {
        QFETCH(QString, flag);
        QFETCH(bool, englishPresent);
        QFETCH(bool, otherPresent);
        QFETCH(QString, text);
        QFETCH(QString, flagAfter);
        QVERIFY(writeBytes(configFilePath(), configWith({{"Key_LanguageIsEnglish", flag}})));
        if (englishPresent)
            QVERIFY(writeBytes(englishLanguageFilePath(), "S_HighLow[0]=E\r\n"));
        if (otherPresent)
            QVERIFY(writeBytes(otherLanguageFilePath(), "S_HighLow[0]=O\r\n"));
        loadSettingsAndLanguage(false);
        QCOMPARE(S_HighLow[0], text);
        QCOMPARE(Key_LanguageIsEnglish, flagAfter);

        // The next save writes the language file the flag now names, and only it.
        QVERIFY(saveSettingsAndLanguage());
        QCOMPARE(QFile::exists(englishLanguageFilePath()), englishPresent || flagAfter == QLatin1String("1"));
        QCOMPARE(QFile::exists(otherLanguageFilePath()), otherPresent || flagAfter != QLatin1String("1"));
        QVERIFY(readAll(currentLanguageFilePath()).startsWith("S_HighLow[0]=" + text.toUtf8() + "\r\n"));
    }

    void shortConfigKeepsLaterEntries()
    {
        QByteArray config = configWith({{"Key_UI_Login", "0"}, {"Key_UI_OSD", "0"}});
        QList<QByteArray> lines = config.split('\n');
        lines.removeAt(2); // the third line
        QVERIFY(writeBytes(configFilePath(), lines.join('\n')));
        loadSettingsAndLanguage(false);
        QCOMPARE(Key_UI_Login, QStringLiteral("0"));
        QCOMPARE(Key_UI_OSD, QStringLiteral("1"));
    }

    void plainPasswordFromOldFile()
    {
        QVERIFY(writeBytes(configFilePath(), configWith({{"Spassword_Admin", MC_INITIAL_PASSWORD},
                                                         {"Spassword_User", "123456"}})));
        loadSettingsAndLanguage(false);
        QVERIFY(verifyPassword(QStringLiteral("123456"), Spassword_User));
        QVERIFY(!verifyPassword(QStringLiteral("123457"), Spassword_User));
        QVERIFY(!verifyPassword(QStringLiteral("12345"), Spassword_User));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));

        QVERIFY(saveSettingsAndLanguage());
        const QByteArray config = readAll(configFilePath());
        QVERIFY(!config.contains("123456"));
        QVERIFY(!config.contains(MC_INITIAL_PASSWORD));
        const QList<QByteArray> lines = config.split('\n');
        QVERIFY(lines.at(11).startsWith("Spassword_Admin=pbkdf2-sha256$"));
        QVERIFY(lines.at(12).startsWith("Spassword_User=pbkdf2-sha256$"));

        restore(ConfigKeyTable, configDefaults_);
        loadSettingsAndLanguage(false);
        QVERIFY(isHashedPassword(Spassword_User));
        QVERIFY(verifyPassword(QStringLiteral("123456"), Spassword_User));
        QVERIFY(!verifyPassword(QStringLiteral("654321"), Spassword_User));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
        QVERIFY(!verifyPassword(QStringLiteral("123456"), Spassword_Admin));
    }

    void hashedForm()
    {
        const QString a = hashPassword(QStringLiteral("246810"));
        const QString b = hashPassword(QStringLiteral("246810"));
        QVERIFY(a != b); // fresh salt each time
        const QStringList parts = a.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QVERIFY(parts.at(1).toInt() >= 100000);
        QCOMPARE(parts.at(2).size(), 32);
        QCOMPARE(parts.at(3).size(), 64);
        QVERIFY(verifyPassword(QStringLiteral("246810"), a));
        QVERIFY(verifyPassword(QStringLiteral("246810"), b));
        QVERIFY(!verifyPassword(QStringLiteral("246811"), a));
        QVERIFY(!verifyPassword(QString(), a));
    }

    void damagedHashVerifiesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("no fields") << "pbkdf2-sha256$";
        QTest::newRow("bad count") << "pbkdf2-sha256$x$00$00";
        QTest::newRow("huge count") << "pbkdf2-sha256$2000000000$00$00";
        QTest::newRow("odd hex") << "pbkdf2-sha256$1$0$00";
        QTest::newRow("not hex") << "pbkdf2-sha256$1$zz$00";
        QTest::newRow("empty hash") << "pbkdf2-sha256$1$00$";
    }

    void damagedHashVerifiesNothing()
    {
        QFETCH(QString, stored);
        QVERIFY(isHashedPassword(stored));
        QVERIFY(!verifyPassword(stored, stored));
        QVERIFY(!verifyPassword(QString(), stored));
    }
};

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
