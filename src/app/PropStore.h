#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// A window's property store: named values (the log pane width, the serial boxes' texts,
// timer intervals) kept between runs in an INI file, in a section named after the store.
// The window restores when it is created and stores when it is destroyed; storing
// happens only while the store is active, which only the sole running instance makes it.
class TPropStore {
public:
    static constexpr const char* StorageName = "VekIO";

    // fileName: the INI file (VekIO.ini beside Cfg.ini); properties: the names it keeps,
    // for example "cxGroupBoxLog.Width".
    TPropStore(const QString& fileName, const QStringList& properties);

    // Reads the listed properties that the file holds; false when the file is unreadable.
    bool Restore();
    // Writes the listed properties that have a value, keeping the rest of the file;
    // nothing when not active. True when written.
    bool Store() const;

    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }

    bool Has(const QString& property) const { return FValues.contains(property); }
    QString Value(const QString& property, const QString& def = QString()) const;
    void SetValue(const QString& property, const QString& value);
    const QStringList& Properties() const { return FProperties; }

    // What the main window keeps.
    static QStringList MainWindowProperties();

private:
    QString FFileName;
    QStringList FProperties;
    QMap<QString, QString> FValues;
    bool FActive = false;
};
