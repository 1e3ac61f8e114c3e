#pragma once
#include <QByteArray>
#include <QString>

// A two-way byte pipe to one master: the pseudo-terminal, one TCP client. The
// protocol on top (RTU framing today, boot-loader dialogues later) only sees bytes.
class ISimByteLink {
public:
    virtual ~ISimByteLink() = default;
    virtual void WriteBytes(const QByteArray& bytes) = 0;
    // Shown as the source in log lines ("/dev/pts/3", "127.0.0.1:40112").
    virtual QString LinkName() const = 0;
};

// A protocol spoken on a byte link: Modbus RTU today; a boot-loader dialogue with
// XModem can take a line over later (see TSimPtyTransport::SetSink).
class ISimByteSink {
public:
    virtual ~ISimByteSink() = default;
    virtual void Receive(const QByteArray& bytes) = 0;
};

// Something that makes the modules reachable from outside: a pseudo-terminal line,
// a TCP endpoint, and later the UDP search answer and the boot loaders' transports.
class ISimTransport {
public:
    virtual ~ISimTransport() = default;
    // Opens the transport; false with a message when it cannot.
    virtual bool Start(QString* error) = 0;
    virtual void Stop() = 0;
    // One line for the start-up banner.
    virtual QString Describe() const = 0;
};
