// Reading a large Language.ini: time of the reader alone, then time and peak memory of
// what the main window does at start (build the language menu, then select a language,
// which reads the file again) for files of 20k, 50k and 200k sections or keys; "used"
// says whether the file was within the bounds and used. Each figure comes from a fresh child
// process, so the peak belongs to that file alone. Prints figures; asserts nothing.
//
//   bench_language_file            all shapes and sizes
//   bench_language_file SHAPE N    one measurement (what the children run)
#include "app/IniSys.h"
#include "app/LanguageFile.h"
#include "app/LanguageSwitcher.h"
#include "app/ResourceStrings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Peak resident memory of this process so far, in bytes.
qint64 PeakResident()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

QByteArray Utf16(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// "languages": one section per number, each with one key (UTF-16LE, as we write it);
// "ansi": the same without byte-order mark; "keys": one language and a custom section
// of n keys.
QByteArray MakeFile(const QString& shape, int n)
{
    QString text;
    if (shape == QLatin1String("keys")) {
        text += QStringLiteral("[2052]\r\nresSuccess=\"成功\"\r\n\r\n[Custom Resource Strings]\r\n");
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("resKey%1=\"Text %1\"\r\n").arg(i);
        return Utf16(text);
    }
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("[%1]\r\nresSuccess=\"x%1\"\r\n\r\n").arg(100000 + i);
    text += QStringLiteral("[2052]\r\nresSuccess=\"成功\"\r\n");
    return shape == QLatin1String("ansi") ? text.toLatin1() : Utf16(text);
}

int MeasureOne(const QString& shape, int n)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Language.ini"));
    QFile f(path);
    const QByteArray bytes = MakeFile(shape, n);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0)
        return 1;
    f.close();
    const qint64 before = PeakResident();

    // The reader alone.
    QElapsedTimer t;
    t.start();
    const qsizetype languages = LanguageFile::Parse(bytes).Languages.size();
    const qint64 parseNs = t.nsecsElapsed();

    // What the window does at start; a file of more languages than the menu takes is
    // read and then left for the built-in default.
    ResourceStrings().RegisterCustomStrings();
    TIniSys sys;
    TLanguageSwitcher switcher(path, sys, ResourceStrings());
    t.restart();
    switcher.BuildLanguageMenu();
    switcher.SelectLanguageByLocale(2052);
    const qint64 openNs = t.nsecsElapsed();
    std::printf("%-9s %7d %8.1f MB %9.3f s %9.3f s %8.1f MB %8lld %6s\n", qPrintable(shape), n,
                double(bytes.size()) / 1e6, double(parseNs) / 1e9, double(openNs) / 1e9,
                double(PeakResident() - before) / 1e6, static_cast<long long>(languages),
                switcher.Localizer().Refused() ? "no" : "yes");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        return MeasureOne(args[1], args[2].toInt());

    std::printf("%-9s %7s %11s %11s %11s %11s %8s %6s\n", "shape", "n", "file", "read", "open", "peak+", "langs",
                "used");
    std::fflush(stdout);
    for (const char* shape : {"languages", "ansi", "keys"}) {
        for (int n : {20000, 50000, 200000}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), {QString::fromLatin1(shape), QString::number(n)});
            if (!child.waitForFinished(600000))
                std::printf("%-9s %7d did not finish in 10 minutes\n", shape, n);
        }
    }
    return 0;
}
