// The UI text table (core/UiTexts.*) and the two shipped language files are
// generated from core/texts/ui-texts.tsv and committed. Regenerating them into
// a temporary folder must give the committed files byte for byte, so that an
// edit to the data without a run of the generator, or a hand edit to one of
// its outputs, fails here.
#include <QtTest>

namespace {

const char *const kGenerated[] = {
    "core/UiTexts.h",
    "core/UiTexts.cpp",
    "runtime/tree/APP/ConfigFile/language-English.ini",
    "runtime/tree/APP/ConfigFile/language-Other.ini",
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "line 12: committed "...", generated "..."" for the first line that
// differs; lines are shown without the CR of the language files' CR LF.
QString firstDifference(const QByteArray &committed, const QByteArray &generated)
{
    const QList<QByteArray> a = committed.split('\n');
    const QList<QByteArray> b = generated.split('\n');
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a.at(i) == b.at(i))
            continue;
        const auto shown = [i](const QList<QByteArray> &lines) {
            return i < lines.size() ? QString::fromUtf8(lines.at(i).trimmed().left(120))
                                    : QStringLiteral("<end of file>");
        };
        return QStringLiteral("line %1: committed \"%2\", generated \"%3\"")
            .arg(i + 1)
            .arg(shown(a), shown(b));
    }
    return QString();
}

} // namespace

class tst_GeneratedTables : public QObject
{
    Q_OBJECT

    QTemporaryDir out_;

private slots:
    void initTestCase()
    {
        QVERIFY(out_.isValid());
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 is needed to regenerate the tables (scripts/deps installs it)");
        QProcess generator;
        generator.setProcessChannelMode(QProcess::MergedChannels);
        generator.start(python, {QStringLiteral(MC_SOURCE_DIR "/core/texts/generate_ui_texts.py"),
                                 QStringLiteral("--out"), out_.path()});
        QVERIFY(generator.waitForFinished(60000));
        QVERIFY2(generator.exitStatus() == QProcess::NormalExit && generator.exitCode() == 0,
                 generator.readAll().constData());
    }

    void matchesCommittedFile_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : kGenerated)
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void matchesCommittedFile()
    {
        QFETCH(QString, file);
        const QByteArray committed = readAll(QStringLiteral(MC_SOURCE_DIR "/") + file);
        const QByteArray generated = readAll(out_.path() + QLatin1Char('/') + file);
        QVERIFY2(!committed.isEmpty(), "the committed file is missing");
        QVERIFY2(!generated.isEmpty(), "the generator wrote no such file");
        QVERIFY2(committed == generated,
                 qPrintable(QStringLiteral("%1 differs from core/texts/ui-texts.tsv, %2; run "
                                           "core/texts/generate_ui_texts.py and commit its output")
                                .arg(file, firstDifference(committed, generated))));
    }

    // Every file the generator writes is one of the checked ones.
    void nothingElseGenerated()
    {
        QStringList written;
        QDirIterator it(out_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(out_.path()).relativeFilePath(it.next());
        written.sort();
        QStringList expected;
        for (const char *file : kGenerated)
            expected << QString::fromLatin1(file);
        expected.sort();
        QCOMPARE(written, expected);
    }
};

QTEST_GUILESS_MAIN(tst_GeneratedTables)
#include "tst_generated_tables.moc"
