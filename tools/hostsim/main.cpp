// zova-hostsim: the exchange simulator as a program. Listens for the work station's interactive
// link on 127.0.0.1 and, when a group is given, sends the scenarios' broadcast datagrams to it
// on the loopback interface. Prints "interactive port <n>" once it listens, and "request <code>"
// for each request it takes; with a capture file, it also appends each request there as a line of
// its code and its message bytes in hex, flushed at once, for tests that drive the work station
// from outside. With --kds-port it also serves chart history on that port of 127.0.0.1 and prints
// "chart-history port <n>". With --xot-port it also takes X.25 calls over XOT on that port of
// 127.0.0.1 and prints "xot port <n>"; calls to the --x25-broadcast address get the broadcast.
// With --storm the broadcast to the group is a storm instead of the scenarios' datagrams and
// price moves: pictures and ticker records of the moving contracts, at the rate given (0: as
// fast as it can send); it prints "storm <n> contracts" once it runs. With --market (and a logon
// script) the simulator is one market that answers orders, trades and inquiries from its own
// book, prices and users (SimMarket), keeping its state in the file given so that a restart goes
// on from it (and saying in its lock where it listens); its chart history then follows the
// market's prices.

#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimChartHistory.h"
#include "tools/hostsim/SimOptions.h"
#include "tools/hostsim/SimStorm.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zova-hostsim"));
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Exchange simulator for the work station."));
    args.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Interactive TCP port (0: any free port)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Scenario file (repeatable)."),
                                      QStringLiteral("file"));
    const QCommandLineOption invitations(QStringLiteral("invitations"),
                                         QStringLiteral("Count carried by each send invitation."),
                                         QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("Multicast group of the broadcast."),
                                   QStringLiteral("address"));
    const QCommandLineOption broadcastPort(
        QStringLiteral("broadcast-port"),
        QStringLiteral("Broadcast port as the receiver's settings give it."), QStringLiteral("n"),
        QStringLiteral("10100"));
    const QCommandLineOption logon(QStringLiteral("logon"),
                                   QStringLiteral("Logon script: users, passwords, master data."),
                                   QStringLiteral("file"));
    const QCommandLineOption capture(QStringLiteral("capture"),
                                     QStringLiteral("File the requests taken are appended to."),
                                     QStringLiteral("file"));
    const QCommandLineOption kdsPort(QStringLiteral("kds-port"),
                                     QStringLiteral("Chart-history TCP port (0: any free port)."),
                                     QStringLiteral("n"));
    const QCommandLineOption xotPort(QStringLiteral("xot-port"),
                                     QStringLiteral("XOT TCP port (0: any free port)."),
                                     QStringLiteral("n"));
    const QCommandLineOption x25Broadcast(QStringLiteral("x25-broadcast"),
                                          QStringLiteral("X.25 address of the broadcast."),
                                          QStringLiteral("digits"));
    const QCommandLineOption storm(
        QStringLiteral("storm"),
        QStringLiteral("Broadcast a storm of the moving contracts: records a second (0: as fast "
                       "as it can)."),
        QStringLiteral("rate"));
    const QCommandLineOption market(
        QStringLiteral("market"),
        QStringLiteral("Answer as one market (needs --logon), its state kept in the file."),
        QStringLiteral("state file"));
    args.addOptions({port, scenario, invitations, group, broadcastPort, logon, capture, kdsPort,
                     xotPort, x25Broadcast, storm, market});
    args.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    Scenario data;
    for (const QString& file : args.values(scenario)) {
        QString error;
        if (!data.LoadFile(file, &error)) {
            err << error << Qt::endl;
            return 2;
        }
    }
    CHostSimulator sim;
    sim.Load(data);
    if (args.isSet(logon)) {
        auto script = std::make_unique<SimLogon>();
        QString error;
        if (!script->LoadFile(args.value(logon), &error)) {
            err << error << Qt::endl;
            return 2;
        }
        sim.SetLogon(std::move(script));
    }
    if (args.isSet(market)) {
        QString error;
        if (!sim.OpenMarket(args.value(market), &error)) {
            err << error << Qt::endl;
            return 2;
        }
    }
    sim.SetInvitationCount(qint16(args.value(invitations).toInt()));
    if (!sim.Listen(quint16(args.value(port).toUInt()))) {
        err << "cannot listen on port " << args.value(port) << Qt::endl;
        return 1;
    }
    std::unique_ptr<CSimStorm> stormSender;
    if (args.isSet(storm)) {
        QList<CSimStorm::Contract> contracts;
        int stream = 0;
        for (const SimMoves& moves : data.moves) {
            if (moves.asset) continue;
            stream = moves.stream;
            for (int i = 0; i < moves.count; ++i)
                contracts.append({moves.firstToken + i,
                                  moves.options ? SimOptions::Premium(moves, i, moves.price,
                                                                      SimOptions::Today())
                                                : moves.price});
        }
        stormSender = std::make_unique<CSimStorm>(contracts, stream);
        if (!args.isSet(group) ||
            !stormSender->Start(QHostAddress(args.value(group)),
                                SimWire::BroadcastPort(args.value(broadcastPort)),
                                args.value(storm).toInt())) {
            err << "cannot send a storm: no moving contracts or no group" << Qt::endl;
            return 1;
        }
        out << "storm " << contracts.size() << " contracts" << Qt::endl;
    } else if (args.isSet(group) &&
               !sim.StartBroadcast(QHostAddress(args.value(group)), args.value(broadcastPort))) {
        err << "cannot send to " << args.value(group) << Qt::endl;
        return 1;
    }
    if (args.isSet(xotPort) && !sim.ListenXot(quint16(args.value(xotPort).toUInt()))) {
        err << "cannot listen on port " << args.value(xotPort) << Qt::endl;
        return 1;
    }
    if (args.isSet(x25Broadcast)) sim.SetX25Broadcast(args.value(x25Broadcast).toLatin1());
    CSimChartHistory chartHistory(args.isSet(market) ? &sim.Market() : nullptr);
    if (args.isSet(kdsPort)) {
        if (!chartHistory.Listen(quint16(args.value(kdsPort).toUInt()))) {
            err << "cannot listen on port " << args.value(kdsPort) << Qt::endl;
            return 1;
        }
    }
    QFile captured(args.value(capture));
    if (args.isSet(capture) && !captured.open(QIODevice::WriteOnly | QIODevice::Append)) {
        err << "cannot write " << args.value(capture) << Qt::endl;
        return 1;
    }
    QObject::connect(&sim, &CHostSimulator::requestReceived, &app, [&](int code) {
        out << "request " << code << Qt::endl;
        if (!captured.isOpen()) return;
        captured.write(QByteArray::number(code) + ' ' + sim.Requests().constLast().message.toHex() +
                       '\n');
        captured.flush();
    });
    if (args.isSet(market)) sim.Market().SayWhere(sim.InteractivePort());
    out << "interactive port " << sim.InteractivePort() << Qt::endl;
    if (args.isSet(kdsPort)) out << "chart-history port " << chartHistory.Port() << Qt::endl;
    if (args.isSet(xotPort)) out << "xot port " << sim.XotPort() << Qt::endl;
    return app.exec();
}
