// sim-netmodule: a simulated network module answering the UDP configuration
// protocol. Prints every datagram it receives.

#include "SimNetworkModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace sim;

// Binds a simulated module to one UDP address and port, prints the port and MAC in use, and then
// logs datagrams from the event loop. A failed bind ends the program with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("Simulated network module (UDP).");
    cli.addHelpOption();
    QCommandLineOption bindAddress("bind", "Address to bind (default 0.0.0.0).", "ADDR", "0.0.0.0");
    QCommandLineOption port("port", "UDP port (default 1901).", "PORT", "1901");
    QCommandLineOption broadcast("broadcast", "Also answer by broadcast.");
    cli.addOptions({bindAddress, port, broadcast});
    cli.process(app);

    QTextStream out(stdout);
    SimNetworkModule module;
    const QHostAddress address(cli.value(bindAddress));
    // QHostAddress parses literal addresses and does no name lookup, so a host name such as
    // localhost gives a null address and stops here, before bind is tried.
    if (address.isNull() || !module.bind(address, quint16(cli.value(port).toUInt()))) {
        out << "cannot bind " << cli.value(bindAddress) << ":" << cli.value(port) << Qt::endl;
        return 1;
    }
    module.setAnswerByBroadcast(cli.isSet(broadcast));
    out << "UDP " << cli.value(bindAddress) << ":" << module.port() << ", MAC "
        << module.mac().toHex('-').toUpper() << Qt::endl;
    QObject::connect(&module, &SimNetworkModule::datagramReceived, [&out](const SimDatagram &d) {
        // The two flags add text only when they apply: a datagram with a valid checksum and no
        // answer shows just time, sender and bytes.
        out << QString::number(d.arrivalNs / 1000000.0, 'f', 3) << " ms  " << d.from.toString() << ":" << d.fromPort
            << (d.checksumValid ? "" : "  BAD-SUM") << (d.answered ? "  answered" : "") << "  "
            << d.bytes.toHex(' ').toUpper() << Qt::endl;
    });
    return app.exec();
}
