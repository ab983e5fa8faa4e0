// The UI text table and the two language files shipped with the program.
#include <QtTest>

#include "core/FixedTexts.h"
#include "core/Settings.h"
#include "core/UiTexts.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The path is joined from string literals at compile time, so MC_SOURCE_DIR has to be a literal.
// It leads to the files in the source tree, not to copies in a build folder.
QString shippedFile(const char *name)
{
    return QStringLiteral(MC_SOURCE_DIR "/runtime/tree/APP/ConfigFile/") + QLatin1String(name);
}

// An unreadable file gives empty data, which splitLines() rejects because it does not end in CR
// LF.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares the whole key, case included, and gives nullptr if there is none. The index is part of
// the text, so "[01]" does not find "[1]".
const KeyBinding *findKey(const char *key)
{
    for (const KeyBinding &b : LanguageKeyTable)
        if (qstrcmp(b.key, key) == 0)
            return &b;
    return nullptr;
}

// Splits a language file into its lines, checking the file's form: UTF-8
// without a byte-order mark, every line ended by CR LF.
bool splitLines(const QByteArray &data, QList<QByteArray> &lines)
{
    if (data.startsWith("\xef\xbb\xbf") || !data.endsWith("\r\n"))
        return false;
    // The final CR LF is cut off first, or the split would give an empty line at the end. For
    // "a\r\nb\r\n" the parts are "a\r" and "b".
    lines = data.left(data.size() - 2).split('\n');
    for (QByteArray &l : lines) {
        // The last line has already lost its CR, hence the exception for it, made by comparing
        // addresses. On the others a missing CR means a bare LF in the file.
        if (!l.endsWith('\r') && &l != &lines.last())
            return false;
        if (l.endsWith('\r'))
            l.chop(1);
        // A CR still left after the line end was removed stands inside the text.
        if (l.contains('\r'))
            return false;
    }
    return true;
}

} // namespace

// The UI texts are global variables bound to keys by LanguageKeyTable, and a text's position in
// that table is also its line number in a language file. The tests check the table by itself, then
// against the files shipped with the program. initTestCase() records the built-in texts before any
// file is read and cleanup() puts them back after each test and data row, so a test that loads a
// file does not disturb the next one.
class tst_UiTexts : public QObject
{
    Q_OBJECT

    QStringList defaults_;

private slots:
    void initTestCase()
    {
        for (const KeyBinding &b : LanguageKeyTable)
            defaults_ << *b.target;
    }

    void cleanup()
    {
        // The position ties a saved text to its variable, as initTestCase() filled the list in
        // table order.
        for (int i = 0; i < kLanguageKeyCount; ++i)
            *LanguageKeyTable[i].target = defaults_.at(i);
    }

    void keysAreCompleteAndUnique()
    {
        QCOMPARE(int(sizeof(LanguageKeyTable) / sizeof(LanguageKeyTable[0])), 942);
        QCOMPARE(kLanguageKeyCount, 942);
        // A C identifier with an optional index that has no leading zero: "[0]" and "[12]" pass,
        // "[01]" does not.
        const QRegularExpression form(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\[(0|[1-9][0-9]*)\\])?$"));
        QSet<QString> keys;
        // Distinct keys are not enough. If two of them pointed to one variable, the later line of
        // a file would overwrite the earlier one and a save would write the same text twice.
        QSet<const QString *> targets;
        for (const KeyBinding &b : LanguageKeyTable) {
            QVERIFY2(form.match(QLatin1String(b.key)).hasMatch(), b.key);
            keys.insert(QLatin1String(b.key));
            targets.insert(b.target);
        }
        QCOMPARE(keys.size(), 942);
        QCOMPARE(targets.size(), 942);
        // A variable found in both tables would let a language file change a setting.
        for (const KeyBinding &c : ConfigKeyTable)
            QVERIFY2(!targets.contains(c.target), c.key);
        // The input names run from 0 to 159, so 160 is the first index past the end.
        QVERIFY(!findKey("S_InputName[160]"));
        QVERIFY(!findKey("S_InputName[01]"));
    }

    void groups_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstKey");
        // Start, length and first key of each group. The second one starts at 81 and holds 321
        // texts: 160 input names, 160 output names and one more, which ends it at 401, just before
        // the next start at 402. The last one ends at 920 + 22 = 942, the size of the table.
        const struct { int first, count; const char *key; } rows[] = {
            {0, 81, "S_HighLow[0]"}, {81, 321, "S_InputName[0]"}, {402, 14, "Ui_Login_AppName"},
            {416, 5, "Ui_Main_AppName"}, {421, 28, "Ui_Uart_Network_AppName"},
            {449, 7, "Ui_Matrix_AppName"}, {456, 9, "Ui_SignalConfig_AppName"},
            {465, 18, "Ui_TV_Wall_AppName"}, {483, 58, "Ui_System_AppName"},
            {541, 43, "Ui_OSD_AppName"}, {584, 21, "Ui_Multiview_AppName"},
            {605, 14, "Ui_Peripheral_AppName"}, {619, 36, "Ui_AudioProcessor_AppName"},
            {655, 17, "Ui_Preview_AppName"}, {672, 4, "Ui_Picture_Load"}, {676, 7, "Ui_Camera_Add"},
            {683, 8, "Ui_Up_Tip"}, {691, 23, "Ui_T_Groupin"}, {714, 24, "Ui_Z_Groupin"},
            {738, 13, "Combox_T_Type"}, {751, 25, "M_Tip"}, {776, 36, "Ui_SaveLoad_AppName"},
            {812, 6, "Ui_Edid_AppName"}, {818, 11, "Ui_scenepolling_AppName"},
            {829, 26, "Ui_More_AppName"}, {855, 30, "Ui_Admin_AppName"},
            {885, 1, "M_Tip_RowNotStored"}, {886, 2, "S_AudioCardPort"}, {888, 14, "M_Preview_StreamLost"},
            {902, 2, "SMSG_ProductScaleMessage"}, {904, 10, "M_Up_NoAnswer"},
            {914, 2, "SMSG_PollingStoppedLinkDown"}, {916, 3, "M_Preview_Connecting"},
            {919, 1, "SMSG_PortNotOnDevice"},
            {920, 22, "M_Up_Busy"},
        };
        int g = 0;
        for (const auto &r : rows) {
            // The row name counts from 1 for reading, while the group column keeps the index from
            // 0 that kLanguageGroups needs.
            QTest::addRow("%d %s", g + 1, r.key) << g << r.first << r.count << QString::fromLatin1(r.key);
            ++g;
        }
    }

    void groups()
    {
        QFETCH(int, group);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, firstKey);
        QCOMPARE(kLanguageGroupCount, 35);
        QCOMPARE(kLanguageGroups[group].first, first);
        QCOMPARE(kLanguageGroups[group].count, count);
        QCOMPARE(QLatin1String(LanguageKeyTable[first].key), firstKey);
        // A group must end where the next one starts, and the last one at the end of the table.
        // Together with the first start at 0 this rules out gaps and overlaps.
        const int end = group + 1 < kLanguageGroupCount ? kLanguageGroups[group + 1].first : kLanguageKeyCount;
        QCOMPARE(first + count, end);
    }

    void namedGroupStarts()
    {
        QCOMPARE(int(kGroupStartPortNames), 81);
        QCOMPARE(int(kGroupStartMain), 416);
        QCOMPARE(int(kGroupStartAdmin), 855);
        // 81 + 320 = 401: the place right after the 160 input and 160 output names.
        QCOMPARE(LanguageKeyTable[kGroupStartPortNames + 320].target, &S_ExpandInputName[0]);
    }

    void prefixCounts()
    {
        // Longest prefixes first; window titles are Ui_ ... _AppName.
        const QStringList prefixes = {"SSearchList_", "SConditionsLimit", "SpushButton_", "SgroupBox_",
                                      "ScomboBox_", "ScheckBox_", "SlineEdit_", "Slabel_", "slabel_",
                                      "Slist_", "SMSG_", "SMenu_", "STIPS_", "STIP_", "S_",
                                      "Ui_Picture_", "Ui_Camera_", "Ui_Up_", "Ui_T_", "Ui_Z_",
                                      "M_Tip_", "M_", "Combox_", "Table_"};
        QMap<QString, int> count;
        for (const KeyBinding &b : LanguageKeyTable) {
            const QString key = QLatin1String(b.key);
            // Titles are counted apart and first. "Ui_Login_AppName", for one, begins with none of
            // the listed prefixes and would fail the check below.
            if (key.startsWith(QLatin1String("Ui_")) && key.endsWith(QLatin1String("_AppName"))) {
                ++count[QStringLiteral("AppName")];
                continue;
            }
            // The first match counts, so "M_Tip_" has to stand before "M_"; in the opposite order
            // the keys with the longer prefix would be counted under the shorter one.
            const auto it = std::find_if(prefixes.begin(), prefixes.end(),
                                         [&](const QString &p) { return key.startsWith(p); });
            QVERIFY2(it != prefixes.end(), b.key);
            ++count[*it];
        }
        // The numbers add up to 942. A new text needs its prefix count raised here as well as the
        // totals elsewhere; a prefix that no key uses gets no entry in the map and would also show
        // as a difference.
        const QMap<QString, int> expected = {
            {"S_", 430}, {"Slabel_", 104}, {"slabel_", 2}, {"ScomboBox_", 86}, {"SMSG_", 62},
            {"SpushButton_", 32}, {"SgroupBox_", 30}, {"AppName", 17}, {"Ui_Z_", 24},
            {"Ui_T_", 25}, {"M_Tip_", 31}, {"M_", 37}, {"SMenu_", 12}, {"Combox_", 11},
            {"Ui_Up_", 8}, {"Ui_Camera_", 7}, {"STIP_", 7}, {"SSearchList_", 5},
            {"Ui_Picture_", 4}, {"Table_", 3}, {"STIPS_", 1}, {"ScheckBox_", 1},
            {"SlineEdit_", 1}, {"Slist_", 1}, {"SConditionsLimit", 1},
        };
        QCOMPARE(count, expected);
    }

    void defaults_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << "S_HighLow[0]" << "High";
        QTest::newRow("input 1") << 81 << "S_InputName[0]" << "Input1";
        // The index is the group start plus the array index, 81 + 17 = 98, while the text counts
        // from 1 and so says 18.
        QTest::newRow("input 18") << 98 << "S_InputName[17]" << "Input18";
        QTest::newRow("input 160") << 240 << "S_InputName[159]" << "Input160";
        QTest::newRow("output 160") << 400 << "S_OutputName[159]" << "Output160";
        QTest::newRow("expand") << 401 << "S_ExpandInputName[0]" << "Expand";
        QTest::newRow("login title") << 402 << "Ui_Login_AppName" << " UserLogin";
        QTest::newRow("main title") << 416 << "Ui_Main_AppName" << " Matrix Console";
        QTest::newRow("language 2") << 418 << "ScomboBox_LanguageSelect[1]" << QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87");
        QTest::newRow("layout 30") << 808 << "ScomboBox_Layout[29]" << "Layout-30";
        // The character 0x200c has no width and cannot be seen in an editor, so it is given by
        // number. It belongs to the text: one stands before the name and two after it, while the
        // next font has just the one in front.
        QTest::newRow("font 0") << 567 << "ScomboBox_Font[0]"
                                << (QChar(0x200c) + QStringLiteral("SimSun") + QChar(0x200c) + QChar(0x200c));
        QTest::newRow("font 1") << 568 << "ScomboBox_Font[1]" << (QChar(0x200c) + QStringLiteral("SimKai"));
        // The blank at the end is part of the text, as are the blanks in front of the window
        // titles above; trimming them in the table would fail here.
        QTest::newRow("trailing blank") << 745 << "Combox_Ali_B" << "Bottom Alignment ";
        QTest::newRow("subtitle list") << 715 << "Ui_Z_Groupout" << "Subtitle List ";
        QTest::newRow("last") << 879 << "SMSG_FirstReadDeviceConfig" << "Read device configuration first before saving";
    }

    void defaults()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(QLatin1String(LanguageKeyTable[index].key), key);
        QCOMPARE(*LanguageKeyTable[index].target, text);
    }

    void noFormatStringsNoLineBreaks()
    {
        for (const KeyBinding &b : LanguageKeyTable) {
            QVERIFY2(!b.target->contains(QLatin1String("%1")), b.key);
            // A file holds one text per line, so a line break inside a text would cut it off and
            // leave the rest as a line without a key.
            QVERIFY2(!b.target->contains(QLatin1Char('\n')) && !b.target->contains(QLatin1Char('\r')), b.key);
        }
    }

    void fixedLists()
    {
        QCOMPARE(ScomboBox_OutputFormat4K60.size(), 23);
        // The fixed lists must stay the beginning of the longer ones, 14 and 12 entries, so that
        // an index means the same format in both.
        QCOMPARE(ScomboBox_OutputFormat4K30Fixed, ScomboBox_OutputFormat4K30.mid(0, 14));
        QCOMPARE(ScomboBox_OutputFormat1080PFixed, ScomboBox_OutputFormat1080P.mid(0, 12));
        QCOMPARE(ScomboBox_Sensitivity.first(), QStringLiteral(" 0dB"));
        QCOMPARE(ScomboBox_SignalType.size(), 10);
        QCOMPARE(outputFormatName(7, 2, 1), QStringLiteral("1920x1080i60"));
        QCOMPARE(outputFormatName(8, 1, 1), QStringLiteral("NTSC"));
        // Index 22 is the last one with a name for this pair of arguments; 23 and 255 give an
        // empty string instead of reading past the list.
        QCOMPARE(outputFormatName(0, 0, 22), QStringLiteral("AUTO"));
        QCOMPARE(outputFormatName(0, 0, 23), QString());
        QCOMPARE(outputFormatName(0, 0, 255), QString());
        // There is no list to choose from for 8, although outputFormatName() above does give a
        // name for it.
        QVERIFY(!outputFormatList(8, 0));
        QVERIFY(!outputFormatList(15, 0));
    }

    // The shipped English file is exactly what a save of the built-in texts
    // writes, so the two can never drift apart.
    void shippedEnglishFileMatchesBuiltInTexts()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("language-English.ini"));
        // Writes the texts now in memory, which are the built-in ones because cleanup() restored
        // them after the test before.
        QVERIFY(writeKeyValueFile(out, LanguageKeyTable, dir.path()));
        const QByteArray written = readAll(out);
        QCOMPARE(written.count('\n'), 942);
        // Compared byte for byte, so a changed built-in text needs the same change in the shipped
        // file, blanks and invisible characters included.
        QCOMPARE(readAll(shippedFile("language-English.ini")), written);
        QVERIFY(written.contains("\r\nUi_Main_AppName= Matrix Console\r\n"));
        QVERIFY(written.contains("\r\nScomboBox_Font[0]=\xe2\x80\x8cSimSun\xe2\x80\x8c\xe2\x80\x8c\r\n"));
    }

    void shippedFilesHoldEveryKey_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << shippedFile("language-English.ini");
        QTest::newRow("Other") << shippedFile("language-Other.ini");
    }

    void shippedFilesHoldEveryKey()
    {
        QFETCH(QString, file);
        const QByteArray data = readAll(file);
        QList<QByteArray> lines;
        QVERIFY2(splitLines(data, lines), "not UTF-8 CR LF lines without a byte-order mark");
        QCOMPARE(lines.size(), 942);
        QStringList values;
        for (int i = 0; i < lines.size(); ++i) {
            // Line i must carry the key of entry i. The '=' is part of the prefix, so a longer key
            // that merely begins the same way does not pass.
            const QByteArray prefix = QByteArray(LanguageKeyTable[i].key) + '=';
            QVERIFY2(lines.at(i).startsWith(prefix), LanguageKeyTable[i].key);
            const QString value = QString::fromUtf8(lines.at(i).mid(prefix.size()));
            // QString::fromUtf8() puts a replacement character where bytes are invalid, so
            // converting back gives other bytes than the file has.
            QCOMPARE(value.toUtf8(), lines.at(i).mid(prefix.size())); // valid UTF-8
            values << value;
        }
        // The reader takes every line: each entry ends up with its file value.
        for (const KeyBinding &b : LanguageKeyTable)
            *b.target = QStringLiteral("\x01unset");
        // The variables were just set to a marker that cannot be mistaken for a text. An entry the
        // reader skipped would still show it, whereas the built-in text could hide the omission by
        // being equal to the file's.
        readKeyValueFile(file, LanguageKeyTable);
        for (int i = 0; i < kLanguageKeyCount; ++i)
            QCOMPARE(*LanguageKeyTable[i].target, values.at(i));
    }

    // The built-in texts of each language are the shipped file of that
    // language: what a damaged file lacks is filled from them.
    void builtInTextsAreTheShippedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("language");
        // The language travels through the data column as an int and is turned back into a
        // UiLanguage in the test.
        QTest::newRow("English") << shippedFile("language-English.ini") << int(UiLanguage::English);
        QTest::newRow("Chinese") << shippedFile("language-Other.ini") << int(UiLanguage::Chinese);
    }

    void builtInTextsAreTheShippedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, language);
        const QList<QByteArray> lines = readAll(file).split('\n');
        for (int i = 0; i < kLanguageKeyCount; ++i) {
            const QByteArray prefix = QByteArray(LanguageKeyTable[i].key) + '=';
            // The lines were split at LF and keep their CR, so one is added to the expected text.
            // Comparing bytes and not strings also catches a difference in encoding.
            QCOMPARE(builtInUiText(i, UiLanguage(language)).toUtf8() + "\r", lines.at(i).mid(prefix.size()));
        }
        // The indexes just outside the table, -1 and 942, give an empty string in either language.
        QCOMPARE(builtInUiText(-1, UiLanguage::English), QString());
        QCOMPARE(builtInUiText(kLanguageKeyCount, UiLanguage::Chinese), QString());
    }

    void otherLanguageIsTranslated()
    {
        readKeyValueFile(shippedFile("language-Other.ini"), LanguageKeyTable);
        QCOMPARE(S_InputName[0], QString::fromUtf8("\xe8\xbe\x93\xe5\x85\xa5" "1"));
        // The name of a language stays in that language, so this entry reads "English" in the
        // other file too, while the input name before it is translated.
        QCOMPARE(ScomboBox_LanguageSelect[0], QStringLiteral("English"));
        QVERIFY(Ui_Main_AppName != QStringLiteral(" Matrix Console"));
        QVERIFY(SMSG_FirstReadDeviceConfig != defaults_.last());
    }
};

QTEST_GUILESS_MAIN(tst_UiTexts)
#include "tst_ui_texts.moc"
