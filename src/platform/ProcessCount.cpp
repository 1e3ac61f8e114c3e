#include "ProcessCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Linux keeps at most 15 characters of a program name in /proc/PID/comm.
constexpr int CommLength = 15;

bool Matches(const QString& exePath, const QString& exeName)
{
    const QString fileName = QFileInfo(exePath).fileName();
    return fileName.compare(exeName, Qt::CaseInsensitive) == 0 || exePath.compare(exeName, Qt::CaseInsensitive) == 0;
}

QString ExePathOf(const QString& procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    // A replaced or removed executable still names its old path.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

// An exited copy that its parent has not reaped yet (state Z, or X while it goes) is no
// running instance: the old copy after a restart stays one until its parent looks.
bool HasEnded(const QString& procDir)
{
    QFile f(procDir + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return true; // gone between the listing and here
    // "PID (NAME) STATE ...": the name may hold blanks and parentheses itself.
    const QByteArray stat = f.read(1024);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X' || state == 'x';
}

QString CommOf(const QString& procDir)
{
    QFile f(procDir + QStringLiteral("/comm"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.read(64)).trimmed();
}

} // namespace

qint32 ProcessCount(const QString& ExeName)
{
    if (ExeName.isEmpty())
        return 0;
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return 0;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    qint32 count = 0;
    bool sawProcess = false;
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        sawProcess = true;
        const QString dir = proc.absoluteFilePath(entry);
        if (HasEnded(dir))
            continue;
        const QString exe = ExePathOf(dir);
        if (!exe.isEmpty()) {
            if (Matches(exe, ExeName))
                ++count;
            continue;
        }
        // The executable link is hidden (another user's process without the rights to
        // read it): fall back to the kernel's short program name.
        const QString comm = CommOf(dir);
        if (!comm.isEmpty() && comm.compare(ExeName.left(CommLength), Qt::CaseInsensitive) == 0)
            ++count;
    }
    return sawProcess ? count : 0;
}
