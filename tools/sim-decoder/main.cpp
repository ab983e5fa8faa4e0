// sim-decoder: one simulated decoder box on this machine's address --ip,
// serving what a real box serves on it: discovery (UDP 8803 on 239.1.0.0 and
// 8805), network settings (UDP 7000), JSON commands (UDP 6004), file uploads
// (TCP 9720) and firmware upgrades (TCP 9716). Uploads and upgrades are
// reported on standard output as they end. An upload connection is closed in
// order once the whole file is read, unless --upload-fault says otherwise.
//   sim-decoder --ip 10.0.0.2 [--mac 00:1A:2B:3C:4D:5E] [--name "Hall A"] [--devtype 3]
//               [--upgrade-protocol 1|2]
//               [--upgrade-fault crc|refuse|drop|reset|silent|wrong-type|trailing|other-words|short
//                [--fault-segment n]]
//               [--upload-fault read-nothing|reset-after-head|reset-after-file|close-after-head]
//   sim-decoder --write-image fw.bin [--upgrade-protocol 1|2]   (a firmware image to try, then exit)
#include "SimFirmwareImage.h"
#include "SimWholeBox.h"

#include <QSaveFile>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QTextStream>

namespace {

using Fault = sim::SimUpgradeConfig::Fault;

// The table is built on the first call and then shared. Its keys are the words --upgrade-fault
// accepts; the option's help text and the error message in main() list the same words by hand, so
// a new fault has to be added in all three places.
const QHash<QString, Fault> &faultNames()
{
    static const QHash<QString, Fault> names = {{QStringLiteral("crc"), Fault::CrcError},
                                                {QStringLiteral("refuse"), Fault::RefuseSegment},
                                                {QStringLiteral("drop"), Fault::DropConnection},
                                                {QStringLiteral("reset"), Fault::ResetConnection},
                                                {QStringLiteral("silent"), Fault::Silent},
                                                {QStringLiteral("wrong-type"), Fault::WrongType},
                                                {QStringLiteral("trailing"), Fault::TrailingBytes},
                                                {QStringLiteral("other-words"), Fault::OtherHeaderWords},
                                                {QStringLiteral("short"), Fault::ShortAnswer}};
    return names;
}

// Three modules of a repeatable pattern, about 1.3 MB in all.
bool writeTrialImage(const QString &path, bool formatOne)
{
    // 262144 + 655360 + 409601 = 1327105 bytes. The last size is 400 KiB plus one byte, so that
    // module does not divide evenly into blocks of any even size and leaves a short piece at its
    // end.
    const QVector<sim::SimImageModule> modules = {{"uboot", sim::patternBytes(262144, 1), 1},
                                                  {"kernel", sim::patternBytes(655360, 2), 2},
                                                  {"rootfs", sim::patternBytes(409601, 3), 3}};
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed run leaves an
    // existing file at path as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(formatOne ? sim::makeFirmwareImage1(modules)
                      : sim::makeFirmwareImage2("HW-SIM", "SIM-DECODER", "9.9.9", modules));
    // The result of write() needs no check of its own: after a write error commit() discards the
    // temporary file and returns false.
    return f.commit();
}

// Returns the exit code so that main() can report and leave in one statement. Bad arguments end
// with 2; an image that cannot be written or a port that cannot be bound ends with 1.
int usageError(const QString &text)
{
    QTextStream(stderr) << "sim-decoder: " << text << '\n';
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption ip(QStringLiteral("ip"), QStringLiteral("The box's own IPv4 address."), QStringLiteral("address"));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("MAC text."), QStringLiteral("mac"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Box name."), QStringLiteral("name"));
    const QCommandLineOption type(QStringLiteral("devtype"), QStringLiteral("Device type (3: decoder)."), QStringLiteral("n"));
    const QCommandLineOption protocol(QStringLiteral("upgrade-protocol"),
                                      QStringLiteral("Firmware image format the box takes: 1 or 2 (default 2)."),
                                      QStringLiteral("n"));
    const QCommandLineOption fault(QStringLiteral("upgrade-fault"),
                                   QStringLiteral("Make upgrades fail or go their own way: crc, refuse, drop, reset, "
                                                  "silent, wrong-type, trailing, other-words or short."),
                                   QStringLiteral("fault"));
    const QCommandLineOption segment(QStringLiteral("fault-segment"),
                                     QStringLiteral("Segment of the image the fault hits, from 0 (default 0)."),
                                     QStringLiteral("n"));
    const QCommandLineOption image(QStringLiteral("write-image"),
                                   QStringLiteral("Write a firmware image to try (format of --upgrade-protocol) and exit."),
                                   QStringLiteral("path"));
    const QCommandLineOption uploadFault(QStringLiteral("upload-fault"),
                                         QStringLiteral("Make uploads fail: read-nothing (take the connection, read "
                                                        "no byte), reset-after-head (reset after the 88-byte head), "
                                                        "reset-after-file (take the whole file, then reset) or "
                                                        "close-after-head (read the head, then close)."),
                                         QStringLiteral("fault"));
    p.addOptions({ip, mac, name, type, protocol, fault, segment, image, uploadFault});
    // process() ends the program itself for --help, an unknown option or an option without its
    // value, so the code below only judges the values.
    p.process(app);
    // Handled before the --ip check, because writing an image needs no address and opens no port.
    // Only the text "1" selects format 1; without --upgrade-protocol the image is in format 2, the
    // documented default.
    if (p.isSet(image)) {
        if (!writeTrialImage(p.value(image), p.value(protocol) == QLatin1String("1"))) {
            QTextStream(stderr) << "sim-decoder: cannot write " << p.value(image) << '\n';
            return 1;
        }
        return 0;
    }
    if (!p.isSet(ip))
        return usageError(QStringLiteral("--ip is required"));

    // Options that are not given leave the defaults of the Config structs in force, hence the
    // isSet() test before each assignment.
    SimWholeBox::Config cfg;
    cfg.box.ip = p.value(ip);
    if (p.isSet(mac))
        cfg.box.mac = p.value(mac);
    if (p.isSet(name))
        cfg.box.name = p.value(name);
    if (p.isSet(type))
        cfg.box.devType = p.value(type).toUInt();
    if (p.isSet(protocol)) {
        const QString v = p.value(protocol);
        if (v != QLatin1String("1") && v != QLatin1String("2"))
            return usageError(QStringLiteral("--upgrade-protocol is 1 or 2"));
        // The format number sits in the upper 16 bits: 1 becomes 0x10000 and 2 becomes 0x20000.
        cfg.upgrade.protocolVersion = v == QLatin1String("1") ? 0x10000 : 0x20000;
    }
    if (p.isSet(fault)) {
        // Checked before the lookup, since QHash::value() returns a default Fault for an unknown
        // key and a mistyped word would pass unnoticed.
        if (!faultNames().contains(p.value(fault)))
            return usageError(QStringLiteral("--upgrade-fault is crc, refuse, drop, reset, silent, wrong-type, "
                                             "trailing, other-words or short"));
        cfg.upgrade.fault = faultNames().value(p.value(fault));
        // toInt() runs only when --fault-segment is given, so ok starts as true for the default
        // segment 0. "abc" clears ok, while "-1" parses well and is refused by the range test. The
        // option is read only together with --upgrade-fault.
        bool ok = true;
        cfg.upgrade.faultSegment = p.isSet(segment) ? p.value(segment).toInt(&ok) : 0;
        if (!ok || cfg.upgrade.faultSegment < 0)
            return usageError(QStringLiteral("--fault-segment is a number from 0"));
    }

    const QString uploadFaultName = p.value(uploadFault);
    const QStringList uploadFaults = {QStringLiteral("read-nothing"), QStringLiteral("reset-after-head"),
                                      QStringLiteral("reset-after-file"), QStringLiteral("close-after-head")};
    // The isSet() test lets a run without the option through; its value matches none of the names
    // and so arranges no fault further down.
    if (p.isSet(uploadFault) && !uploadFaults.contains(uploadFaultName))
        return usageError(QStringLiteral("--upload-fault is ") + uploadFaults.join(QStringLiteral(", ")));

    // Declared after app, so it is destroyed first and its sockets go while the application object
    // still exists.
    SimWholeBox box(cfg);
    QString why;
    if (!box.start(&why)) {
        QTextStream(stderr) << "sim-decoder: " << why << '\n';
        return 1;
    }
    // The faults are arranged before app.exec() starts the event loop that delivers connections,
    // so they hold from the first upload on. The value 88 is the size of the upload head: with a
    // 1000-byte file the sender has 1088 bytes to send, and the fault strikes once the head is
    // through.
    if (uploadFaultName == QLatin1String("read-nothing"))
        box.uploads().setStalled(true);
    else if (uploadFaultName == QLatin1String("reset-after-head"))
        box.uploads().setResetAfterBytes(88);
    else if (uploadFaultName == QLatin1String("reset-after-file"))
        box.uploads().setResetAfterFile(true);
    else if (uploadFaultName == QLatin1String("close-after-head"))
        box.uploads().setCloseAfterBytes(88);

    QTextStream out(stdout);
    // The lambdas hold box and out by reference, which works because both outlive app.exec().
    // last() is valid here: the server's contract is that the record is in the list when the
    // signal comes.
    QObject::connect(&box.uploads(), &simdecoder::SimUploadServer::uploadEnded, &app, [&box, &out] {
        const simdecoder::ReceivedUpload &u = box.uploads().uploads().last();
        // An upload "a.bin" of type 3 that stops at 500 of 1000 bytes prints: upload: "a.bin" type
        // 0x3, 500 of 1000 bytes (incomplete). Qt::endl also flushes, so the line appears at once
        // even when standard output is a pipe.
        out << "upload: \"" << QString::fromLatin1(u.name) << "\" type 0x" << QString::number(u.type, 16) << ", "
            << u.data.size() << " of " << u.size << " bytes" << (u.complete ? "" : " (incomplete)") << Qt::endl;
    });
    QObject::connect(&box.upgrades(), &sim::SimUpgradeServer::upgradeComplete, &app, [&box, &out] {
        const sim::SimUpgradeRecord r = box.upgrades().record();
        out << "upgrade: complete, " << r.modules.size() << " modules, SHA-256 of the data "
            << r.dataSha256.toHex() << Qt::endl;
    });
    // Printed after every port is bound, so a script can wait for this line before it connects.
    // The port numbers are fixed text; no option changes the upload and upgrade ports, which keep
    // the defaults of SimWholeBox::Config.
    out << "sim-decoder: box " << cfg.box.ip
        << " ready (discovery 8803/8805, settings 7000, JSON 6004, uploads 9720, upgrades 9716)" << Qt::endl;
    return app.exec();
}
