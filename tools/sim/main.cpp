// sim-switcher: a simulated switcher to try the program against by hand.
// Prints every frame it receives as hex with its arrival time.

#include "SimSwitcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace sim;

// Turns the command line into a device model, gives that model to a simulated switcher, and then
// logs what reaches it until the event loop ends. The TCP listener is always opened, while the
// pseudo-terminal is an extra on request. Failure to open either one prints a message and exits
// with 1 before the loop starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("Simulated matrix switcher (TCP on 127.0.0.1 and/or a pseudo-terminal).");
    cli.addHelpOption();
    QCommandLineOption tcp("tcp", "Listen on TCP port PORT of 127.0.0.1 (default 2000).", "PORT", "2000");
    QCommandLineOption pty("pty", "Also open a pseudo-terminal and print the serial port path to use.");
    QCommandLineOption inputs("inputs", "Input count (default 16).", "N", "16");
    QCommandLineOption outputs("outputs", "Output count (default 16).", "N", "16");
    QCommandLineOption audio("audio", "Report an audio-processor card and answer its frames.");
    QCommandLineOption expand("expand", "Report an expand-input card.");
    QCommandLineOption multiview("multiview", "Report a multiview card on outputs 1 to 4.");
    cli.addOptions({tcp, pty, inputs, outputs, audio, expand, multiview});
    cli.process(app);

    QTextStream out(stdout);
    // Text that is not a number converts to 0 and so becomes 1, while 300 becomes 255. The upper
    // bound also lets the quint8 casts below keep their value.
    const int in = qBound(1, cli.value(inputs).toInt(), 255);
    const int on = qBound(1, cli.value(outputs).toInt(), 255);
    SimDeviceModel model = SimDeviceModel::make(in, on);
    if (cli.isSet(audio))
        model.audioCardIn7Feed = {quint8(on - 1)};
    if (cli.isSet(expand))
        model.expandCards = {SimDeviceModel::ExpandCard{quint8(in), quint8(on - 1)}};
    // With fewer than 4 outputs the option is ignored without a message.
    if (cli.isSet(multiview) && on >= 4)
        model.addMultiviewCard(0);

    SimSwitcher sim(model);
    bool ok = false;
    const int port = cli.value(tcp).toInt(&ok);
    // The range is tested before the cast because quint16 would wrap 65536 to 0. Port 0 itself is
    // let through, which is why the line printed afterwards asks the simulator for its port.
    if (!ok || port < 0 || port > 65535 || !sim.listenTcp(quint16(port))) {
        out << "cannot listen on 127.0.0.1:" << cli.value(tcp) << Qt::endl;
        return 1;
    }
    out << "TCP 127.0.0.1:" << sim.tcpPort() << Qt::endl;
    if (cli.isSet(pty)) {
        if (!sim.openPty()) {
            out << "cannot open a pseudo-terminal" << Qt::endl;
            return 1;
        }
        out << "serial port: " << sim.ptyPath() << Qt::endl;
    }
    // The lambdas hold out by reference. It is declared before sim, so it is destroyed after it
    // and outlives the connections.
    QObject::connect(&sim, &SimSwitcher::frameReceived, [&out](const SimRecord &r) {
        // The checksum result affects the label of Switcher frames only.
        const char *kind = r.kind == SimFrame::Switcher ? (r.checksumValid ? "frame" : "BAD-SUM")
                         : r.kind == SimFrame::Audio ? "audio" : "noise";
        // Nanoseconds become milliseconds with three decimals, so 1234567 prints as 1.235.
        out << QString::number(r.arrivalNs / 1000000.0, 'f', 3) << " ms  "
            << (r.link == SimLink::Tcp ? "tcp#" : "pty#") << r.connection << "  " << kind << "  "
            << r.bytes.toHex(' ').toUpper() << Qt::endl;
    });
    QObject::connect(&sim, &SimSwitcher::connectionOpened, [&out](int id) { out << "link #" << id << " opened" << Qt::endl; });
    QObject::connect(&sim, &SimSwitcher::connectionClosed, [&out](int id) { out << "link #" << id << " closed" << Qt::endl; });
    return app.exec();
}
