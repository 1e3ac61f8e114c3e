/*
 * Checks that a module configuration turned into JSON by ConfigFile::Serialize comes back the same
 * through Parse, and that input breaking the format is refused with a message naming the place.
 * Sample() supplies the valid configuration the tests start from; they serialize it, alter the
 * bytes or the JSON tree, and parse the result. A parse result has data only on success and an
 * error text on refusal, so tests assert data before they dereference it. Save and Load are tested
 * on a real file in a temporary directory, including what a second save takes over from the file
 * it replaces.
 */
#include "config/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Gives a fresh copy on each call, so a test may change its own without touching another's. Tests
// rely on its exact contents: the error texts and string replacements below name its rows, its
// threshold 5000 and its third logic row.
TConfigData Sample()
{
    TConfigData d;
    d.model = 13;
    d.modelName = QStringLiteral("LAMDA-NW");
    // Voltage is set and eletric left alone, so the round trip can tell the two kinds of flag
    // apart: one is expected true, the other false.
    d.flags.voltage[0] = d.flags.voltage[1] = true;
    d.toolVersion = QStringLiteral("VekIO 1.0.0");
    // UTC and whole seconds: the comparison after the round trip then depends neither on the local
    // time zone nor on whether milliseconds are kept.
    d.savedAt = QDateTime(QDate(2026, 12, 15), QTime(12, 0, 5), Qt::UTC);
    d.sourceAddress = 7;
    d.sourceMac = QStringLiteral("00:1A:2B:3C:4D:5E");
    // One row with a single non-ASCII value and one with four values, so both shapes of a row pass
    // through the file.
    d.rows = {{QStringLiteral("cxMultiEditorRowDevname"), {QStringLiteral("泵房-1")}},
              {QStringLiteral("cxMultiEditorRow485Param"), {"9600", "NONE", "8", "1"}}};
    // 0xFFFF is the largest 16-bit word; it has to come back as 65535 and not as -1.
    d.report = {{239, {1, 9500, 30000}}, {236, {0xFFFF}}};
    // Only index 2, which messages call row 3, holds a rule; the others stay zero. An entry that
    // lands in the wrong row therefore shows up in the comparison.
    for (int i = 0; i < LogicCodec::RowCount; ++i)
        d.logic.append(LogicCodec::TLogicCmd{quint8(i == 2 ? 88 : 0), quint8(i == 2 ? 1 : 0), quint8(i == 2 ? 3 : 0),
                                             quint8(i == 2 ? 3 : 0), quint16(i == 2 ? 5000 : 0), 0});
    return d;
}

// Sets one top-level key of a JSON text, or removes it when the value is Undefined, and writes the
// text again. It works on the parsed tree, so it cannot produce a key given twice; the test for
// that edits the bytes instead.
QByteArray WithKey(const QByteArray& json, const QString& key, const QJsonValue& value)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    return QJsonDocument(o).toJson();
}

TEST(ConfigFile, RoundTripKeepsEveryFieldAndIsStable)
{
    const TConfigData d = Sample();
    const QByteArray bytes = ConfigFile::Serialize(d);
    const ConfigFile::TParsed p = ConfigFile::Parse(bytes);
    // ASSERT stops the test here on failure; going on would dereference an empty optional.
    ASSERT_TRUE(p.data) << p.error.toStdString();
    EXPECT_EQ(p.data->model, 13);
    EXPECT_EQ(p.data->modelName, d.modelName);
    EXPECT_TRUE(p.data->flags.voltage[1]);
    EXPECT_FALSE(p.data->flags.eletric[0]);
    EXPECT_EQ(p.data->savedAt, d.savedAt);
    EXPECT_EQ(p.data->sourceAddress, 7);
    EXPECT_EQ(p.data->sourceMac, d.sourceMac);
    ASSERT_NE(p.data->Row(QStringLiteral("cxMultiEditorRowDevname")), nullptr);
    EXPECT_EQ(p.data->Row(QStringLiteral("cxMultiEditorRowDevname"))->values, QStringList{QStringLiteral("泵房-1")});
    EXPECT_EQ(p.data->Row(QStringLiteral("cxMultiEditorRow485Param"))->values, (QStringList{"9600", "NONE", "8", "1"}));
    EXPECT_EQ(p.data->report, d.report);
    EXPECT_EQ(p.data->logic, d.logic);
    // The same data gives the same bytes: files can be compared and kept in version control.
    EXPECT_EQ(ConfigFile::Serialize(*p.data), bytes);
    // Pins the layout as well as the value: a top-level key stands on its own line, indented by
    // four spaces.
    EXPECT_TRUE(bytes.contains("\n    \"formatVersion\": 1,")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("泵房-1")); // UTF-8 as it stands, not escaped
}

TEST(ConfigFile, UnknownKeysSurviveARewrite)
{
    QByteArray bytes = ConfigFile::Serialize(Sample());
    bytes = WithKey(bytes, QStringLiteral("site"), QStringLiteral("Halle 3"));
    // toObject() returns a copy, so a changed inner object has to be assigned back to its parent;
    // without that the added key would be lost and the test would check nothing.
    QJsonObject o = QJsonDocument::fromJson(bytes).object();
    QJsonObject settings = o[QStringLiteral("settings")].toObject();
    settings[QStringLiteral("cxMultiEditorRowFromTheFuture")] = QStringLiteral("x");
    o[QStringLiteral("settings")] = settings;
    QJsonObject source = o[QStringLiteral("source")].toObject();
    source[QStringLiteral("note")] = QStringLiteral("spare");
    o[QStringLiteral("source")] = source;

    // An unknown key is put at three levels: top, settings and source. Parse has to accept all
    // three and carry them along in data, since Serialize gets nothing else to write them from.
    ConfigFile::TParsed p = ConfigFile::Parse(QJsonDocument(o).toJson());
    ASSERT_TRUE(p.data) << p.error.toStdString();
    // A fresh save of the known rows over it.
    p.data->rows = {{QStringLiteral("cxMultiEditorRowDevname"), {QStringLiteral("B")}}};
    // Read back as bare JSON and not through Parse, so the checks see the keys actually written.
    const QJsonObject again = QJsonDocument::fromJson(ConfigFile::Serialize(*p.data)).object();
    EXPECT_EQ(again[QStringLiteral("site")].toString(), QStringLiteral("Halle 3"));
    EXPECT_EQ(again[QStringLiteral("source")].toObject()[QStringLiteral("note")].toString(), QStringLiteral("spare"));
    const QJsonObject s = again[QStringLiteral("settings")].toObject();
    EXPECT_EQ(s[QStringLiteral("cxMultiEditorRowFromTheFuture")].toString(), QStringLiteral("x"));
    EXPECT_EQ(s[QStringLiteral("cxMultiEditorRowDevname")].toString(), QStringLiteral("B"));
    EXPECT_FALSE(s.contains(QStringLiteral("cxMultiEditorRow485Param"))); // known rows are not carried over stale
}

TEST(ConfigFile, BadFilesAreRefusedWithTheReason)
{
    const QByteArray good = ConfigFile::Serialize(Sample());
    // Spoils one number inside the first logic entry: 70000 is above 65535, the most a 16-bit
    // threshold can hold. The entry at index 0 is called "logic row 1" in the message, because
    // rows count from 1 there.
    QJsonObject badLogic = QJsonDocument::fromJson(good).object();
    QJsonArray logic = badLogic[QStringLiteral("logic")].toArray();
    QJsonObject row = logic[0].toObject();
    row[QStringLiteral("threshold")] = 70000;
    logic[0] = row;
    badLogic[QStringLiteral("logic")] = logic;
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Apart from "array", each case spoils the good file in one place, so the refusal can be put
    // down to that place. The reason is a fragment the message must contain, mostly the key at
    // fault. The model cases cover a number of no known model, a fraction, and 1e300, which no
    // integer type could take; -5 is below the range of an unsigned register word.
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2), "not a valid JSON file"},
        {"array", "[1,2]", "no JSON object"},
        {"other format", WithKey(good, QStringLiteral("format"), QStringLiteral("x")), "not a configuration file"},
        {"newer version", WithKey(good, QStringLiteral("formatVersion"), 2), "newer VekIO"},
        {"no version", WithKey(good, QStringLiteral("formatVersion"), QJsonValue::Undefined), "formatVersion"},
        {"unknown model", WithKey(good, QStringLiteral("model"), 42), "model"},
        {"fractional model", WithKey(good, QStringLiteral("model"), 13.5), "model"},
        {"huge model", WithKey(good, QStringLiteral("model"), 1e300), "model"},
        {"settings not object", WithKey(good, QStringLiteral("settings"), 3), "settings"},
        {"setting number", WithKey(good, QStringLiteral("settings"), QJsonObject{{"cxMultiEditorRowDevname", 5}}),
         "cxMultiEditorRowDevname"},
        {"report word", WithKey(good, QStringLiteral("report"), QJsonObject{{"239", QJsonArray{1, -5, 3}}}), "239"},
        {"report key", WithKey(good, QStringLiteral("report"), QJsonObject{{"abc", QJsonArray{1}}}), "abc"},
        {"logic count", WithKey(good, QStringLiteral("logic"), QJsonArray{QJsonObject{}}), "8 rows"},
        {"logic value", QJsonDocument(badLogic).toJson(), "logic row 1"},
        {"flags", WithKey(good, QStringLiteral("channelFlags"), QJsonObject{{"current", QJsonArray{true}}}),
         "channelFlags"},
    };
    for (const Case& c : cases) {
        const ConfigFile::TParsed p = ConfigFile::Parse(c.bytes);
        EXPECT_FALSE(p.data) << c.what;
        EXPECT_TRUE(p.error.contains(QLatin1String(c.reason))) << c.what << ": " << p.error.toStdString();
    }
}

TEST(ConfigFile, SaveIsAtomicAndKeepsTheOldFileOnFailure)
{
    // The directory and what is in it are removed when dir goes out of scope, also when an ASSERT
    // leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.vekio.json"));
    QString error;
    ASSERT_TRUE(ConfigFile::Save(path, Sample(), error)) << error.toStdString();
    const ConfigFile::TParsed back = ConfigFile::Load(path);
    ASSERT_TRUE(back.data) << back.error.toStdString();
    EXPECT_EQ(back.data->report, Sample().report);
    // Group and others get no read permission; the settings in such a file can include a password
    // row.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.vekio.json")});

    // An unknown key of the file saved over is kept by the next save.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray withSite = WithKey(f.readAll(), QStringLiteral("site"), QStringLiteral("Halle 3"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(withSite);
    f.close();
    // Sample() knows nothing of "site", so the key can only come from the file already at this
    // path: Save has to read it before replacing it.
    ASSERT_TRUE(ConfigFile::Save(path, Sample(), error)) << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Halle 3"));
    f.close();

    // A directory that cannot take the file: refused, and no half file appears.
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/b.json"));
    EXPECT_FALSE(ConfigFile::Save(missing, Sample(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot write")));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(ConfigFile::Load(missing).data);
}

// Files from other tools and hands: a key given twice says two things of one value,
// and the reader keeps only the last; such a file is refused, naming the key.
TEST(ConfigFile, AKeyGivenTwiceRefusesTheFileNamingIt)
{
    // Each case is made by text replacement, since a QJsonObject holds a key only once and could
    // not express the fault. QByteArray::replace changes all occurrences, so each pattern has to
    // match at one place only.
    const QByteArray good = ConfigFile::Serialize(Sample());
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* key;
        const char* place;
    };
    QByteArray settingsTwice = good;
    settingsTwice.replace("\"cxMultiEditorRowDevname\":",
                          "\"cxMultiEditorRowDevname\": \"A\", \"cxMultiEditorRowDevname\":");
    QByteArray escapedTwice = good;
    // "\u0063" is "c": the same key written otherwise.
    escapedTwice.replace("\"cxMultiEditorRowDevname\":",
                         "\"\\u0063xMultiEditorRowDevname\": \"A\", \"cxMultiEditorRowDevname\":");
    QByteArray topTwice = good;
    // The closing quote and colon belong to the pattern; they keep it from matching "modelName".
    topTwice.replace("\"model\":", "\"model\": 11, \"model\":");
    QByteArray logicTwice = good;
    // Threshold 5000 occurs only in the third logic entry, hence the place "logic[2]". This path
    // counts from 0, unlike the "logic row 3" of other messages.
    logicTwice.replace("\"threshold\": 5000", "\"threshold\": 10, \"threshold\": 5000");
    const Case cases[] = {
        {"a setting", settingsTwice, "cxMultiEditorRowDevname", "settings"},
        {"a setting, escaped", escapedTwice, "cxMultiEditorRowDevname", "settings"},
        {"the model", topTwice, "model", ""},
        {"a logic field", logicTwice, "threshold", "logic[2]"},
    };
    for (const Case& c : cases) {
        // Shows that the replacement found its pattern. If the spelling or spacing of the output
        // changed, bytes would equal good and the case would test nothing.
        ASSERT_NE(c.bytes, good) << c.what;
        const ConfigFile::TParsed p = ConfigFile::Parse(c.bytes);
        EXPECT_FALSE(p.data) << c.what;
        EXPECT_TRUE(p.error.contains(QStringLiteral("\"%1\" is given twice").arg(QLatin1String(c.key))))
            << c.what << ": " << p.error.toStdString();
        EXPECT_TRUE(p.error.contains(QLatin1String(c.place))) << c.what << ": " << p.error.toStdString();
    }
    // Equal keys in different objects are no duplicates.
    EXPECT_TRUE(ConfigFile::Parse(good).data);
}

// The logic rows are written to the row each entry names, whatever their order in
// the list; a row named twice or outside 1..8 refuses the file.
TEST(ConfigFile, LogicRowsGoToTheRowTheyName)
{
    const TConfigData d = Sample(); // row 3 holds a rule, the others none
    // The tree o serves all parts of this test; only its "logic" list is exchanged, and logic
    // keeps the untouched entries to build the next list from.
    QJsonObject o = QJsonDocument::fromJson(ConfigFile::Serialize(d)).object();
    QJsonArray logic = o[QStringLiteral("logic")].toArray();
    // The list turned around: its first entry now says "row": 8.
    QJsonArray reversed;
    // qsizetype is signed, so i reaches -1 and ends the loop; with an unsigned index the condition
    // i >= 0 would always hold.
    for (qsizetype i = logic.size() - 1; i >= 0; --i)
        reversed.append(logic[i]);
    o[QStringLiteral("logic")] = reversed;
    const ConfigFile::TParsed p = ConfigFile::Parse(QJsonDocument(o).toJson());
    ASSERT_TRUE(p.data) << p.error.toStdString();
    // The first entry now belongs to row 8 and the last to row 1, and still the result equals the
    // original: the "row" key decides, not the position.
    EXPECT_EQ(p.data->logic, d.logic);

    // A list without "row" keys goes by its order.
    QJsonArray plain;
    for (const QJsonValue& v : logic) {
        QJsonObject r = v.toObject();
        r.remove(QStringLiteral("row"));
        plain.append(r);
    }
    o[QStringLiteral("logic")] = plain;
    const ConfigFile::TParsed byOrder = ConfigFile::Parse(QJsonDocument(o).toJson());
    ASSERT_TRUE(byOrder.data) << byOrder.error.toStdString();
    EXPECT_EQ(byOrder.data->logic, d.logic);

    struct Case {
        const char* what;
        // A QJsonValue, so a case can also put a text where a number belongs.
        QJsonValue row;
        const char* reason;
    };
    // The value replaces "row" in the first entry. With 3 the first and the third entry both claim
    // row 3, and row 1 is left unnamed; the message must name the double claim. The text "1" is
    // refused although it reads as a valid number.
    const Case cases[] = {
        {"row named twice", 3, "logic row 3 is given twice"},
        {"row 0", 0, "\"row\" is a whole number 1..8"},
        {"row 9", 9, "\"row\" is a whole number 1..8"},
        {"row as text", QStringLiteral("1"), "\"row\" is a whole number 1..8"},
    };
    for (const Case& c : cases) {
        // Starts from the intact list each time, so the faults do not add up from case to case.
        QJsonArray spoilt = logic;
        QJsonObject first = spoilt[0].toObject();
        first[QStringLiteral("row")] = c.row;
        spoilt[0] = first;
        o[QStringLiteral("logic")] = spoilt;
        const ConfigFile::TParsed bad = ConfigFile::Parse(QJsonDocument(o).toJson());
        EXPECT_FALSE(bad.data) << c.what;
        EXPECT_TRUE(bad.error.contains(QLatin1String(c.reason))) << c.what << ": " << bad.error.toStdString();
    }
}

// A text row whose registers hold bytes that are no plain text keeps them exactly;
// ordinary texts are saved as they always were.
TEST(ConfigFile, TextBytesThatAreNoPlainTextKeepEveryByte)
{
    struct Case {
        const char* what;
        QByteArray registers; // as read, zero padded
        std::optional<QByteArray> kept;
    };
    // Bytes in another encoding that do not form UTF-8. Padded with 34 zeros they fill 40 bytes,
    // and only the six before the padding are to be kept.
    const QByteArray gbk = QByteArray::fromHex("D6D0CEC44944");
    // The lengths are passed explicitly because a QByteArray made from a plain C string would end
    // at the first zero. The case cut inside a character has a lead byte that calls for two more
    // and finds one. Where plain text says it all, the answer is nullopt and no bytes are stored.
    const Case cases[] = {
        {"GBK bytes", gbk + QByteArray(34, '\0'), gbk},
        {"a zero byte inside", QByteArray("AB\0CDE", 6) + QByteArray(10, '\0'), QByteArray("AB\0CDE", 6)},
        {"UTF-8 cut inside a character", QByteArray("\xE6\xB3", 2) + QByteArray(6, '\0'), QByteArray("\xE6\xB3", 2)},
        {"plain UTF-8", QByteArray("泵房-1") + QByteArray(8, '\0'), std::nullopt},
        {"all zero", QByteArray(16, '\0'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigFile::TextBytesOf(c.registers), c.kept) << c.what;

    TConfigData d = Sample();
    // The values stay empty when bytes are set: the row is carried by its bytes alone.
    d.rows.append({QStringLiteral("cxMultiEditorRowRegisterUser"), {}, gbk});
    const QByteArray bytes = ConfigFile::Serialize(d);
    // Such a row is written as an object with a "hex" key, where a plain text row is a string, so
    // a reader can tell the two apart by type.
    EXPECT_TRUE(bytes.contains("\"cxMultiEditorRowRegisterUser\": {\n            \"hex\": \"D6D0CEC44944\"\n        }"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"cxMultiEditorRowDevname\": \"泵房-1\""));
    const ConfigFile::TParsed p = ConfigFile::Parse(bytes);
    ASSERT_TRUE(p.data) << p.error.toStdString();
    const TConfigRow* row = p.data->Row(QStringLiteral("cxMultiEditorRowRegisterUser"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bytes, gbk);
    EXPECT_TRUE(row->values.isEmpty());
    EXPECT_EQ(p.data->Row(QStringLiteral("cxMultiEditorRowDevname"))->bytes, std::nullopt);

    // The faults in turn: an odd number of digits, characters that are no hex digits, a number in
    // place of text, a key besides "hex", and no "hex" at all. QByteArray::fromHex alone would
    // skip wrong characters without an error, and a typing slip would become other bytes.
    for (const char* bad :
         {"{\"hex\": \"D6D\"}", "{\"hex\": \"ZZ\"}", "{\"hex\": 12}", "{\"hex\": \"00\", \"x\": 1}", "{}"}) {
        QJsonObject o = QJsonDocument::fromJson(bytes).object();
        QJsonObject settings = o[QStringLiteral("settings")].toObject();
        settings[QStringLiteral("cxMultiEditorRowRegisterUser")] = QJsonDocument::fromJson(bad).object();
        o[QStringLiteral("settings")] = settings;
        const ConfigFile::TParsed refused = ConfigFile::Parse(QJsonDocument(o).toJson());
        EXPECT_FALSE(refused.data) << bad;
        EXPECT_TRUE(refused.error.contains(QStringLiteral("cxMultiEditorRowRegisterUser"))) << bad;
    }
}

} // namespace
