#pragma once
#include <QString>
#include <QStringList>

// Test hosts for what crosses a network: a "tool" namespace (where the code under
// test runs) and a "module" namespace (where simulated modules run), joined by one
// or more veth pairs. Pair i has the tool side 198.18.i.1/24 and the module side
// 198.18.i.2/24 (more module addresses with AddModuleAddress). Nothing here touches
// this machine's own interfaces; the namespaces go with the object, and ones left
// by a test that died are removed by the next one.
//
// Needs root (the CI runs as root). Use NETNS_OR_SKIP(ns) at the top of a test.
class TNetNs {
public:
    explicit TNetNs(int pairs = 1);
    ~TNetNs();
    TNetNs(const TNetNs&) = delete;
    TNetNs& operator=(const TNetNs&) = delete;

    // Whether namespaces can be made here; the reason when not.
    static bool Possible(QString* why);

    bool Ok() const { return FError.isEmpty(); }
    QString Error() const { return FError; }

    QString ToolNs() const { return FTool; }
    QString ModuleNs() const { return FModule; }
    int Pairs() const { return FPairs; }
    // 198.18.PAIR.1 / 198.18.PAIR.HOST; interface names of the pair's two ends.
    QString ToolIp(int pair = 0) const;
    QString ModuleIp(int pair = 0, int host = 2) const;
    QString ToolIf(int pair = 0) const;
    QString ModuleIf(int pair = 0) const;
    // 198.18.PAIR.HOST/24 added on the module side of `pair`, for a second module.
    bool AddModuleAddress(int pair, int host);

    // Moves the calling thread into the tool namespace: the sockets it opens and the
    // programs it starts (QProcess) live there until Leave() or the end of the object.
    bool EnterTool();
    void Leave();

    // The prefix that runs a program in a namespace: ip netns exec NS.
    static QStringList ExecIn(const QString& ns);
    // Runs `command` in namespace `ns` (e.g. tc for a delay), waits for it; true on exit 0.
    // Its output lands in `output` when given.
    static bool RunIn(const QString& ns, const QStringList& command, QString* output = nullptr);

private:
    bool Ip(const QStringList& args);
    static void RemoveStale();

    QString FTool;
    QString FModule;
    int FPairs = 0;
    int FHomeFd = -1;
    QString FError;
};

// Skips the test with a visible message where namespaces cannot be made, except
// under CI=true, where the test must run and fails instead.
#define NETNS_OR_SKIP(ns)                                                                       \
    do {                                                                                        \
        QString why_;                                                                           \
        if (!TNetNs::Possible(&why_)) {                                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                          \
                FAIL() << "network namespaces needed under CI: " << why_.toStdString();       \
            GTEST_SKIP() << "skipped, no network namespaces here: " << why_.toStdString();     \
        }                                                                                       \
        ASSERT_TRUE((ns).Ok()) << (ns).Error().toStdString();                                   \
        ASSERT_TRUE((ns).EnterTool()) << (ns).Error().toStdString();                            \
    } while (0)
