// Opening a large Language.ini: time and peak memory of what the main window does at
// start (build the language menu, then select a language, which reads the file again)
// for files of 20k, 50k and 200k sections or keys. Each figure comes from a fresh child
// process, so the peak belongs to that file alone. Prints figures; asserts nothing.
//
//   bench_language_file            all shapes and sizes
//   bench_language_file SHAPE N    one measurement (what the children run)
#include "app/IniSys.h"
#include "app/LanguageSwitcher.h"
#include "app/ResourceStrings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeFile(shape, n)) < 0)
        return 1;
    f.close();
    const qint64 before = PeakResident();

    ResourceStrings().RegisterCustomStrings();
    TIniSys sys;
    TLanguageSwitcher languages(path, sys, ResourceStrings());
    QElapsedTimer t;
    t.start();
    languages.BuildLanguageMenu();
    languages.SelectLanguageByLocale(2052);
    const qint64 ns = t.nsecsElapsed();
    std::printf("%-9s %7d %8.1f MB %9.3f s %8.1f MB %8lld\n", qPrintable(shape), n,
                double(QFileInfo(path).size()) / 1e6, double(ns) / 1e9, double(PeakResident() - before) / 1e6,
                static_cast<long long>(languages.Localizer().Languages().size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        return MeasureOne(args[1], args[2].toInt());

    std::printf("%-9s %7s %11s %11s %11s %8s\n", "shape", "n", "file", "open", "peak+", "langs");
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
