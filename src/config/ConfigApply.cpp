#include "ConfigApply.h"

#include "codec/GridRowEncoder.h"
#include "device/DeviceCore.h"
#include "device/RequestBuilder.h"
#include "link/ProcessValues.h"
#include "util/DelayMs.h"

namespace {

bool IsReportOrLogic(TDtaType type)
{
    return type == TReport || type == TReportDELTAAI || type == Tlogic;
}

QList<quint16> WordsOf(const QByteArray& data)
{
    QList<quint16> words;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        words.append(quint16(quint8(data[i]) << 8 | quint8(data[i + 1])));
    return words;
}

QString MacText(const QString& digits)
{
    if (digits.size() != 12)
        return {};
    QStringList parts;
    for (int i = 0; i < 12; i += 2)
        parts << digits.mid(i, 2).toUpper();
    return parts.join(QLatin1Char(':'));
}

ModelCatalog::TChannelFlags FlagsOf(const TProcessValues& g)
{
    ModelCatalog::TChannelFlags f;
    for (int n = 1; n <= 4; ++n) {
        f.eletric[n - 1] = g.IsEletric(n);
        f.voltage[n - 1] = g.IsVoltage(n);
    }
    return f;
}

TConfigRowResult ResultOf(const TConfigChange& c, TConfigRowResult::TOutcome outcome, const QString& reason = {})
{
    return {c.name, c.caption, c.oldText, c.newText, outcome, reason};
}

} // namespace

int TApplyResult::Count(TConfigRowResult::TOutcome outcome) const
{
    int n = 0;
    for (const TConfigRowResult& r : rows)
        n += r.outcome == outcome;
    return n;
}

QString TApplyResult::Summary() const
{
    QStringList parts;
    const std::pair<TConfigRowResult::TOutcome, const char*> kinds[] = {
        {TConfigRowResult::Verified, "%1 written and verified"},
        {TConfigRowResult::Planned, "%1 to write"},
        {TConfigRowResult::Pending, "%1 written last, pending"},
        {TConfigRowResult::Unchanged, "%1 unchanged"},
        {TConfigRowResult::Skipped, "%1 skipped"},
        {TConfigRowResult::Refused, "%1 refused"},
        {TConfigRowResult::Unverified, "%1 unverified"},
        {TConfigRowResult::NotWritten, "%1 not written"},
    };
    for (const auto& [kind, text] : kinds)
        if (const int n = Count(kind))
            parts << QString::fromLatin1(text).arg(n);
    QString line = StatusName(status);
    if (!error.isEmpty())
        line += QStringLiteral(" (%1)").arg(error);
    return parts.isEmpty() ? line : line + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString TApplyResult::StatusName(TStatus status)
{
    switch (status) {
    case Verified: return QStringLiteral("verified");
    case DryRun: return QStringLiteral("dry-run");
    case Refused: return QStringLiteral("refused");
    case Unreachable: return QStringLiteral("unreachable");
    case Incomplete: return QStringLiteral("incomplete");
    }
    return {};
}

QString TApplyResult::OutcomeName(TConfigRowResult::TOutcome outcome)
{
    switch (outcome) {
    case TConfigRowResult::Verified: return QStringLiteral("verified");
    case TConfigRowResult::Unchanged: return QStringLiteral("unchanged");
    case TConfigRowResult::Refused: return QStringLiteral("refused");
    case TConfigRowResult::Unverified: return QStringLiteral("unverified");
    case TConfigRowResult::Pending: return QStringLiteral("written-pending");
    case TConfigRowResult::NotWritten: return QStringLiteral("not-written");
    case TConfigRowResult::Skipped: return QStringLiteral("skipped");
    case TConfigRowResult::Planned: return QStringLiteral("planned");
    }
    return {};
}

TConfigApply::TConfigApply(TDeviceCore& core, QObject* parent) : QObject(parent), FCore(core)
{
    connect(&core, &TDeviceCore::FrameReceived, this, &TConfigApply::OnFrame);
    connect(&core, &TDeviceCore::RequestFailed, this, &TConfigApply::OnFailed);
    connect(&core, &TDeviceCore::Warning, this, [this](const QString& text) { FLastWarning = text; });
    connect(&core, &TDeviceCore::ConnectionLost, this, [this](const QString& text) {
        FLost = true;
        FLostText = text;
    });
}

TConfigApply::~TConfigApply() = default;

void TConfigApply::OnFrame(const TrModbusRtuRcv& reply)
{
    // Taken before the dispatcher completes the request in flight, and only when
    // the reply is that request's answer.
    const TDataBind* head = FCore.Queue().Head();
    if (!head)
        return;
    const TReplyMatch match = TResponseDispatcher::MatchReply(*head, reply);
    if (match == TReplyMatch::Exception)
        FExceptions.insert(head->StartAddr);
    if (match != TReplyMatch::Answer)
        return;
    if (head->Opera == TWrite) {
        FAcked.insert(head->StartAddr);
        return;
    }
    if (!IsReportOrLogic(head->DataType) || reply.Value.size() < 2 * head->Len)
        return;
    const QByteArray data = reply.Value.left(2 * head->Len);
    if (head->DataType == Tlogic) {
        const auto cmd = LogicCodec::Decode(data);
        const int row = (head->StartAddr - LogicCodec::FirstRegister) / 4;
        if (cmd && row >= 0 && row < LogicCodec::RowCount)
            FWords.logic.insert(row, *cmd);
    } else {
        FWords.report.insert(head->StartAddr, WordsOf(data));
    }
}

void TConfigApply::OnFailed(const TDataBind& request)
{
    ++FFailures;
    const bool refused = FExceptions.contains(request.StartAddr);
    FFailed.insert(request.StartAddr, refused ? QStringLiteral("refused by the module") : QStringLiteral("no answer"));
    if (!refused)
        ++FUnanswered;
}

bool TConfigApply::WaitIdle()
{
    // Beyond the queue's own worst case something is wrong.
    return WaitUntilMs([this] { return FCore.Queue().IsEmpty(); }, FCore.QueueDrainMs() + 3000);
}

bool TConfigApply::ReadModule(QString& error)
{
    FLastWarning.clear();
    if (!FCore.CheckConnection()) {
        error = FLastWarning.isEmpty() ? QStringLiteral("not connected") : FLastWarning;
        return false;
    }
    // An auto-refresh would interleave its polls with the read.
    FCore.CloseSearchAndReadWrite();
    FWords = {};
    FFailed.clear();
    FExceptions.clear();
    FUnanswered = 0;
    FLost = false;
    // One request first: a module that is not there costs one time-out, not the
    // queue's run of them.
    for (const auto& row : FCore.Grid().Rows()) {
        if (!row->Visible() || !row->Binding())
            continue;
        FCore.Submit(RequestBuilder::Read(*row->Binding(), G().GDevId));
        WaitIdle();
        if (FUnanswered > 0 || FLost) {
            FCore.CancelRequests();
            error = FLost ? FLostText : QStringLiteral("the module does not answer");
            return false;
        }
        break;
    }
    FCore.QueryData(G().GDevId);
    const bool idle = WaitIdle();
    if (!idle)
        FCore.CancelRequests();
    if (FLost)
        error = FLostText;
    else if (FUnanswered > 0)
        error = QStringLiteral("the module did not answer (%1 request(s) unanswered)").arg(FUnanswered);
    else if (!FExceptions.isEmpty())
        error = QStringLiteral("the module refused %1 read(s)").arg(FExceptions.size());
    else if (!idle)
        error = QStringLiteral("the module did not finish answering in time");
    else
        return true;
    return false;
}

TConfigData TConfigApply::Snapshot() const
{
    const TProcessValues& g = G();
    TConfigData d;
    d.model = FCore.Map().Model();
    if (const TModelInfo* m = ModelCatalog::Find(d.model))
        d.modelName = QLatin1String(m->name);
    d.flags = FlagsOf(g);
    d.toolVersion =
        QStringLiteral("VekIO %1.%2.%3").arg(VEKIO_VERSION_MAJOR).arg(VEKIO_VERSION_MINOR).arg(VEKIO_VERSION_PATCH);
    d.savedAt = QDateTime::currentDateTimeUtc();
    d.sourceAddress = g.GDevId;
    if (!FCore.OnSerialLine()) {
        d.sourceIp = g.GDevIp;
    } else {
        for (const char* name : {"cxMultiEditorRowWanIP", "cxMultiEditorRowLanIP"}) {
            const TGridRow* row = FCore.Grid().Row(QLatin1String(name));
            if (row && ConfigPlan::IsSetting(*row) && !row->Value(0).isEmpty() && d.sourceIp.isEmpty())
                d.sourceIp = row->Value(0);
        }
    }
    for (const TDataBind* e : FCore.Map().DictionaryEntries())
        if (e->DataType == TMACRead)
            d.sourceMac = MacText(g.GMacText);
    ConfigPlan::FillSettings(d, FCore.Grid(), FCore.Map(), FWords);
    return d;
}

bool TConfigApply::SaveConfig(const QString& path, QString& error, TConfigData* saved, bool* writeFailed)
{
    if (writeFailed)
        *writeFailed = false;
    // A module without a MAC must not be saved with the last one's.
    G().GMacText.clear();
    if (!ReadModule(error))
        return false;
    const TConfigData data = Snapshot();
    if (!ConfigFile::Save(path, data, error)) {
        if (writeFailed)
            *writeFailed = true;
        return false;
    }
    if (saved)
        *saved = data;
    return true;
}

TConfigPlan TConfigApply::DiffConfig(const TConfigData& file, QString& readError)
{
    readError.clear();
    const bool serial = FCore.OnSerialLine();
    // The file's own faults need no traffic.
    TConfigPlan plan =
        ConfigPlan::Build(file, FCore.Map().Model(), FlagsOf(G()), FCore.Grid(), FCore.Map(), {}, serial);
    if (!plan.error.isEmpty())
        return plan;
    if (!ReadModule(readError))
        return {};
    return ConfigPlan::Build(file, FCore.Map().Model(), FlagsOf(G()), FCore.Grid(), FCore.Map(), FWords, serial);
}

bool TConfigApply::Write(const QList<const TConfigChange*>& changes, QList<TConfigRowResult>& results, int& done,
                         int total)
{
    if (changes.isEmpty())
        return true;
    FAcked.clear();
    FFailed.clear();
    FExceptions.clear();
    FUnanswered = 0;
    FLost = false;
    std::vector<std::unique_ptr<TDataBind>> writes;
    for (const TConfigChange* c : changes)
        writes.push_back(RequestBuilder::WriteRegisters(*c->entry, G().GDevId, c->bytes));
    FCore.Submit(std::move(writes));
    int acked = 0;
    auto progress = connect(
        &FCore, &TDeviceCore::FrameReceived, this,
        [&] {
            if (FAcked.size() != acked && FProgress) {
                acked = int(FAcked.size());
                FProgress(done + acked, total);
            }
        },
        Qt::QueuedConnection);
    const bool idle = WaitIdle();
    disconnect(progress);
    if (!idle)
        FCore.CancelRequests();
    done += int(FAcked.size());
    const bool stopped = FLost || FUnanswered > 0 || !idle;
    for (const TConfigChange* c : changes) {
        const quint16 start = c->entry->StartAddr;
        if (FAcked.contains(start))
            results.append(ResultOf(*c, TConfigRowResult::Verified)); // until the read-back says otherwise
        else
            results.append(ResultOf(*c, TConfigRowResult::NotWritten,
                                    FFailed.value(start, QStringLiteral("not sent: the module stopped answering"))));
    }
    return !stopped;
}

bool TConfigApply::ReadsBack(const TConfigChange& c) const
{
    switch (c.part) {
    case TConfigChange::Setting: {
        const TGridRow* row = FCore.Grid().Row(c.name);
        const ValueCodec::TEncoded now = row ? GridRowEncoder::Encode(*row, 0) : ValueCodec::TEncoded{};
        return now.kind == ValueCodec::TEncoded::Data && now.bytes == c.bytes;
    }
    case TConfigChange::Report: return FWords.report.value(c.entry->StartAddr) == WordsOf(c.bytes);
    case TConfigChange::Logic: {
        const int row = (c.entry->StartAddr - LogicCodec::FirstRegister) / 4;
        return FWords.logic.contains(row) && LogicCodec::Decode(c.bytes) == FWords.logic.value(row);
    }
    }
    return false;
}

TApplyResult TConfigApply::ApplyConfig(const TConfigData& file, const TApplyOptions& options)
{
    TApplyResult res;
    const bool serial = FCore.OnSerialLine();
    const int model = FCore.Map().Model();
    // Every value is checked before the module is even read: a bad file sends nothing.
    TConfigPlan plan = ConfigPlan::Build(file, model, FlagsOf(G()), FCore.Grid(), FCore.Map(), {}, serial);
    auto refuse = [&res](const TConfigPlan& p) {
        res.status = TApplyResult::Refused;
        res.error =
            p.error.isEmpty() ? QStringLiteral("%1 value(s) refused: nothing written").arg(p.refused.size()) : p.error;
        for (const TConfigRefusal& r : p.refused)
            res.rows.append({r.name, r.name, QString(), QString(), TConfigRowResult::Refused, r.reason});
        return res;
    };
    if (plan.Refused())
        return refuse(plan);
    QString error;
    if (!ReadModule(error)) {
        res.status = TApplyResult::Unreachable;
        res.error = error;
        return res;
    }
    plan = ConfigPlan::Build(file, model, FlagsOf(G()), FCore.Grid(), FCore.Map(), FWords, serial);
    if (plan.Refused())
        return refuse(plan);

    for (const QString& name : plan.unchanged)
        res.rows.append({name, name, QString(), QString(), TConfigRowResult::Unchanged, QString()});
    QList<const TConfigChange*> first, last;
    for (const TConfigChange& c : plan.changes) {
        const bool chosen = options.chosen ? options.chosen->contains(c.name) : (!c.identity || options.withIdentity);
        if (!chosen) {
            res.rows.append(ResultOf(c, TConfigRowResult::Skipped,
                                     c.identity && !options.chosen
                                         ? QStringLiteral("identity setting: only with consent")
                                         : QStringLiteral("not chosen")));
        } else if (options.dryRun) {
            res.rows.append(
                ResultOf(c, TConfigRowResult::Planned, c.cutsConnection ? QStringLiteral("written last") : QString()));
        } else {
            (c.cutsConnection ? last : first).append(&c);
        }
    }
    if (options.dryRun) {
        res.status = TApplyResult::DryRun;
        return res;
    }

    const int total = int(first.size() + last.size());
    int done = 0;
    if (FProgress && total > 0)
        FProgress(0, total);
    QList<TConfigRowResult> written;
    const bool answering = Write(first, written, done, total);
    bool complete = answering;
    // Rows written but not read back are never called verified.
    auto unverified = [&written](const QString& reason) {
        for (TConfigRowResult& r : written)
            if (r.outcome == TConfigRowResult::Verified) {
                r.outcome = TConfigRowResult::Unverified;
                r.reason = reason;
            }
    };
    if (!answering) {
        unverified(QStringLiteral("written; not read back: the module stopped answering"));
    } else if (!first.isEmpty()) {
        if (!ReadModule(error)) {
            complete = false;
            unverified(QStringLiteral("written; the read-back failed: %1").arg(error));
        } else {
            for (int i = 0; i < first.size(); ++i) {
                TConfigRowResult& r = written[i];
                if (r.outcome != TConfigRowResult::Verified)
                    continue;
                if (!ReadsBack(*first[i])) {
                    r.outcome = TConfigRowResult::Unverified;
                    r.reason = QStringLiteral("written, but the module shows another value");
                }
            }
        }
    }
    for (const TConfigRowResult& r : written)
        complete &= r.outcome == TConfigRowResult::Verified;

    if (complete) {
        QList<TConfigRowResult> tail;
        complete = Write(last, tail, done, total);
        for (TConfigRowResult& r : tail) {
            if (r.outcome == TConfigRowResult::Verified) {
                r.outcome = TConfigRowResult::Pending;
                r.reason = QStringLiteral("written; takes effect when the module applies it");
            } else {
                complete = false;
            }
        }
        written += tail;
    } else {
        for (const TConfigChange* c : last)
            written.append(ResultOf(*c, TConfigRowResult::NotWritten,
                                    QStringLiteral("held back: written only after every other row verified")));
    }
    res.rows += written;
    if (complete) {
        res.status = TApplyResult::Verified;
    } else {
        res.status = TApplyResult::Incomplete;
        res.error = !answering ? (FLost ? FLostText : QStringLiteral("the module stopped answering during the apply"))
                               : QStringLiteral("not every written setting was verified");
    }
    return res;
}
