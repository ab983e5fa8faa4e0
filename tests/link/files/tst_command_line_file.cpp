/*
 * Checks reading and writing of command-line files, both on byte arrays in memory and through real
 * files in temporary directories. Small builders produce command records and matching file text,
 * so a test can spoil one value and leave the rest valid. The tests compare the result code and
 * also what the caller's output holds afterwards, because a refused parse or serialisation must
 * leave it as it was. Port limits depend on the input and output counts passed to the parser, so
 * the same text can be accepted for one device and refused for another.
 */
#include <QtTest>

#include "link/files/CommandLineFile.h"

#include <QTemporaryDir>

#include <sys/stat.h>

// Lets QtTest carry the enum through the QVariant behind addColumn and QFETCH.
Q_DECLARE_METATYPE(CommandLineFileResult)

namespace {

// The defaults are text that can be written back, so a test names only the fields it is about.
UserCmdLine line(quint32 type, quint32 port, quint32 baud, bool hex, const QString &command,
                 const QString &note = QStringLiteral("Send"), const QString &order = QStringLiteral("1"),
                 const QString &delay = QStringLiteral("100"))
{
    UserCmdLine l;
    l.type = type;
    l.port = port;
    l.baud = baud;
    l.hex = hex;
    l.command = command;
    l.note = note;
    l.order = order;
    l.delay = delay;
    return l;
}

// Builds one block: a header line without an equals sign, then eight values. With the count line,
// a file of one block therefore holds nine values. No argument is checked, which lets the tests
// pass bad numbers or plain text.
QByteArray block(int i, const char *type, const char *port, const char *baud, const char *hex = "0",
                 const char *cmd = "X", const char *eol = "\r\n")
{
    QByteArray e(eol);
    return ">>---CmdLine:" + QByteArray::number(i) + e + "Peripheral=" + type + e + "Port=" + port + e
        + "Baudrate=" + baud + e + "HEX=" + hex + e + "CmdLine=" + cmd + e + "SingleSend=Note" + e
        + "Order=1" + e + "Delay=50" + e;
}

// The count is not derived from the blocks, so a test can make the two disagree. This line always
// ends in CR LF, whatever line end the blocks use.
QByteArray file(int count, const QByteArray &blocks) { return "CmdLineNum=" + QByteArray::number(count) + "\r\n" + blocks; }

} // namespace

class tst_CommandLineFile : public QObject
{
    Q_OBJECT

private slots:
    // Import refuses a FIFO at once (an ordinary open would wait for a
    // writer); export replaces a link at the chosen name and leaves the
    // file it pointed at alone.
    void fifoAndLinkAtTheName()
    {
        QTemporaryDir dir, outside;
        const QString fifo = dir.filePath("fifo.txt");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVector<UserCmdLine> lines;
        QCOMPARE(loadCommandLineFile(fifo, 16, 16, lines), CommandLineFileResult::Unreadable);
        QVERIFY(lines.isEmpty());
        // The link's target sits in a second directory, so the save has to leave a file outside
        // its own folder alone.
        const QString victim = outside.filePath("victim");
        {
            // The inner scope closes the file, which flushes its text to disk before the link is
            // made and the export runs.
            QFile v(victim);
            QVERIFY(v.open(QIODevice::WriteOnly));
            v.write("precious");
        }
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(victim, link));
        QString error;
        QVERIFY2(saveCommandLineFile(link, {line(1, 0, 1, false, "a")}, &error), qPrintable(error));
        // A regular file at the name shows that the link itself was replaced. Reading the target
        // afterwards shows that nothing was written through it.
        QVERIFY(!QFileInfo(link).isSymLink());
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("precious"));
    }

    void writesCrLfBlocks()
    {
        QByteArray out;
        QVERIFY(serialiseCommandLineFile({line(2, 3, 5, true, "7B 7B", "Power", "2", "300")}, out));
        // The whole text is compared because the order of the lines matters as much as their
        // names: the parser takes values by position.
        QCOMPARE(out, QByteArray("CmdLineNum=1\r\n>>---CmdLine:1\r\nPeripheral=2\r\nPort=3\r\nBaudrate=5\r\n"
                                 "HEX=1\r\nCmdLine=7B 7B\r\nSingleSend=Power\r\nOrder=2\r\nDelay=300\r\n"));
        QVERIFY(!out.startsWith("\xEF\xBB\xBF"));
    }

    void roundTrip()
    {
        // Covers values that are easily damaged: non-ASCII notes, an equals sign inside a command,
        // an empty order and a delay that is not a number. The first command ends in a backslash
        // and the letter r, not a real CR, so it fits on one line. Port 9 is the All choice for 8
        // outputs.
        const QVector<UserCmdLine> lines = {
            line(1, 0, 1, false, "PWR ON\\r", "电源 开", "1", "100"),
            line(3, 9, 3, true, "A=B", "Ünïcode", "", "abc"),
        };
        QByteArray bytes;
        QVERIFY(serialiseCommandLineFile(lines, bytes));
        QVector<UserCmdLine> back;
        QCOMPARE(parseCommandLineFile(bytes, 8, 8, back), CommandLineFileResult::Ok);
        QCOMPARE(back, lines);

        QTemporaryDir dir;
        QString error;
        QVERIFY(saveCommandLineFile(dir.filePath("cmd.txt"), lines, &error, dir.path()));
        // Emptied first, so the comparison cannot pass on what the in-memory parse left behind.
        back.clear();
        QCOMPARE(loadCommandLineFile(dir.filePath("cmd.txt"), 8, 8, back), CommandLineFileResult::Ok);
        QCOMPARE(back, lines);
        QCOMPARE(loadCommandLineFile(dir.filePath("none.txt"), 8, 8, back), CommandLineFileResult::Unreadable);
    }

    void serialiseRefusals()
    {
        // The marker text shows that the three refusals below write nothing to the output, not
        // even a partial file.
        QByteArray out("untouched");
        // A line break inside a value would start a new line in the file, and here its tail would
        // read back as a second Port value.
        QVERIFY(!serialiseCommandLineFile({line(1, 0, 1, false, "a\r\nPort=9")}, out));
        QVERIFY(!serialiseCommandLineFile({line(1, 0, 1, false, "a", "b\n")}, out));
        // Ten lines are refused and nine accepted, which pins the limit from both sides.
        QVERIFY(!serialiseCommandLineFile(QVector<UserCmdLine>(10, line(1, 0, 1, false, "a")), out));
        QCOMPARE(out, QByteArray("untouched"));
        QVERIFY(serialiseCommandLineFile(QVector<UserCmdLine>(9, line(1, 0, 1, false, "a")), out));
        QTemporaryDir dir;
        QString error;
        QVERIFY(!saveCommandLineFile(dir.filePath("x.txt"), {line(1, 0, 1, false, "a\n")}, &error));
        QVERIFY(!error.isEmpty());
        // A refused save reports an error and creates no file at the chosen name.
        QVERIFY(!QFileInfo::exists(dir.filePath("x.txt")));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<CommandLineFileResult>("result");
        QTest::addColumn<QString>("firstCommand");

        // 4 inputs, 2 outputs on the device.
        QTest::newRow("peripheral") << file(1, block(1, "1", "0", "1")) << CommandLineFileResult::Ok << "X";
        // The block is built with LF, but the count line still has CR LF, so the replace makes the
        // whole file consistent.
        QTest::newRow("LF line ends") << file(1, block(1, "2", "5", "5", "0", "Y", "\n")).replace("\r\n", "\n")
                                      << CommandLineFileResult::Ok << "Y";
        QTest::newRow("value split at the first =")
            << file(1, block(1, "1", "0", "1", "0", "A=B")) << CommandLineFileResult::Ok << "A=B";
        // With 4 inputs, ports 1 to 4 are single inputs and 5 means All, so the row further down
        // with port 6 is the first one out of range.
        QTest::newRow("input All is count + 1") << file(1, block(1, "2", "5", "1")) << CommandLineFileResult::Ok << "X";
        // With 2 outputs, All is 3 and port 4 is refused.
        QTest::newRow("output All is count + 1") << file(1, block(1, "3", "3", "1")) << CommandLineFileResult::Ok << "X";
        QTest::newRow("two blocks") << file(2, block(1, "1", "0", "1") + block(2, "3", "1", "2"))
                                    << CommandLineFileResult::Ok << "X";
        QTest::newRow("empty") << QByteArray() << CommandLineFileResult::NoValues << "";
        // A lone count line is reported as having no values, the same as an empty file, and not as
        // a data error.
        QTest::newRow("one value") << QByteArray("CmdLineNum=1\r\n") << CommandLineFileResult::NoValues << "";
        QTest::newRow("no keys") << QByteArray("hello\r\nworld\r\n") << CommandLineFileResult::NoValues << "";
        QTest::newRow("count 2, one block") << file(2, block(1, "1", "0", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("count 0") << file(0, block(1, "1", "0", "1")) << CommandLineFileResult::DataError << "";
        // All ten blocks are valid and match the count, so only the limit of nine can cause the
        // refusal.
        QByteArray ten;
        for (int i = 1; i <= 10; ++i)
            ten += block(i, "1", "0", "1");
        QTest::newRow("count 10 with ten blocks") << file(10, ten) << CommandLineFileResult::DataError << "";
        QTest::newRow("count not a number") << "CmdLineNum=x\r\n" + block(1, "1", "0", "1")
                                            << CommandLineFileResult::DataError << "";
        QTest::newRow("type 0") << file(1, block(1, "0", "0", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("type 4") << file(1, block(1, "4", "0", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("peripheral port 1") << file(1, block(1, "1", "1", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("input port 0") << file(1, block(1, "2", "0", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("input port 6") << file(1, block(1, "2", "6", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("output port 4") << file(1, block(1, "3", "4", "1")) << CommandLineFileResult::DataError << "";
        QTest::newRow("baud 0") << file(1, block(1, "1", "0", "0")) << CommandLineFileResult::DataError << "";
        QTest::newRow("baud 6") << file(1, block(1, "1", "0", "6")) << CommandLineFileResult::DataError << "";
        // Text in a number field is refused through the range check, since it reads as 0 and the
        // lowest baud value is 1.
        QTest::newRow("baud text reads 0") << file(1, block(1, "1", "0", "fast")) << CommandLineFileResult::DataError << "";
        // The block is complete, so the tenth value is the only thing wrong: the number of values
        // must match the count exactly.
        QTest::newRow("one value extra") << file(1, block(1, "1", "0", "1") + "Delay=9\r\n")
                                         << CommandLineFileResult::DataError << "";
        // The command alone fills 1 MiB, so the lines around it push the file past the limit.
        QTest::newRow("over 1 MiB") << file(1, block(1, "1", "0", "1", "0", QByteArray(1024 * 1024, 'x').constData()))
                                    << CommandLineFileResult::DataError << "";
    }
    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(CommandLineFileResult, result);
        QFETCH(QString, firstCommand);
        // The list starts with one entry to tell the outcomes apart: success must replace it, not
        // append after it, and a refusal must keep it.
        QVector<UserCmdLine> lines = {line(1, 0, 1, false, "kept")};
        QCOMPARE(parseCommandLineFile(file, 4, 2, lines), result);
        if (result == CommandLineFileResult::Ok) {
            QCOMPARE(lines.first().command, firstCommand);
            QCOMPARE(lines.first().note, QStringLiteral("Note"));
            QCOMPARE(lines.first().delay, QStringLiteral("50"));
        } else {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first().command, QStringLiteral("kept")); // nothing changes
        }
    }

    void valuesCountByPosition()
    {
        // Swapping the Port and Baudrate lines swaps the two values.
        QByteArray f = file(1, block(1, "2", "5", "1"));
        // Both values are valid in either place, so the parse succeeds whichever way they are
        // read. Only the comparisons below tell position from name: matching by name would give
        // port 5 and baud 1.
        f.replace("Port=5\r\nBaudrate=1\r\n", "Baudrate=1\r\nPort=5\r\n");
        QVector<UserCmdLine> lines;
        QCOMPARE(parseCommandLineFile(f, 4, 2, lines), CommandLineFileResult::Ok);
        QCOMPARE(lines.first().port, 1u);
        QCOMPARE(lines.first().baud, 5u);
    }

    // Values other than 0 and 1 are not errors: the file is still accepted and the flag is simply
    // off.
    void hexOnlyWhenOne_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("text") << QByteArray("yes") << false;
    }
    void hexOnlyWhenOne()
    {
        QFETCH(QByteArray, hex);
        QFETCH(bool, checked);
        QVector<UserCmdLine> lines;
        QCOMPARE(parseCommandLineFile(file(1, block(1, "1", "0", "1", hex.constData())), 4, 2, lines),
                 CommandLineFileResult::Ok);
        QCOMPARE(lines.first().hex, checked);
    }

    void noDeviceAllowsOnlyPeripheralAndAll()
    {
        QVector<UserCmdLine> lines;
        // With no inputs the All port is 0 + 1 = 1, so port 1 is accepted. Output port 2 is
        // already past that limit.
        QCOMPARE(parseCommandLineFile(file(1, block(1, "2", "1", "1")), 0, 0, lines), CommandLineFileResult::Ok);
        QCOMPARE(parseCommandLineFile(file(1, block(1, "3", "2", "1")), 0, 0, lines), CommandLineFileResult::DataError);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_CommandLineFile)
#include "tst_command_line_file.moc"
