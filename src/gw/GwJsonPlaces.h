#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// Where each value and key of a JSON text stands, by path ("modules[1].baud"), so
// that a configuration error can name its line and column. QJsonDocument checks the
// text; this only finds places, and stops recording below MaxDepth.
class TGwJsonPlaces {
public:
    static constexpr int MaxDepth = 64;

    struct TPlace {
        int line = 0; // 1-based; 0 when the path is not in the text
        int column = 0;
    };

    explicit TGwJsonPlaces(const QByteArray& text);

    // The value at `path` ("" for the whole document); with `key`, the member's key.
    TPlace Of(const QString& path, bool key = false) const;
    // The line and column (in characters) of byte `offset`.
    TPlace At(qsizetype offset) const;

    static QString Member(const QString& parent, const QString& key);
    static QString Element(const QString& parent, int index);

private:
    void SkipBlanks();
    bool Value(const QString& path, int depth);
    bool String(QString* out);

    QByteArray FText;
    qsizetype FPos = 0;
    QHash<QString, qsizetype> FValues;
    QHash<QString, qsizetype> FKeys;
};
