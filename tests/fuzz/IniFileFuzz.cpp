// libFuzzer target over the INI reader that Cfg.ini and VekIO.ini go through: the file's
// bytes in any of the encodings it accepts, the lines, the values and numbers read from
// them, and the settings objects loading from them. Built and run by scripts/fuzz.
//
// Invariants: what we write reads back as written (the text of a parsed file is a
// fixed point of parse and write, values written are read back, settings saved are
// loaded back unchanged), and every number read is one ParseInteger accepts.
#include "app/IniFile.h"
#include "app/IniFwUp.h"
#include "app/IniSys.h"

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

// The text a file has after one save and load.
QString Reloaded(const QString& text)
{
    TIniFile again;
    again.ParseBytes(text.toUtf8());
    return again.Text();
}

void CheckValues(const TIniFile& ini)
{
    TIniFile copy = ini;
    for (const QString& section : ini.Sections()) {
        for (const QString& key : ini.Keys(section)) {
            Check(ini.ValueExists(section, key), "a listed key exists");
            const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
            qint32 parsed = 0;
            const bool isNumber = TIniFile::ParseInteger(value, &parsed);
            const qint32 read = ini.ReadInteger(section, key, 0x5A5A5A5A);
            Check(isNumber ? read == parsed : read == 0x5A5A5A5A, "ReadInteger is ParseInteger or the default");
            if (isNumber) {
                qint32 back = 0;
                Check(TIniFile::ParseInteger(QString::number(parsed), &back) && back == parsed,
                      "a number read is written back as the same number");
            }
            if (value.contains(u'\r') || value.contains(u'\n'))
                continue; // line breaks cannot be stored in a line
            copy.WriteString(section, key, value);
            Check(copy.ReadString(section, key, QString()) == value, "a value written is read back");
        }
    }
    Check(Reloaded(copy.Text()) == copy.Text(), "rewritten values survive a save and load");
}

void CheckSettings(const TIniFile& ini)
{
    TIniSys sys;
    TIniFwUp fwUp;
    sys.LoadSettings(&ini);
    fwUp.LoadSettings(&ini);
    TIniFile saved = ini;
    sys.SaveSettings(&saved);
    fwUp.SaveSettings(&saved);
    TIniFile reread;
    reread.ParseBytes(saved.Text().toUtf8());
    TIniSys sys2;
    TIniFwUp fwUp2;
    sys2.LoadSettings(&reread);
    fwUp2.LoadSettings(&reread);
    Check(sys2.SystemLocale() == sys.SystemLocale() && sys2.SystemLogShow() == sys.SystemLogShow(),
          "[System] reads back what it wrote");
    // Line breaks in a string become blanks when written; nothing else may change.
    const auto flat = [](QString s) { return s.replace(u'\r', u' ').replace(u'\n', u' '); };
    Check(fwUp2.FwUpDevMac() == flat(fwUp.FwUpDevMac()) && fwUp2.FwUpDevIp() == flat(fwUp.FwUpDevIp()) &&
              fwUp2.FwUpLoIp() == flat(fwUp.FwUpLoIp()) && fwUp2.FwUpPath() == flat(fwUp.FwUpPath()) &&
              fwUp2.FwUpChkMac() == fwUp.FwUpChkMac(),
          "[FwUp] reads back what it wrote");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIniFile ini;
    ini.ParseBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString text = ini.Text();
    Check(Reloaded(text) == text, "a parsed file is written and read back unchanged");
    CheckValues(ini);
    CheckSettings(ini);
    return 0;
}
