// Loading and saving the settings and the current language file, the language
// choice, and the login passwords.
#include <QtTest>

#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/StatusWarnings.h"
#include "core/UiTexts.h"

#include <sys/stat.h>

namespace {

// Gives the text "<missing>" for a file that cannot be opened, so a comparison with the expected
// bytes fails visibly instead of passing for an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folder first, because init() hands over a folder with nothing in it. The
// result is true when the whole of the data was accepted; the QFile closes on return, so the code
// under test finds a finished file.
bool writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Copies the strings behind the table's target pointers in table order, so position i in the list
// belongs to entry i. restore() and the index checks in builtInSettings() depend on that order.
QStringList snapshot(const KeyBinding *table, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << *table[i].target;
    return out;
}

// Writes the values back by position. The loop runs over the list, not the table, so the list must
// come from snapshot() on the same table; a longer one would run past the table's end.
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
        // An entry without a replacement takes what its variable holds at this moment. A test must
        // therefore build the file before it alters variables, and after init() a password left
        // out of the changes is written in its hashed form. A key that is not in the table has no
        // effect.
        out += QByteArray(b.key) + '=' + changes.value(key, *b.target).toUtf8() + "\r\n";
    }
    return out;
}

} // namespace

// The settings and texts are global variables reached through ConfigKeyTable and LanguageKeyTable,
// so a test could see what the one before it left there. QtTest calls init() ahead of each test
// and each data row; it supplies an empty program folder and puts the variables back. A typical
// test writes files into that folder, calls loadSettingsAndLanguage() or
// saveSettingsAndLanguage(), then compares variables, file bytes and the warnings from
// takeStatusWarnings(). init() does not empty those warnings, so a test that counts them has to do
// it first.
class tst_Settings : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> dir_;
    // Built-in values in table order. The two passwords in configDefaults_ are plain text, so
    // restoring that list undoes the hashed passwords set by init().
    QStringList configDefaults_, languageDefaults_;
    QString hashedInitial_;

private slots:
    // Runs once before the tests, while the variables still hold their built-in values; a snapshot
    // taken after a load would record file values as defaults. The one hash made here is shared by
    // the tests that are not about hashing.
    void initTestCase()
    {
        configDefaults_ = snapshot(ConfigKeyTable, kConfigKeyCount);
        languageDefaults_ = snapshot(LanguageKeyTable, kLanguageKeyCount);
        hashedInitial_ = hashPassword(initialPassword());
    }

    void init()
    {
        // Replacing the pointer deletes the previous test's folder and its files. The path is a
        // new one each time, so the environment variable has to be set again before a test asks
        // for configFilePath().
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
        // A set drops duplicates: with one key used twice it would hold 43 entries, not 44.
        QSet<QString> keys;
        for (const KeyBinding &b : ConfigKeyTable)
            keys.insert(QLatin1String(b.key));
        QCOMPARE(keys.size(), 44);
        // These indexes are also line numbers, counted from 0, in the saved config.ini. Inserting
        // or moving a table entry shifts the later ones and makes these checks fail.
        QCOMPARE(QLatin1String(ConfigKeyTable[0].key), QLatin1String("Key_LanguageIsEnglish"));
        QCOMPARE(QLatin1String(ConfigKeyTable[13].key), QLatin1String("SP_Name"));
        QCOMPARE(QLatin1String(ConfigKeyTable[35].key), QLatin1String("SMV_Item_Window_BG[3]"));
        QCOMPARE(QLatin1String(ConfigKeyTable[43].key), QLatin1String("PREVIEW_Searchmode"));
        QCOMPARE(SP_Name, QStringLiteral("ttyUSB0"));
        QCOMPARE(SMV_Item_Window_BG[3], QStringLiteral("218,165,32,255"));
        // Entries 11 and 12 are the two passwords. They are checked in the snapshot because init()
        // has already put hashes into the variables themselves.
        QCOMPARE(configDefaults_.at(11), initialPassword());
        QCOMPARE(configDefaults_.at(12), QStringLiteral(MC_INITIAL_PASSWORD));
        QVERIFY(configFilePath().startsWith(dir_->path() + QStringLiteral("/APP/ConfigFile/")));
    }

    void firstSaveCreatesFolderAndFiles()
    {
        // Brings back the plain passwords that init() replaced. No load comes before this save, so
        // the test shows that plain text held in memory does not reach the file.
        restore(ConfigKeyTable, configDefaults_);
        QVERIFY(saveSettingsAndLanguage());
        const QByteArray config = readAll(configFilePath());
        // Equal counts for CR LF and for LF alone mean that each line feed follows a carriage
        // return and that no value added a line break of its own.
        QCOMPARE(config.count("\r\n"), 44);
        QCOMPARE(config.count('\n'), 44);
        QVERIFY(config.startsWith("Key_LanguageIsEnglish=1\r\n"));
        // The CR LF in front ties the match to the start of a line; without it a longer key ending
        // in the same letters would also match.
        QVERIFY(config.contains("\r\nSP_Name=ttyUSB0\r\n"));
        QVERIFY(!config.contains(MC_INITIAL_PASSWORD));
        QVERIFY(config.contains("\r\nSpassword_Admin=pbkdf2-sha256$"));
        QVERIFY(verifyPassword(initialPassword(), Spassword_User));
        // The mask keeps the user, group and other bits and drops Qt's separate owner bits
        // (0x7000). What remains must be 0x0600: read and write for the user and nothing for group
        // or others, since the file holds password hashes.
        QCOMPARE(QFileInfo(configFilePath()).permissions() & 0x0777,
                 QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser));
        const QByteArray english = readAll(englishLanguageFilePath());
        QCOMPARE(english.count("\r\n"), 942);
        QVERIFY(!english.startsWith("\xef\xbb\xbf"));
        // The built-in flag is "1", so the save writes the English file and must not create the
        // other one.
        QVERIFY(!QFile::exists(otherLanguageFilePath()));
    }

    void saveAndLoadRoundTrip()
    {
        SP_RemoteIp = QStringLiteral("10.0.0.9");
        // The value has an equals sign inside and a blank at its end, so the reader must split at
        // the first '=' and must not trim. Ui_Login_AppName adds a leading blank to the same
        // check.
        S_InputName[2] = QStringLiteral("cam = left ");
        Ui_Login_AppName = QStringLiteral(" Login ");
        QVERIFY(saveSettingsAndLanguage());
        // Without this reset the comparisons below would pass on values still in memory, even if
        // the load had read nothing.
        restore(ConfigKeyTable, configDefaults_);
        restore(LanguageKeyTable, languageDefaults_);
        loadSettingsAndLanguage(false);
        // Equality with the very same hash shows that a stored hash is taken as it is. Hashing
        // again would use a new salt and give a different string.
        QCOMPARE(Spassword_Admin, hashedInitial_);
        QCOMPARE(SP_RemoteIp, QStringLiteral("10.0.0.9"));
        QCOMPARE(S_InputName[2], QStringLiteral("cam = left "));
        QCOMPARE(Ui_Login_AppName, QStringLiteral(" Login "));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
    }

    // A full load without config.ini stops before the language file as well: the text stays "High"
    // although the file beside it says "Hoch".
    void noConfigReadsNothing()
    {
        QVERIFY(writeBytes(englishLanguageFilePath(), "S_HighLow[0]=Hoch\r\n"));
        loadSettingsAndLanguage(false);
        QCOMPARE(S_HighLow[0], QStringLiteral("High"));
    }

    // With true as argument the load takes the texts and passes over config.ini, so the port keeps
    // its built-in 2000 while the file says 4000.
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
        // The flag column is what config.ini says; the next two tell which language files exist.
        // text is the expected first UI text and flagAfter the expected flag once the load is
        // done. The flag changes when the file it names is absent: "0" with just the English file
        // gives "E" and "1". With neither file the built-in English text applies and the flag ends
        // at "1".
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("englishPresent");
        QTest::addColumn<bool>("otherPresent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flagAfter");
        QTest::newRow("English") << "1" << true << true << "E" << "1";
        QTest::newRow("other") << "0" << true << true << "O" << "0";
        // Anything but "1" selects the other language, and the odd value is kept as it is, not
        // turned into "0".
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
        // A language file exists after the save if it was there before or if the flag now names
        // it. In the row "neither" flagAfter is "1", so the English file appears and the other one
        // does not.
        QCOMPARE(QFile::exists(englishLanguageFilePath()), englishPresent || flagAfter == QLatin1String("1"));
        QCOMPARE(QFile::exists(otherLanguageFilePath()), otherPresent || flagAfter != QLatin1String("1"));
        QVERIFY(readAll(currentLanguageFilePath()).startsWith("S_HighLow[0]=" + text.toUtf8() + "\r\n"));
    }

    // Small damage costs no setting: lines away from their place are found
    // by key, only what is nowhere takes its built-in value, and the save
    // keeps the damaged file beside the new one and says so.
    void damagedConfigKeepsSettings_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("third line lost") << "lost";
        QTest::newRow("a line doubled") << "doubled";
        QTest::newRow("two lines swapped") << "swapped";
    }

    void damagedConfigKeepsSettings()
    {
        QFETCH(QString, damage);
        const QByteArray config = configWith({{"Key_UI_Login", "0"}, {"Key_UI_OSD", "0"}, {"SP_RemoteIp", "10.1.2.3"},
                                              {"PREVIEW_Searchmode", "1"}});
        // Splitting at LF leaves the CR on each line and an empty last element, 45 elements for 44
        // entries. Joining with LF therefore gives back the original bytes apart from the damage
        // done in between.
        QList<QByteArray> lines = config.split('\n');
        if (damage == "lost")
            lines.removeAt(2);
        else if (damage == "doubled")
            lines.insert(5, lines.at(5));
        else
            lines.swapItemsAt(20, 21);
        const QByteArray damaged = lines.join('\n');
        QVERIFY(writeBytes(configFilePath(), damaged));
        // Set after configWith() has run, so the file still says "1". The check for "1" below then
        // proves that the load assigned the variable and did not leave it alone.
        Key_UI_Matrix = QStringLiteral("changed");
        // Discards warnings left over from earlier steps, so that the count after the load belongs
        // to this load.
        takeStatusWarnings();
        loadSettingsAndLanguage(false);
        QCOMPARE(Key_UI_Login, QStringLiteral("0"));
        QCOMPARE(Key_UI_OSD, QStringLiteral("0"));
        QCOMPARE(SP_RemoteIp, QStringLiteral("10.1.2.3"));
        QCOMPARE(PREVIEW_Searchmode, QStringLiteral("1"));
        QCOMPARE(Key_UI_Matrix, QStringLiteral("1")); // lost: built-in value
        // One warning for the whole file, even in the row "doubled", where a single extra line
        // moves all the lines after it away from their places.
        QCOMPARE(takeStatusWarnings().size(), 1);

        QVERIFY(saveSettingsAndLanguage());
        // The copy must equal the damaged file byte for byte, so nothing in it is lost when the
        // new config.ini is written with its full 44 lines.
        QCOMPARE(readAll(configFilePath() + ".damaged"), damaged);
        QCOMPARE(readAll(configFilePath()).count("\r\n"), 44);
        QVERIFY(readAll(configFilePath()).contains("\r\nKey_UI_OSD=0\r\n"));
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("config.ini.damaged"), qPrintable(warnings.first()));
    }

    // A damaged or short language file takes the missing texts in its own
    // language: the Chinese file stays Chinese, its names stay.
    void languageFileFilledFromItsOwnLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("Chinese, line lost") << false << true;
        QTest::newRow("Chinese, short") << false << false;
        QTest::newRow("English, line lost") << true << true;
    }

    // Takes a shipped language file, gives the first input a name of its own, then either removes
    // one line or cuts the file short. After the load the changed name must survive and the absent
    // texts must come from the built-in texts of the same language.
    void languageFileFilledFromItsOwnLanguage()
    {
        QFETCH(bool, english);
        QFETCH(bool, damaged);
        const QString shipped = QStringLiteral(MC_SOURCE_DIR "/runtime/tree/APP/ConfigFile/")
                                + (english ? "language-English.ini" : "language-Other.ini");
        QList<QByteArray> lines = readAll(shipped).split('\n');
        // The checks below go up to entry 879, so the shipped file must reach at least that far
        // for its lines to be worth comparing.
        QVERIFY(lines.size() > 880);
        QVERIFY(lines[8].startsWith("S_ResetDevice="));
        QVERIFY(lines[81].startsWith("S_InputName[0]="));
        // The CR is written out because the split removed just the LF. The name differs from the
        // built-in text, so finding it later proves that it came from the file.
        lines[81] = "S_InputName[0]=Camera\r";
        if (damaged)
            lines.removeAt(8);
        else
            lines = lines.mid(0, 82);
        QVERIFY(writeBytes(configFilePath(), configWith({{"Key_LanguageIsEnglish", english ? "1" : "0"}})));
        QVERIFY(writeBytes(english ? englishLanguageFilePath() : otherLanguageFilePath(), lines.join('\n')));
        loadSettingsAndLanguage(false);
        const UiLanguage language = english ? UiLanguage::English : UiLanguage::Chinese;
        QCOMPARE(S_InputName[0], QStringLiteral("Camera"));
        QCOMPARE(S_ResetDevice, builtInUiText(8, language));
        // In the short case entries 879 and 82 are absent and must be filled in. In the damaged
        // case they are in the file, one line too early, with the same texts as expected here.
        QCOMPARE(SMSG_FirstReadDeviceConfig, builtInUiText(879, language));
        QCOMPARE(S_InputName[1], builtInUiText(82, language));
        if (!english)
            QCOMPARE(S_ResetDevice, QString::fromUtf8("\xe5\xa4\x8d\xe4\xbd\x8d"));
        QVERIFY(saveSettingsAndLanguage());
        // A file that merely ends early is not treated as damaged: its missing texts are filled in
        // and no copy is put aside.
        QCOMPARE(QFile::exists(currentLanguageFilePath() + ".damaged"), damaged);
        takeStatusWarnings();
    }

    // Without config.ini the first start writes it, but a language file that
    // is already there is read, never replaced.
    void firstStartKeepsLanguageFile()
    {
        const QByteArray names = "S_HighLow[0]=Hoch\r\nS_HighLow[1]=Tief\r\n";
        QVERIFY(writeBytes(englishLanguageFilePath(), names));
        QVERIFY(saveFirstStartSettings());
        QCOMPARE(readAll(configFilePath()).count("\r\n"), 44);
        QCOMPARE(readAll(englishLanguageFilePath()), names);
        QCOMPARE(S_HighLow[1], QStringLiteral("Tief"));
        QCOMPARE(S_HighLow[0], QStringLiteral("Hoch"));

        // With no language file at all it writes the built-in texts.
        QFile::remove(configFilePath());
        QFile::remove(englishLanguageFilePath());
        QVERIFY(saveFirstStartSettings());
        QCOMPARE(readAll(englishLanguageFilePath()).count("\r\n"), 942);
    }

    // A huge language file is not read (it would stall the start); the
    // warning waits for the status log.
    void oversizedLanguageFileRefused()
    {
        QVERIFY(writeBytes(configFilePath(), configWith({})));
        QByteArray big = "S_HighLow[0]=Hoch\r\n";
        // The first line has 19 bytes, so the file exceeds the limit by 19. That line is valid, so
        // a reader that took the beginning of the file before giving up would show "Hoch".
        big += QByteArray(int(kMaxKeyValueFileBytes), 'x');
        QVERIFY(writeBytes(englishLanguageFilePath(), big));
        // A value that is neither in the file nor built in. Ending at "High" shows that a refused
        // file leads to the built-in text and not to an untouched variable.
        S_HighLow[0] = QStringLiteral("changed");
        takeStatusWarnings();
        loadSettingsAndLanguage(false);
        QCOMPARE(S_HighLow[0], QStringLiteral("High"));
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("language-English.ini"), qPrintable(warnings.first()));
    }

    // config.ini linked to a file outside the program folder: the save leaves
    // that file alone and says so; the language file is still saved.
    void configLinkedOutsideNotWritten()
    {
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("passwd"));
        QVERIFY(writeBytes(victim, "root:x:0:0\n"));
        // QFile::link() does not create folders, so the one for config.ini must exist before the
        // link is made.
        QVERIFY(QDir().mkpath(QFileInfo(configFilePath()).absolutePath()));
        QVERIFY(QFile::link(victim, configFilePath()));
        takeStatusWarnings();
        // The call returns false as soon as one of the two files could not be saved, although the
        // language file was written in full, as the line count below shows.
        QVERIFY(!saveSettingsAndLanguage());
        QCOMPARE(readAll(victim), QByteArray("root:x:0:0\n"));
        // The link must still be a link: replacing it with a regular file would spare the target
        // but break what was set up here.
        QVERIFY(QFileInfo(configFilePath()).isSymLink());
        QCOMPARE(readAll(englishLanguageFilePath()).count("\r\n"), 942);
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith("Not saved"), qPrintable(warnings.first()));
    }

    void plainPasswordFromOldFile()
    {
        QVERIFY(writeBytes(configFilePath(), configWith({{"Spassword_Admin", MC_INITIAL_PASSWORD},
                                                         {"Spassword_User", "123456"}})));
        loadSettingsAndLanguage(false);
        QVERIFY(verifyPassword(QStringLiteral("123456"), Spassword_User));
        // Near misses: one has a different last digit, the other is the right password without its
        // last digit.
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

        // Puts plain passwords back into memory, so the hashes checked after the second load can
        // only come from the file. That "123456" still verifies shows that the stored hash was not
        // hashed a second time.
        restore(ConfigKeyTable, configDefaults_);
        loadSettingsAndLanguage(false);
        QVERIFY(isHashedPassword(Spassword_User));
        QVERIFY(verifyPassword(QStringLiteral("123456"), Spassword_User));
        QVERIFY(!verifyPassword(QStringLiteral("654321"), Spassword_User));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
        // The two accounts have different passwords here, so a mix-up of the two entries would
        // show.
        QVERIFY(!verifyPassword(QStringLiteral("123456"), Spassword_Admin));
    }

    void hashedForm()
    {
        const QString a = hashPassword(QStringLiteral("246810"));
        const QString b = hashPassword(QStringLiteral("246810"));
        QVERIFY(a != b); // fresh salt each time
        // Four fields: the scheme name, the round count, the salt and the hash. Salt and hash are
        // in hex, two digits a byte, so 32 digits are 16 bytes and 64 digits are the 32 bytes of a
        // SHA-256 result.
        const QStringList parts = a.split(QLatin1Char('$'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
        QVERIFY(parts.at(1).toInt() >= 100000);
        QCOMPARE(parts.at(2).size(), 32);
        QCOMPARE(parts.at(3).size(), 64);
        QVERIFY(verifyPassword(QStringLiteral("246810"), a));
        // Both strings verify although they differ, because the salt and the round count are read
        // from the stored string.
        QVERIFY(verifyPassword(QStringLiteral("246810"), b));
        QVERIFY(!verifyPassword(QStringLiteral("246811"), a));
        QVERIFY(!verifyPassword(QString(), a));
    }

    // The passwords are hashed once, when config.ini has been read (or could
    // not be), never by a save: the save at exit writes the very hashes held,
    // so ending the program costs no hashing even with a FIFO in place of
    // config.ini.
    void passwordsAreHashedWhenReadNotWhenSaved_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("FIFO in place of config.ini") << "fifo";
        QTest::newRow("older file, plain passwords") << "plain";
    }

    void passwordsAreHashedWhenReadNotWhenSaved()
    {
        QFETCH(QString, state);
        // init() has left hashes in the variables. With plain passwords in place, the hashed form
        // found after the load must be the work of the load, and configWith() below writes the
        // admin password in plain form too.
        restore(ConfigKeyTable, configDefaults_); // the passwords in the clear
        QVERIFY(QDir().mkpath(QFileInfo(configFilePath()).path()));
        // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody
        // does so here, so a load that simply opened config.ini would hang.
        if (state == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(configFilePath()).constData(), 0600), 0);
        else
            QVERIFY(writeBytes(configFilePath(), configWith({{"Spassword_User", "123456"}})));
        loadSettingsAndLanguage(false);
        QVERIFY(isHashedPassword(Spassword_Admin));
        QVERIFY(isHashedPassword(Spassword_User));
        // Copies to compare with after the save. A new hash of the same password would have
        // another salt, so equal strings prove that the save did no hashing.
        const QString admin = Spassword_Admin;
        const QString user = Spassword_User;
        QVERIFY(verifyPassword(initialPassword(), admin));
        // From the FIFO nothing can be read, so the initial password applies; the older file
        // brings its own password for this account.
        QVERIFY(verifyPassword(state == "fifo" ? initialPassword() : QStringLiteral("123456"), user));

        saveSettingsAndLanguage(); // the exit save
        QCOMPARE(Spassword_Admin, admin);
        QCOMPARE(Spassword_User, user);
        // Left out for the FIFO, since readAll() would wait on it as described above.
        if (state == "plain") {
            const QByteArray config = readAll(configFilePath());
            QVERIFY(config.contains("\r\nSpassword_Admin=" + admin.toLatin1() + "\r\n"));
            QVERIFY(config.contains("\r\nSpassword_User=" + user.toLatin1() + "\r\n"));
        }
    }

    // A hashed entry this program would not write (edited by hand to make
    // every login take minutes, or damaged) is not obeyed: the initial
    // password applies to that account, the status log says so once, the
    // other account keeps its own, and the entry verifies nothing at once.
    void hashOutOfBoundsGivesInitialPassword_data()
    {
        // A well-formed entry has a salt of 32 digits and a hash of 64. Each row departs from that
        // in one place: the 512 digits are a hash of 256 bytes, the two digits "00" a salt of one
        // byte, and the 'z' row has the right length but no hex digits.
        const QString salt(32, QLatin1Char('a'));
        const QString hash(64, QLatin1Char('b'));
        QTest::addColumn<QString>("stored");
        QTest::newRow("ten million rounds") << "pbkdf2-sha256$10000000$" + salt + "$" + hash;
        QTest::newRow("hash of 256 bytes") << "pbkdf2-sha256$100000$" + salt + "$" + QString(512, 'c');
        QTest::newRow("one round") << "pbkdf2-sha256$1$" + salt + "$" + hash;
        QTest::newRow("hash of 16 bytes") << "pbkdf2-sha256$100000$" + salt + "$" + QString(32, 'c');
        QTest::newRow("salt of 1 byte") << "pbkdf2-sha256$100000$00$" + hash;
        QTest::newRow("not hex") << "pbkdf2-sha256$100000$" + salt + "$" + QString(64, 'z');
        QTest::newRow("a field missing") << "pbkdf2-sha256$100000$" + hash;
    }

    void hashOutOfBoundsGivesInitialPassword()
    {
        QFETCH(QString, stored);
        QVERIFY(writeBytes(configFilePath(), configWith({{"Spassword_Admin", stored},
                                                         {"Spassword_User", hashedInitial_}})));
        takeStatusWarnings();
        loadSettingsAndLanguage(false);
        const QStringList warnings = takeStatusWarnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains("Spassword_Admin") && warnings.at(0).contains("config.ini"),
                 qPrintable(warnings.at(0)));
        QVERIFY(Spassword_Admin != stored);
        // section() with 1, 1 picks the second field, the round count. It must be the program's
        // own number, so the replacement is a newly made hash and not a repaired copy of the
        // stored entry.
        QCOMPARE(Spassword_Admin.section(QLatin1Char('$'), 1, 1), QString::number(kPasswordHashIterations));
        QVERIFY(verifyPassword(initialPassword(), Spassword_Admin));
        QCOMPARE(Spassword_User, hashedInitial_);
        // Even the password that now opens the account is refused when checked against the bad
        // entry itself.
        QVERIFY(!verifyPassword(initialPassword(), stored));
    }

    // What this program writes, within a small factor, and nothing more.
    void hashBounds_data()
    {
        const QString salt(32, QLatin1Char('a'));
        const QString hash(64, QLatin1Char('b'));
        // The first arg() fills %1; the second fills %2 and %3 together, so the salt and the hash
        // end up in the third and fourth field.
        const auto entry = [](int rounds, const QString &s, const QString &h) {
            return QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(rounds).arg(s, h);
        };
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sound");
        QTest::newRow("own form") << entry(kPasswordHashIterations, salt, hash) << true;
        // The limits belong to the accepted range: twice the usual count passes and one more
        // fails, a quarter passes and one less fails. A salt is counted in bytes, so 128 digits
        // are 64 bytes and pass, while 130 digits are 65 and fail.
        QTest::newRow("twice the rounds") << entry(2 * kPasswordHashIterations, salt, hash) << true;
        QTest::newRow("one round more") << entry(2 * kPasswordHashIterations + 1, salt, hash) << false;
        QTest::newRow("a quarter of the rounds") << entry(kPasswordHashIterations / 4, salt, hash) << true;
        QTest::newRow("one round less") << entry(kPasswordHashIterations / 4 - 1, salt, hash) << false;
        QTest::newRow("salt of 8 bytes") << entry(kPasswordHashIterations, QString(16, 'a'), hash) << true;
        QTest::newRow("salt of 64 bytes") << entry(kPasswordHashIterations, QString(128, 'a'), hash) << true;
        QTest::newRow("salt of 65 bytes") << entry(kPasswordHashIterations, QString(130, 'a'), hash) << false;
        QTest::newRow("hash of 33 bytes") << entry(kPasswordHashIterations, salt, hash + "cc") << false;
        QTest::newRow("plain") << QStringLiteral("123456") << false;
    }

    void hashBounds()
    {
        QFETCH(QString, stored);
        QFETCH(bool, sound);
        QCOMPARE(isSoundPasswordHash(stored), sound);
        // Ties the limits to the writer: if a change to hashPassword() took its result out of the
        // accepted range, saved passwords would be rejected at the next load.
        QVERIFY(isSoundPasswordHash(hashPassword(QStringLiteral("246810"))));
    }

    void damagedHashVerifiesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("no fields") << "pbkdf2-sha256$";
        QTest::newRow("bad count") << "pbkdf2-sha256$x$00$00";
        // With the count taken at its word, this row would keep the test busy for a very long
        // time; the entry has to be rejected before any rounds are run.
        QTest::newRow("huge count") << "pbkdf2-sha256$2000000000$00$00";
        QTest::newRow("odd hex") << "pbkdf2-sha256$1$0$00";
        QTest::newRow("not hex") << "pbkdf2-sha256$1$zz$00";
        // An empty hash must be rejected explicitly, since a comparison of zero bytes would hold
        // for any password.
        QTest::newRow("empty hash") << "pbkdf2-sha256$1$00$";
    }

    void damagedHashVerifiesNothing()
    {
        QFETCH(QString, stored);
        // The scheme name in front is enough to count as hashed. These entries must not pass for
        // plain passwords, or the stored text itself would serve as the password, which is what
        // the next check tries.
        QVERIFY(isHashedPassword(stored));
        QVERIFY(!verifyPassword(stored, stored));
        QVERIFY(!verifyPassword(QString(), stored));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
