/*
 * Reads a module's configuration into a snapshot or file, compares a file with the module, and
 * applies a file with a read-back. A read fills the grid through the device core, while OnFrame
 * keeps texts, reports and logic rows in FWords; snapshots, plans and read-back checks draw on
 * both. Applying checks the file without traffic, reads the module, plans, writes the rows that
 * leave the connection standing, reads back, and only then writes those that can cut it. The
 * signal handlers record exceptions, failures and a lost connection in fields that ReadModule and
 * Write clear, then judge once the queue has drained or the wait has run out.
 */
#include "ConfigApply.h"

#include "ConfigRules.h"
#include "codec/GridRowEncoder.h"
#include "device/DeviceCore.h"
#include "device/RequestBuilder.h"
#include "link/ProcessValues.h"
#include "util/CoreTexts.h"
#include "util/DelayMs.h"

#include <algorithm>

namespace {

bool IsReportOrLogic(TDtaType type)
{
    return type == TReport || type == TReportDELTAAI || type == Tlogic;
}

// High byte first, so the bytes 12 34 (hex) become 0x1234. An odd byte at the end is dropped,
// since the loop needs a full pair.
QList<quint16> WordsOf(const QByteArray& data)
{
    QList<quint16> words;
    // The quint8 casts matter where char is signed: without them a low byte of 0x80 would be
    // sign-extended and turn the word 0x0180 into 0xFF80.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        words.append(quint16(quint8(data[i]) << 8 | quint8(data[i + 1])));
    return words;
}

// "0a1b2c3d4e5f" becomes "0A:1B:2C:3D:4E:5F". Any other length gives an empty text, as when no MAC
// has been read since GMacText was cleared.
QString MacText(const QString& digits)
{
    if (digits.size() != 12)
        return {};
    QStringList parts;
    for (int i = 0; i < 12; i += 2)
        parts << digits.mid(i, 2).toUpper();
    return parts.join(QLatin1Char(':'));
}

// The process values number the channels 1 to 4, the flag arrays 0 to 3, hence the n - 1.
ModelCatalog::TChannelFlags FlagsOf(const TProcessValues& g)
{
    ModelCatalog::TChannelFlags f;
    for (int n = 1; n <= 4; ++n) {
        f.eletric[n - 1] = g.IsEletric(n);
        f.voltage[n - 1] = g.IsVoltage(n);
    }
    return f;
}

// The inverse of WordsOf: 0x1234 becomes the bytes 12 34. ModuleBytes needs this order to compare
// report words with the bytes of a change.
QByteArray WordBytesOf(const QList<quint16>& words)
{
    QByteArray b;
    for (quint16 w : words) {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }
    return b;
}

// The result is filled by position, as are the brace lists in ApplyConfig, so a member added to or
// moved in TConfigRowResult has to be followed in all of them.
TConfigRowResult ResultOf(const TConfigChange& c, TConfigRowResult::TOutcome outcome, const QString& reason = {},
                          TConfigRowResult::TDetail detail = TConfigRowResult::None)
{
    return {c.name, c.caption, c.oldText, c.newText, outcome, reason, detail, c.part, c.oldBytes, c.bytes};
}

} // namespace

int TApplyResult::Count(TConfigRowResult::TOutcome outcome) const
{
    int n = 0;
    for (const TConfigRowResult& r : rows)
        n += r.outcome == outcome;
    return n;
}

int TApplyResult::Count(TConfigRowResult::TDetail detail) const
{
    int n = 0;
    for (const TConfigRowResult& r : rows)
        n += r.detail == detail;
    return n;
}

QString TApplyResult::Summary() const
{
    using R = TConfigRowResult;
    QStringList parts;
    // The table's order is the order in the text. A row without a reply has the outcome Unverified
    // and the detail NoReply, so it is subtracted from the unverified ones to be told once: 5
    // unverified rows, 2 of them without a reply, show as 2 and 3.
    const std::pair<int, TCoreText> kinds[] = {
        {Count(R::Verified), TCoreText::CfgSumVerified},
        {Count(R::Cut), TCoreText::CfgSumCut},
        {Count(R::Planned), TCoreText::CfgSumPlanned},
        {Count(R::Pending), TCoreText::CfgSumPending},
        {Count(R::Unchanged), TCoreText::CfgSumUnchanged},
        {Count(R::Skipped), TCoreText::CfgSumSkipped},
        {Count(R::Refused), TCoreText::CfgSumRefused},
        {Count(R::NoReply), TCoreText::CfgSumNoReply},
        {Count(R::Unverified) - Count(R::NoReply), TCoreText::CfgSumUnverified},
        {Count(R::NotWritten), TCoreText::CfgSumNotWritten},
    };
    for (const auto& [n, text] : kinds)
        if (n > 0)
            parts << CoreText(text).arg(n);
    QString line = StatusText(status);
    // The reason is joined to the status first, so it stands before the counts. With no rows
    // counted the status line stands alone.
    if (!error.isEmpty())
        line = CoreText(TCoreText::CfgStatusWhy).arg(line, error);
    return parts.isEmpty() ? line
                           : CoreText(TCoreText::CfgSummary).arg(line, parts.join(CoreText(TCoreText::CfgListSep)));
}

// Fixed names, independent of the text table that StatusText uses. The switch has no default, so a
// compiler that checks enum switches can point out a status added without a name.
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

QString TApplyResult::StatusText(TStatus status)
{
    switch (status) {
    case Verified: return CoreText(TCoreText::CfgStatusVerified);
    case DryRun: return CoreText(TCoreText::CfgStatusDryRun);
    case Refused: return CoreText(TCoreText::CfgStatusRefused);
    case Unreachable: return CoreText(TCoreText::CfgStatusUnreachable);
    case Incomplete: return CoreText(TCoreText::CfgStatusIncomplete);
    }
    return {};
}

// Fixed names like those of StatusName. "written-pending" says that the module acknowledged the
// row, unlike "not-written" and "planned".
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
    case TConfigRowResult::Cut: return QStringLiteral("cut");
    }
    return {};
}

// None has an empty name, the same text a value outside the enumeration gets.
QString TApplyResult::DetailName(TConfigRowResult::TDetail detail)
{
    switch (detail) {
    case TConfigRowResult::None: return {};
    case TConfigRowResult::NoReply: return QStringLiteral("no-reply");
    case TConfigRowResult::OtherValue: return QStringLiteral("other-value");
    case TConfigRowResult::NotReadBack: return QStringLiteral("not-read-back");
    case TConfigRowResult::AfterRestart: return QStringLiteral("after-restart");
    case TConfigRowResult::NotSent: return QStringLiteral("not-sent");
    case TConfigRowResult::HeldBack: return QStringLiteral("held-back");
    case TConfigRowResult::ModuleRefused: return QStringLiteral("module-refused");
    }
    return {};
}

// Takes the whole row because Unverified has two texts, chosen by the detail. This is the same
// split that Summary makes in its counts.
QString TApplyResult::OutcomeText(const TConfigRowResult& row)
{
    switch (row.outcome) {
    case TConfigRowResult::Verified: return CoreText(TCoreText::CfgOutVerified);
    case TConfigRowResult::Unchanged: return CoreText(TCoreText::CfgOutUnchanged);
    case TConfigRowResult::Refused: return CoreText(TCoreText::CfgOutRefused);
    case TConfigRowResult::Unverified:
        return CoreText(row.detail == TConfigRowResult::NoReply ? TCoreText::CfgOutNoReply
                                                                : TCoreText::CfgOutUnverified);
    case TConfigRowResult::Pending: return CoreText(TCoreText::CfgOutPending);
    case TConfigRowResult::NotWritten: return CoreText(TCoreText::CfgOutNotWritten);
    case TConfigRowResult::Skipped: return CoreText(TCoreText::CfgOutSkipped);
    case TConfigRowResult::Planned: return CoreText(TCoreText::CfgOutPlanned);
    case TConfigRowResult::Cut: return CoreText(TCoreText::CfgOutCut);
    }
    return {};
}

// Counted afresh from the traces at each call. The traces are shared with the requests, so they
// can still be read when a request is gone from the queue.
int TConfigApply::TWriting::Acknowledged() const
{
    int n = 0;
    for (const auto& t : traces)
        n += t->answered;
    return n;
}

TConfigApply::TConfigApply(TDeviceCore& core, QObject* parent) : QObject(parent), FCore(core)
{
    // OnFrame looks at the head of the queue, so it has to run while the answered request is still
    // there. A queued connection could find the next request, or none.
    connect(&core, &TDeviceCore::FrameReceived, this, &TConfigApply::OnFrame);
    connect(&core, &TDeviceCore::RequestFailed, this, &TConfigApply::OnFailed);
    // Kept because CheckConnection returns only a bool; ReadModule uses the last warning as the
    // reason of its failure.
    connect(&core, &TDeviceCore::Warning, this, [this](const QString& text) { FLastWarning = text; });
    connect(&core, &TDeviceCore::ConnectionLost, this, [this](const QString& text) {
        FLost = true;
        FLostText = text;
    });
}

TConfigApply::~TConfigApply() = default;

// Watches the replies without changing the queue. Writes lead to a progress report, reads to the
// raw values in FWords that ModuleBytes and the plan use later.
void TConfigApply::OnFrame(const TrModbusRtuRcv& reply)
{
    // Taken before the dispatcher completes the request in flight, and only when
    // the reply is that request's answer.
    const TDataBind* head = FCore.Queue().Head();
    if (!head || head->Status != osWaitResult)
        return;
    const TReplyMatch match = TResponseDispatcher::MatchReply(*head, reply);
    // Noting the address tells OnFailed that the module did answer, so a refusal is not counted as
    // silence.
    if (match == TReplyMatch::Exception)
        FExceptions.insert(head->StartAddr);
    if (match != TReplyMatch::Answer)
        return;
    if (head->Opera == TWrite) {
        // Told once this reply has been handled: the progress callback may do
        // anything, and the dispatcher is not done with the request yet.
        if (FWriting.active)
            QMetaObject::invokeMethod(this, &TConfigApply::ReportProgress, Qt::QueuedConnection);
        return;
    }
    // Len counts registers of two bytes: a request for 4 registers needs 8 bytes. A shorter reply
    // stores nothing, and bytes beyond the 8 are cut off below.
    if (reply.Value.size() < 2 * head->Len)
        return;
    const QByteArray data = reply.Value.left(2 * head->Len);
    // Texts are filed under the row's name, the key ModuleBytes looks them up by.
    if (head->DataType == Tstring) {
        // The text as the registers hold it, every byte: the grid shows less.
        if (const TGridRow* row = FCore.Grid().RowOf(head->Row))
            FWords.texts.insert(row->Name(), data);
        return;
    }
    if (!IsReportOrLogic(head->DataType))
        return;
    if (head->DataType == Tlogic) {
        const auto cmd = LogicCodec::Decode(data);
        // A logic row takes 4 registers, so a request starting at FirstRegister + 8 belongs to row
        // 2. ModuleBytes uses the same formula, and the two must stay alike.
        const int row = (head->StartAddr - LogicCodec::FirstRegister) / 4;
        if (cmd && row >= 0 && row < LogicCodec::RowCount)
            FWords.logic.insert(row, *cmd);
    } else {
        // Filed under the start address of the request, which ModuleBytes finds again through the
        // entry of the change.
        FWords.report.insert(head->StartAddr, WordsOf(data));
    }
}

// Counts the requests that failed without an exception reply. Exceptions are remembered by
// address, so the set has to be emptied before each batch, or an old refusal would hide a new
// time-out at that address.
void TConfigApply::OnFailed(const TDataBind& request)
{
    if (!FExceptions.contains(request.StartAddr))
        ++FUnanswered;
}

void TConfigApply::ReportProgress()
{
    // A late call after the batch ended finds it inactive: nothing to tell.
    if (!FWriting.active || !FProgress)
        return;
    const int acked = FWriting.Acknowledged();
    // Several replies may be counted before their queued reports run; the later reports then find
    // nothing new. As told starts at -1, the first report goes out even with a count of 0.
    if (acked == FWriting.told)
        return;
    // Set before the callback, so that a report arriving while the callback runs does not tell the
    // same count again.
    FWriting.told = acked;
    // done holds the rows acknowledged in the earlier batch: with 5 from there and 2 so far in
    // this one, the callback gets 7.
    FProgress(FWriting.done + acked, FWriting.total);
}

bool TConfigApply::WaitIdle()
{
    // Beyond the queue's own worst case something is wrong.
    return WaitUntilMs([this] { return FCore.Queue().IsEmpty(); }, FCore.QueueDrainMs() + 3000);
}

// Reads the whole module into the grid and FWords. True only when the connection held, every
// request was answered without an exception and the queue drained in time; otherwise the error
// says why.
bool TConfigApply::ReadModule(QString& error)
{
    FLastWarning.clear();
    if (!FCore.CheckConnection()) {
        error = FLastWarning.isEmpty() ? CoreText(TCoreText::CfgNotConnected) : FLastWarning;
        return false;
    }
    // An auto-refresh would interleave its polls with the read.
    FCore.CloseSearchAndReadWrite();
    // Values of an earlier read must not survive: ModuleBytes would take them for what the module
    // holds now.
    FWords = {};
    FExceptions.clear();
    FUnanswered = 0;
    FLost = false;
    // One request first: a module that is not there costs one time-out, not the
    // queue's run of them.
    for (const auto& row : FCore.Grid().Rows()) {
        // The first visible row with a binding serves as the probe. If there is none, the loop
        // ends without traffic and the full read follows at once.
        if (!row->Visible() || !row->Binding())
            continue;
        FCore.Submit(RequestBuilder::Read(*row->Binding(), G().GDevId));
        WaitIdle();
        // An exception reply to the probe does not stop here, since it proves that a module is
        // there. Only silence or a lost connection does.
        if (FUnanswered > 0 || FLost) {
            FCore.CancelRequests();
            error = FLost ? FLostText : CoreText(TCoreText::CfgNoAnswer);
            return false;
        }
        break;
    }
    FCore.QueryData(G().GDevId);
    const bool idle = WaitIdle();
    if (!idle)
        FCore.CancelRequests();
    // The order runs from cause to effect: a lost connection also leaves requests unanswered, so
    // it is named first. The refusals are counted by start address.
    if (FLost)
        error = FLostText;
    else if (FUnanswered > 0)
        error = CoreText(TCoreText::CfgUnanswered).arg(FUnanswered);
    else if (!FExceptions.isEmpty())
        error = CoreText(TCoreText::CfgReadsRefused).arg(FExceptions.size());
    else if (!idle)
        error = CoreText(TCoreText::CfgNotInTime);
    else
        return true;
    return false;
}

// Sends nothing: it takes the values as the last ReadModule left them, so it is only as fresh as
// that read.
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
    // Over the network the address in use is the source. On a serial line it is the first
    // non-empty value of the two rows below, in their order, provided the plan treats that row as
    // a setting.
    if (!FCore.OnSerialLine()) {
        d.sourceIp = g.GDevIp;
    } else {
        for (const char* name : {"cxMultiEditorRowWanIP", "cxMultiEditorRowLanIP"}) {
            const TGridRow* row = FCore.Grid().Row(QLatin1String(name));
            if (row && ConfigPlan::IsSetting(*row) && !row->Value(0).isEmpty() && d.sourceIp.isEmpty())
                d.sourceIp = row->Value(0);
        }
    }
    // The MAC is stored only when the model's map has an entry for it.
    for (const TDataBind* e : FCore.Map().DictionaryEntries())
        if (e->DataType == TMACRead)
            d.sourceMac = MacText(g.GMacText);
    ConfigPlan::FillSettings(d, FCore.Grid(), FCore.Map(), FWords);
    return d;
}

// writeFailed tells the two failures apart: false with a false return means the module could not
// be read, true that the file could not be saved. saved is filled only on success.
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

// A failed read returns an empty plan, which looks like one without changes, so callers must look
// at readError first. A plan refused by the first check comes back with readError empty.
TConfigPlan TConfigApply::DiffConfig(const TConfigData& file, QString& readError)
{
    readError.clear();
    const bool serial = FCore.OnSerialLine();
    // The file's own faults need no traffic.
    TConfigPlan plan = ConfigPlan::Check(file, FCore.Map().Model(), FlagsOf(G()), FCore.Grid(), FCore.Map(), serial);
    if (plan.Refused())
        return plan;
    if (!ReadModule(readError))
        return {};
    return ConfigPlan::Build(file, FCore.Map().Model(), FlagsOf(G()), FCore.Grid(), FCore.Map(), FWords, serial);
}

// Appends one result per change in the same order; ApplyConfig pairs them by index and therefore
// passes an empty list. False means the batch was broken off by silence, a lost connection or the
// time limit. A change the module refused does not make it false, so the outcomes still have to be
// checked.
bool TConfigApply::Write(const QList<const TConfigChange*>& changes, QList<TConfigRowResult>& results, int& done,
                         int total)
{
    if (changes.isEmpty())
        return true;
    FExceptions.clear();
    FUnanswered = 0;
    FLost = false;
    FWriting = TWriting{true, done, total, -1, {}};
    std::vector<std::unique_ptr<TDataBind>> writes;
    for (const TConfigChange* c : changes) {
        writes.push_back(RequestBuilder::WriteRegisters(*c->entry, G().GDevId, c->bytes));
        // The trace is shared because the request itself is handed over to the core in Submit,
        // while its fate is needed afterwards.
        writes.back()->Trace = std::make_shared<TRequestTrace>();
        FWriting.traces.push_back(writes.back()->Trace);
    }
    FCore.Submit(std::move(writes));
    const bool idle = WaitIdle();
    if (!idle)
        FCore.CancelRequests();
    // What the queued reports have not told yet is told now, then no more.
    ReportProgress();
    // The traces are moved out before FWriting is reset. The reset makes it inactive, so a
    // progress report still waiting in the event queue does nothing.
    const std::vector<std::shared_ptr<TRequestTrace>> traces = std::move(FWriting.traces);
    FWriting = {};
    const bool stopped = FLost || FUnanswered > 0 || !idle;
    // Why a request went unanswered or never left.
    const QString why = FLost ? FLostText : !idle ? CoreText(TCoreText::CfgNotInTime) : CoreText(TCoreText::CfgStopped);
    for (int i = 0; i < changes.size(); ++i) {
        const TConfigChange& c = *changes[i];
        const TRequestTrace& t = *traces[size_t(i)];
        // The order matters: an answered or refused request was also sent, so sent is asked last
        // and then means that no reply came.
        if (t.answered) {
            // done belongs to the caller, so the progress of a second batch carries on from the
            // first.
            ++done;
            // Until the read-back says otherwise.
            results.append(ResultOf(c, c.cut ? TConfigRowResult::Cut : TConfigRowResult::Verified, c.note));
        } else if (t.refused) {
            results.append(ResultOf(c, TConfigRowResult::NotWritten, CoreText(TCoreText::CfgModuleRefused),
                                    TConfigRowResult::ModuleRefused));
        } else if (t.sent) {
            // It went out: the module may well have carried it out.
            results.append(ResultOf(c, TConfigRowResult::Unverified, why, TConfigRowResult::NoReply));
        } else {
            results.append(ResultOf(c, TConfigRowResult::NotWritten, CoreText(TCoreText::CfgNotSent).arg(why),
                                    TConfigRowResult::NotSent));
        }
    }
    return !stopped;
}

// What the module held at the last read, in the byte form of c.bytes so that the two can be
// compared directly. For reports and logic rows an empty result means that nothing was read.
QByteArray TConfigApply::ModuleBytes(const TConfigChange& c) const
{
    switch (c.part) {
    case TConfigChange::Setting: {
        const TGridRow* row = FCore.Grid().Row(c.name);
        if (!row || !row->Binding())
            return {};
        // The text is brought to the full register length: "AB" in a row of 4 registers becomes 2
        // letters and 6 zero bytes, and a longer one is cut to 8.
        if (row->Binding()->DataType == Tstring)
            return FWords.texts.value(c.name).leftJustified(2 * row->Binding()->Len, '\0', true);
        return ConfigRules::HeldBytes(*row, row->Values()).value_or(QByteArray());
    }
    case TConfigChange::Report: {
        const auto it = FWords.report.find(c.entry->StartAddr);
        return it == FWords.report.end() ? QByteArray() : WordBytesOf(*it);
    }
    case TConfigChange::Logic: {
        const int row = (c.entry->StartAddr - LogicCodec::FirstRegister) / 4;
        return FWords.logic.contains(row) ? LogicCodec::EncodeBytes(FWords.logic.value(row)) : QByteArray();
    }
    }
    return {};
}

// Says something about a write only after a ReadModule that followed it. An empty value never
// matches, so an unread row cannot pass for verified.
bool TConfigApply::ReadsBack(const TConfigChange& c) const
{
    const QByteArray now = ModuleBytes(c);
    return !now.isEmpty() && now == c.bytes;
}

TApplyResult TConfigApply::ApplyConfig(const TConfigData& file, const TApplyOptions& options)
{
    using R = TConfigRowResult;
    TApplyResult res;
    const bool serial = FCore.OnSerialLine();
    const int model = FCore.Map().Model();
    // Every value is checked before the module is even read: a bad file sends nothing.
    TConfigPlan plan = ConfigPlan::Check(file, model, FlagsOf(G()), FCore.Grid(), FCore.Map(), serial);
    // Serves both refusals, before and after the module is read. An error of the plan itself goes
    // before the mere number of refused values.
    auto refuse = [&res](const TConfigPlan& p) {
        res.status = TApplyResult::Refused;
        res.error = p.error.isEmpty() ? CoreText(TCoreText::CfgValuesRefused).arg(p.refused.size()) : p.error;
        for (const TConfigRefusal& r : p.refused)
            res.rows.append({r.name, r.name, QString(), QString(), R::Refused, r.reason, R::None, {}, {}, {}});
        return res;
    };
    // Taken before the refusal below, so that a refused file still brings its notes.
    res.notes = plan.notes;
    if (plan.Refused())
        return refuse(plan);
    QString error;
    if (!ReadModule(error)) {
        res.status = TApplyResult::Unreachable;
        res.error = error;
        return res;
    }
    plan = ConfigPlan::Build(file, model, FlagsOf(G()), FCore.Grid(), FCore.Map(), FWords, serial);
    // Values the module does not hold and the rules refuse: nothing is written.
    if (plan.Refused())
        return refuse(plan);

    for (const QString& name : plan.unchanged)
        res.rows.append({name, name, QString(), QString(), R::Unchanged, QString(), R::None, {}, {}, {}});
    for (const TConfigRefusal& r : plan.ignored)
        res.rows.append({r.name, r.name, QString(), QString(), R::Skipped, r.reason, R::None, {}, {}, {}});
    // These point into plan.changes, so plan must not be assigned or changed from here on.
    QList<const TConfigChange*> first, last;
    for (const TConfigChange& c : plan.changes) {
        // With an explicit choice the names alone decide, identity rows included. Without one
        // every change is taken, except identity rows unless withIdentity is set.
        const bool chosen = options.chosen ? options.chosen->contains(c.name) : (!c.identity || options.withIdentity);
        if (!chosen) {
            res.rows.append(ResultOf(c, R::Skipped,
                                     c.identity && !options.chosen ? CoreText(TCoreText::CfgIdentitySkipped)
                                                                   : CoreText(TCoreText::CfgNotChosen)));
        } else if (options.dryRun) {
            QStringList why;
            if (c.cutsConnection)
                why << CoreText(TCoreText::CfgWrittenLast);
            if (!c.note.isEmpty())
                why << c.note;
            res.rows.append(ResultOf(c, R::Planned, why.join(CoreText(TCoreText::CfgListSep))));
        } else {
            (c.cutsConnection ? last : first).append(&c);
        }
    }
    // A dry run has read the module, so its rows show real differences, but it ends before the
    // first write.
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
    // Rows written but not read back are never called verified.
    auto notReadBack = [&written](const QString& reason) {
        // Only rows counted as written are lowered; those refused, unsent or without a reply keep
        // their more exact reason.
        for (TConfigRowResult& r : written)
            if (r.outcome == R::Verified || r.outcome == R::Cut) {
                r.outcome = R::Unverified;
                r.reason = reason;
                r.detail = R::NotReadBack;
            }
    };
    if (!answering) {
        notReadBack(CoreText(TCoreText::CfgNotReadBackStopped));
    } else if (!first.isEmpty()) {
        // A fresh read of the whole module, which replaces the grid values and FWords that
        // ReadsBack compares with.
        if (!ReadModule(error)) {
            notReadBack(CoreText(TCoreText::CfgReadBackFailed).arg(error));
        } else {
            for (int i = 0; i < first.size(); ++i) {
                R& r = written[i];
                if ((r.outcome == R::Verified || r.outcome == R::Cut) && !ReadsBack(*first[i])) {
                    r.outcome = R::Unverified;
                    r.reason = CoreText(TCoreText::CfgOtherValue);
                    r.detail = R::OtherValue;
                }
            }
        }
    }
    // One row not confirmed in the first batch is enough to hold back the rows that can cut the
    // connection. Cut rows pass here and count only in the final status.
    bool complete = answering;
    for (const R& r : written)
        complete &= r.outcome == R::Verified || r.outcome == R::Cut;

    if (complete && !last.isEmpty()) {
        // The rows that can cut this connection: read back where it still stands,
        // else they take effect when the module applies them.
        QList<R> tail;
        // A connection lost once they were answered is what these rows may do.
        Write(last, tail, done, total);
        bool anyAnswered = false;
        for (const R& r : tail)
            anyAnswered |= r.outcome == R::Verified || r.outcome == R::Cut;
        QString readError;
        // FLost is tested before ReadModule because that call clears it. With no row answered, or
        // the connection gone, no read is tried.
        const bool readBack = anyAnswered && !FLost && ReadModule(readError);
        for (int i = 0; i < last.size(); ++i) {
            R& r = tail[i];
            if (r.outcome != R::Verified && r.outcome != R::Cut) {
                complete = false;
                continue;
            }
            if (readBack && ReadsBack(*last[i]))
                continue;
            // Three cases for an old value 1 and a new value 2: reading 2 was accepted above, 1
            // means the change has not taken effect yet, and 3 is a different value and fails the
            // row. Without old bytes the last two cannot be told apart, and the row stays pending.
            if (readBack && !last[i]->oldBytes.isEmpty() && ModuleBytes(*last[i]) != last[i]->oldBytes) {
                r.outcome = R::Unverified;
                r.reason = CoreText(TCoreText::CfgOtherValue);
                r.detail = R::OtherValue;
                complete = false;
                continue;
            }
            // Pending leaves complete as it is, so the run can still end as Verified while such
            // rows wait for the module to apply them.
            r.outcome = R::Pending;
            r.detail = R::AfterRestart;
            // readError is empty when no read was tried, and then the text of the lost connection
            // gives the reason.
            r.reason = readBack
                           ? CoreText(TCoreText::CfgStillOld)
                           : CoreText(TCoreText::CfgNotReadBackCut).arg(readError.isEmpty() ? FLostText : readError);
        }
        written += tail;
    } else if (!complete) {
        // The rows never sent are still listed, so that each chosen change appears in the result.
        for (const TConfigChange* c : last)
            written.append(ResultOf(*c, R::NotWritten, CoreText(TCoreText::CfgHeldBack), R::HeldBack));
    }
    res.rows += written;
    const int cut = int(std::count_if(written.begin(), written.end(), [](const R& r) { return r.outcome == R::Cut; }));
    if (complete && cut == 0) {
        res.status = TApplyResult::Verified;
    } else {
        res.status = TApplyResult::Incomplete;
        // answering speaks of the first batch only. A connection lost while the last rows were
        // written shows in their own outcomes instead.
        res.error = !answering ? (FLost ? FLostText : CoreText(TCoreText::CfgStoppedDuring))
                    : complete ? CoreText(TCoreText::CfgCutIncomplete).arg(cut)
                               : CoreText(TCoreText::CfgNotAllVerified);
    }
    return res;
}
