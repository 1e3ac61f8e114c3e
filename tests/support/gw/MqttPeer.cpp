/*
 * Drives mosquitto_sub and mosquitto_pub as child processes. TMqttSub starts its client in the
 * constructor; Start then waits until the broker logs the subscription, and what is published
 * before that may be missed. Read turns printed lines into a growing list, both on the output
 * signal and on each Seen call. On and WaitFor search that list from its beginning, so messages
 * that came before the call match too.
 */
#include "MqttPeer.h"

#include "GwChild.h"
#include "MosquittoBroker.h"
#include "WaitUntil.h"

#include <QUuid>

TMqttSub::TMqttSub(const TMosquittoBroker& broker, const QString& filter, const QStringList& extra)
{
    // The id has to be unique: a broker drops the older of two clients with the same id, and Start
    // looks for this one in the log.
    FId = QStringLiteral("test-sub-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    TieToTest(FProc);
    QObject::connect(&FProc, &QProcess::readyReadStandardOutput, [this] { Read(); });
    // The -F format prints the retained flag, topic, correlation data and payload, separated by
    // tabs; Read relies on this order.
    FProc.start("mosquitto_sub", QStringList{"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-i", FId, "-V",
                                             "mqttv5", "-q", "1", "-t", filter, "-F", "%r\\t%t\\t%D\\t%p"} +
                                     extra);
}

TMqttSub::~TMqttSub()
{
    if (FProc.state() != QProcess::NotRunning) {
        FProc.kill();
        FProc.waitForFinished(5000);
    }
}

bool TMqttSub::Start(TMosquittoBroker& broker)
{
    // mosquitto logs "<id> 1 <filter>" once the subscription stands.
    return WaitUntil(
               [&] {
                   // A client that has exited ends the wait at once, and the last check turns that
                   // into false.
                   return broker.Output().contains(FId + QStringLiteral(" 1 ")) ||
                          FProc.state() == QProcess::NotRunning;
               },
               20000) &&
           FProc.state() == QProcess::Running;
}

void TMqttSub::Read()
{
    // Output arrives in pieces of any size; an unfinished line stays in FPending until its newline
    // comes.
    FPending += FProc.readAllStandardOutput();
    for (qsizetype nl; (nl = FPending.indexOf('\n')) >= 0;) {
        const QByteArray line = FPending.left(nl);
        FPending.remove(0, nl + 1);
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 4)
            continue;
        TMqttSeen s;
        s.retained = f[0] == "1";
        s.topic = QString::fromUtf8(f[1]);
        s.correlation = f[2];
        // The payload comes last so that its own tabs survive: "a", tab, "b" is split into two
        // fields and joined again here.
        s.payload = f.mid(3).join('\t');
        FSeen.append(s);
    }
}

QList<TMqttSeen> TMqttSub::Seen()
{
    Read();
    return FSeen;
}

QList<TMqttSeen> TMqttSub::On(const QString& topic)
{
    QList<TMqttSeen> out;
    for (const TMqttSeen& s : Seen())
        if (s.topic == topic)
            out.append(s);
    return out;
}

std::optional<TMqttSeen> TMqttSub::WaitFor(const std::function<bool(const TMqttSeen&)>& match, int ms)
{
    // Stays empty when the time runs out without a match.
    std::optional<TMqttSeen> found;
    WaitUntil(
        [&] {
            for (const TMqttSeen& s : Seen())
                if (match(s)) {
                    found = s;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

std::optional<TMqttSeen> TMqttSub::WaitFor(const QString& topic, const QByteArray& payload, int ms)
{
    return WaitFor([&](const TMqttSeen& s) { return s.topic == topic && s.payload == payload; }, ms);
}

QString TMqttSub::Errors()
{
    // Reading empties the buffer, so a second call returns only what came since the first.
    return QString::fromLocal8Bit(FProc.readAllStandardError());
}

bool MqttPub(const TMosquittoBroker& broker, const QString& topic, const QByteArray& payload, const QStringList& extra)
{
    QProcess p;
    TieToTest(p);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // With -s the client takes all of its standard input as one message, so the payload needs no
    // quoting or escaping.
    p.start("mosquitto_pub", QStringList{"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "-V", "mqttv5", "-q",
                                         "1", "-t", topic, "-s"} +
                                 extra);
    if (!p.waitForStarted(10000))
        return false;
    p.write(payload);
    // The client sends only at the end of its input; with the channel left open it would wait
    // until the timeout.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    return ok;
}
