#pragma once
#include <QList>
#include <QString>

class TSimModule;

// Keeps what a module would keep in its flash across runs: settings, saved
// defaults, outputs, clock offset and address. One file can hold the state of
// several models; each run reads and replaces only its own model's part. A module
// is found again by the address it was started with.
class TSimStateFile {
public:
    explicit TSimStateFile(const QString& path) : FPath(path) {}
    const QString& Path() const { return FPath; }

    // A missing file is a first run (true, nothing loaded). False with a message
    // when the file exists but cannot be read or is not a state file.
    bool Load(const QList<TSimModule*>& modules, QString* message) const;
    // Writes atomically; false with a message when it cannot.
    bool Save(const QList<TSimModule*>& modules, QString* message) const;

private:
    QString FPath;
};
