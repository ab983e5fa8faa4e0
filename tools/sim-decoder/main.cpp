// sim-decoder: one simulated decoder box on this machine's address --ip.
//   sim-decoder --ip 10.0.0.2 [--mac 00:1A:2B:3C:4D:5E] [--name "Hall A"] [--devtype 3]
#include "SimDecoderBox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption ip(QStringLiteral("ip"), QStringLiteral("The box's own IPv4 address."), QStringLiteral("address"));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("MAC text."), QStringLiteral("mac"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Box name."), QStringLiteral("name"));
    const QCommandLineOption type(QStringLiteral("devtype"), QStringLiteral("Device type (3: decoder)."), QStringLiteral("n"));
    p.addOptions({ip, mac, name, type});
    p.process(app);
    if (!p.isSet(ip)) {
        QTextStream(stderr) << "sim-decoder: --ip is required\n";
        return 2;
    }
    SimDecoderBox::Config cfg;
    cfg.ip = p.value(ip);
    if (p.isSet(mac))
        cfg.mac = p.value(mac);
    if (p.isSet(name))
        cfg.name = p.value(name);
    if (p.isSet(type))
        cfg.devType = p.value(type).toUInt();
    SimDecoderBox box(cfg);
    QString why;
    if (!box.start(&why)) {
        QTextStream(stderr) << "sim-decoder: " << why << '\n';
        return 1;
    }
    return app.exec();
}
