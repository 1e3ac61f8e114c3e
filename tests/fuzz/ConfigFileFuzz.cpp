// libFuzzer target over the configuration file reader (`config diff|apply|clone` read
// files that are passed around between technicians and sites).
//
// Invariants: a file the reader accepts is written back by Serialize into a file the
// reader accepts again with the same content (model, flags, source, settings with the
// bytes of text rows given as {"hex": …}, report registers and logic rows), and a
// second round changes nothing more: what we save of a loaded file is what was
// loaded. Bytes kept for a text row are kept whole: read from a module (zero padded)
// they are either a plain text or the very bytes again.
#include "config/ConfigFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool SameContent(const TConfigData& a, const TConfigData& b)
{
    if (a.model != b.model || a.modelName != b.modelName || a.toolVersion != b.toolVersion ||
        a.sourceAddress != b.sourceAddress || a.sourceIp != b.sourceIp || a.sourceMac != b.sourceMac ||
        a.report != b.report || a.logic.size() != b.logic.size())
        return false;
    for (int i = 0; i < 4; ++i)
        if (a.flags.eletric[i] != b.flags.eletric[i] || a.flags.voltage[i] != b.flags.voltage[i])
            return false;
    for (int i = 0; i < a.logic.size(); ++i) {
        const LogicCodec::TLogicCmd &x = a.logic[i], &y = b.logic[i];
        if (x.input != y.input || x.output != y.output || x.action != y.action || x.condition != y.condition ||
            x.threshold != y.threshold || x.reserved != y.reserved)
            return false;
    }
    // Settings are kept by name; the order of the keys in the file is not content.
    if (a.rows.size() != b.rows.size())
        return false;
    for (const TConfigRow& r : a.rows) {
        const TConfigRow* other = b.Row(r.name);
        if (!other || other->values != r.values || other->bytes != r.bytes)
            return false;
    }
    return true;
}

QByteArray WithoutPadding(QByteArray b)
{
    while (!b.isEmpty() && b.back() == '\0')
        b.chop(1);
    return b;
}

// What a save makes of these bytes when a module holds them: nothing lost.
bool BytesKeptWhole(const QByteArray& bytes)
{
    const std::optional<QByteArray> kept = ConfigFile::TextBytesOf(bytes + QByteArray(4, '\0'));
    if (kept)
        return *kept == WithoutPadding(bytes);
    const QByteArray text = WithoutPadding(bytes);
    return !text.contains('\0') && QString::fromUtf8(text).toUtf8() == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ConfigFile::TParsed first =
        ConfigFile::Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Check(first.data.has_value() != !first.error.isEmpty(), "a file is either read or refused with a reason");
    if (!first.data)
        return 0;
    const QByteArray saved = ConfigFile::Serialize(*first.data);
    const ConfigFile::TParsed second = ConfigFile::Parse(saved);
    Check(second.data.has_value(), "a file we wrote of a file we read is read again");
    Check(SameContent(*first.data, *second.data), "a saved file holds what was loaded");
    Check(ConfigFile::Serialize(*second.data) == saved, "saving a file we wrote changes nothing");
    for (const TConfigRow& r : first.data->rows)
        if (r.bytes)
            Check(BytesKeptWhole(*r.bytes), "a text row's bytes are kept whole by a save");
    return 0;
}
