/*
 * Keeps module state in one JSON document, nested by model number and then by factory address.
 * Load and Save both begin with ReadDocument: Load picks out the entries of the given modules,
 * while Save replaces those entries and carries the others over unchanged. Load restores settings
 * first, because the decision on outputs and the module's address are then read from the restored
 * registers. The helpers convert register maps, the clock offset and firmware images, and check
 * what comes from the file.
 */
#include "SimStateFile.h"

#include "SimBootLoader.h"
#include "SimClockBehaviour.h"
#include "SimModule.h"
#include "SimRegisterTables.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace {

constexpr int Format = 1;
// A module writes some 8 KB (twice that with saved defaults): nine models with 253
// modules each stay well below this bound, which only keeps out a file not ours.
constexpr qint64 MaxFileBytes = 128LL * 1024 * 1024;

// JSON object keys are strings, so register 40 holding 300 becomes "40": 300.
QJsonObject MapToJson(const QMap<quint16, quint16>& map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(QString::number(it.key()), int(it.value()));
    return o;
}

QMap<quint16, quint16> JsonToMap(const QJsonObject& o)
{
    QMap<quint16, quint16> map;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        bool ok = false;
        const uint key = it.key().toUInt(&ok);
        // Anything but a whole number, such as a string or 2.5, turns into -1 and fails the range
        // test. Bad entries are skipped without failing the load: key "70000" is dropped, its
        // neighbours are kept.
        const int value = it.value().toInt(-1);
        if (ok && key <= 0xFFFF && value >= 0 && value <= 0xFFFF)
            map.insert(quint16(key), quint16(value));
    }
    return map;
}

// A missing file succeeds and leaves root untouched. Load then finds no entries, and Save starts a
// new document from the empty object.
bool ReadDocument(const QString& path, QJsonObject* root, QString* message)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxFileBytes) {
        if (message)
            *message = QStringLiteral("%1 is larger than %2 MB; not reading it as a state file")
                           .arg(path)
                           .arg(MaxFileBytes / (1024 * 1024));
        return false;
    }
    QJsonParseError err{};
    // The read is bounded as well, so a file that grows after the size check cannot exceed the
    // limit in memory.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(MaxFileBytes), &err);
    // The first failing test supplies the reason. The format is compared as a double, so 1.5 is
    // refused instead of being cut to 1.
    QString why;
    if (err.error != QJsonParseError::NoError)
        why = QStringLiteral("%1 at byte %2").arg(err.errorString()).arg(err.offset);
    else if (!doc.isObject())
        why = QStringLiteral("not a JSON object");
    else if (!doc.object().value("format").isDouble())
        why = QStringLiteral("no \"format\" number");
    else if (doc.object().value("format").toDouble() != Format)
        why =
            QStringLiteral("format %1, this version reads %2").arg(doc.object().value("format").toDouble()).arg(Format);
    if (!why.isEmpty()) {
        if (message)
            *message = QStringLiteral("%1 is not a vekio-sim state file (%2)").arg(path, why);
        return false;
    }
    *root = doc.object();
    return true;
}

// The clock offset of a saved module: absent is 0; anything but a number within a
// century is refused (a huge one would give the module a date it cannot show).
bool ClockOffset(const QJsonObject& saved, qint64* ms)
{
    const QJsonValue v = saved.value("clockOffsetMs");
    if (v.isUndefined()) {
        *ms = 0;
        return true;
    }
    // A non-number becomes NaN and is refused, an explicit null included. The range test must come
    // before the cast, because converting a double that does not fit qint64 is undefined.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || std::fabs(d) > double(TSimClockBehaviour::MaxOffsetMs))
        return false;
    *ms = qint64(d);
    return true;
}

// The image a boot loader received, with its size and CRC-32 to check it by.
QJsonObject FirmwareToJson(const QByteArray& image)
{
    QJsonObject o;
    o.insert("size", double(image.size()));
    // The checksum is text of eight hex digits with leading zeros: 0x1A2B is stored as "00001a2b".
    o.insert("crc32", QStringLiteral("%1").arg(SimImageCrc32(image), 8, 16, QLatin1Char('0')));
    o.insert("image", QString::fromLatin1(image.toBase64()));
    return o;
}

bool JsonToFirmware(const QJsonObject& o, QByteArray* image)
{
    const auto decoded = QByteArray::fromBase64Encoding(o.value("image").toString().toLatin1());
    if (!decoded)
        return false;
    bool ok = false;
    const quint32 crc = o.value("crc32").toString().toUInt(&ok, 16);
    // A missing size reads as -1, which no length equals. The output is assigned after all checks,
    // so a refused image leaves the caller's bytes alone.
    if (!ok || double(decoded.decoded.size()) != o.value("size").toDouble(-1) || SimImageCrc32(decoded.decoded) != crc)
        return false;
    *image = decoded.decoded;
    return true;
}

} // namespace

// Modules are restored one after another, so a failure at the second leaves the first already
// changed. The caller must give up on false, as TSimRunner::Start does.
bool TSimStateFile::Load(const QList<TSimModule*>& modules, QString* message) const
{
    QJsonObject root;
    if (!ReadDocument(FPath, &root, message))
        return false;
    for (TSimModule* m : modules) {
        const QJsonObject model = root.value("models").toObject().value(QString::number(m->Model().number)).toObject();
        const QJsonObject saved = model.value(QString::number(m->FactoryAddress())).toObject();
        // A module without an entry keeps the state it was built with.
        if (saved.isEmpty())
            continue;
        TSimRegisterBank& bank = m->Bank();
        bank.Restore(TSimSpace::HoldingRegisters, TSimRole::Setting, JsonToMap(saved.value("settings").toObject()));
        // An absent key means no defaults were saved, which differs from an empty set; Save leaves
        // the key out in the same way.
        const QJsonValue defaults = saved.value("defaults");
        if (defaults.isObject())
            m->SetUserDefaults(JsonToMap(defaults.toObject()));
        // Outputs survive a power cycle only with output keeping 1 ("always keep").
        const quint16 keepReg = m->Model().layout == TSimLayout::Omegax ? SimReg::OutputKeepOmegax : SimReg::OutputKeep;
        if (bank.Get(TSimSpace::HoldingRegisters, keepReg) == 1)
            bank.Restore(TSimSpace::Coils, TSimRole::Output, JsonToMap(saved.value("outputs").toObject()));
        qint64 offset = 0;
        if (!ClockOffset(saved, &offset)) {
            if (message)
                *message = QStringLiteral("%1: clockOffsetMs of module %2 (model %3) is not a number of milliseconds "
                                          "within 100 years")
                               .arg(FPath)
                               .arg(m->FactoryAddress())
                               .arg(m->Model().number);
            return false;
        }
        if (auto* clock = m->FindBehaviour<TSimClockBehaviour>())
            clock->SetOffsetMs(offset);
        if (saved.contains("firmware")) {
            QByteArray image;
            if (!JsonToFirmware(saved.value("firmware").toObject(), &image)) {
                if (message)
                    *message = QStringLiteral("%1: the firmware of module %2 (model %3) does not match its size and CRC")
                                   .arg(FPath)
                                   .arg(m->FactoryAddress())
                                   .arg(m->Model().number);
                return false;
            }
            m->SetFirmware(image);
        }
        // The address comes from the restored setting, not from the "address" key. The range test
        // also guards the cast: 300 would otherwise become 44. Values such as 0 or 254 leave the
        // current address in place.
        const quint16 address = bank.Get(TSimSpace::HoldingRegisters, m->Model().addressRegister());
        if (address >= 1 && address <= 253)
            m->SetAddress(quint8(address));
    }
    return true;
}

bool TSimStateFile::Save(const QList<TSimModule*>& modules, QString* message) const
{
    QJsonObject root;
    // A file that is not ours is never overwritten.
    if (!ReadDocument(FPath, &root, message))
        return false;
    // Needed on a first run, when the document is still empty; without it the next read would
    // refuse the file.
    root.insert("format", Format);
    QJsonObject models = root.value("models").toObject();
    for (TSimModule* m : modules) {
        const QString modelKey = QString::number(m->Model().number);
        QJsonObject model = models.value(modelKey).toObject();
        // Starting from an empty object drops keys that no longer apply, such as "firmware" once
        // the module holds no image.
        QJsonObject saved;
        saved.insert("address", int(m->Address()));
        saved.insert("settings", MapToJson(m->Bank().Snapshot(TSimSpace::HoldingRegisters, TSimRole::Setting)));
        saved.insert("outputs", MapToJson(m->Bank().Snapshot(TSimSpace::Coils, TSimRole::Output)));
        if (m->UserDefaults())
            saved.insert("defaults", MapToJson(*m->UserDefaults()));
        if (auto* clock = m->FindBehaviour<TSimClockBehaviour>())
            saved.insert("clockOffsetMs", double(clock->OffsetMs()));
        if (!m->Firmware().isEmpty())
            saved.insert("firmware", FirmwareToJson(m->Firmware()));
        // value() returned copies, so the changed model has to be put back. Doing so inside the
        // loop lets the next module of the same model add to it instead of replacing it.
        model.insert(QString::number(m->FactoryAddress()), saved);
        models.insert(modelKey, model);
    }
    root.insert("models", models);

    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure at
    // any step leaves the previous state file intact.
    QSaveFile file(FPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        if (message)
            *message = QStringLiteral("cannot write %1: %2").arg(FPath, file.errorString());
        return false;
    }
    return true;
}
