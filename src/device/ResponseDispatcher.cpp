/*
 * Matches each received frame to the request at the head of the queue and passes its contents on.
 * During a scan, replies go to the scan list and bypass the queue. Otherwise the head must be
 * waiting for a result, and MatchReply tells its answer from a refusal or a foreign frame, which
 * leaves the head in place. An answered write is confirmed from the request's own data, while a
 * read goes through Decode to the panel state, the grid or the view. An answer sends the next
 * request at once; a refusal leaves that to the timer.
 */
#include "ResponseDispatcher.h"

#include "IoPanelState.h"
#include "MainView.h"
#include "RequestQueue.h"
#include "ScanList.h"
#include "codec/ValueCodec.h"
#include "link/ProcessValues.h"
#include "model/GridModel.h"
#include "model/ModelCatalog.h"
#include "model/RegisterMap.h"
#include "util/CoreTexts.h"

namespace {
// The cast keeps bytes from 0x80 up positive where char is signed.
quint8 B(const QByteArray& d, int i)
{
    return quint8(d[i]);
}
int Word(const QByteArray& d, int i)
{
    // The high byte comes first: 0x01 0xF6 gives 1 * 256 + 246 = 502.
    return B(d, i) * 256 + B(d, i + 1);
}
} // namespace

TResponseDispatcher::TResponseDispatcher(TRequestQueue& queue, TGridModel& grid, TIoPanelState& io, TScanList& scan,
                                         IMainView& view, IDispatchHost& host)
    : FQueue(queue), FGrid(grid), FIo(io), FScan(scan), FView(view), FHost(host)
{
}

TReplyMatch TResponseDispatcher::MatchReply(const TDataBind& head, const TrModbusRtuRcv& r)
{
    const QByteArray& f = head.ToSendBuf;
    // The checks below read the request up to its sixth byte.
    if (f.size() < 6)
        return TReplyMatch::Foreign;
    const quint8 address = B(f, 0);
    const quint8 code = B(f, 1);
    // A request sent to address 0 accepts a reply from whichever address answers.
    if (address != 0 && r.DevId != address)
        return TReplyMatch::Foreign;
    // An exception repeats the request's code with the top bit set, so a refused code 3 comes back
    // as 0x83.
    if (r.FunCode & 0x80)
        return (r.FunCode & 0x7F) == code && r.Value.isEmpty() ? TReplyMatch::Exception : TReplyMatch::Foreign;
    if (r.FunCode != code || r.Len != r.Value.size())
        return TReplyMatch::Foreign;
    // The byte after the function code is not in Value; check it when the channel
    // handed the whole frame over.
    const bool whole = r.Frame.size() == r.Value.size() + 5;
    const int count = Word(f, 4);
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: {
        // Bits are packed eight to a byte and registers take two bytes: a count of 10 means 2
        // bytes for codes 1 and 2, but 20 for codes 3 and 4.
        const int bytes = code <= 2 ? (count + 7) / 8 : 2 * count;
        if (r.Value.size() != bytes || (whole && B(r.Frame, 2) != bytes))
            return TReplyMatch::Foreign;
        return TReplyMatch::Answer;
    }
    case 5:
    case 6:
    case 16:
        // A write reply echoes bytes 2 to 5 of the request. Value holds the last three of them, so
        // byte 2 can be compared only in a whole frame.
        if (r.Value.size() != 3 || r.Value != f.mid(3, 3) || (whole && r.Frame[2] != f[2]))
            return TReplyMatch::Foreign;
        return TReplyMatch::Answer;
    default: return TReplyMatch::Foreign;
    }
}

// The head being answered still counts as pending, hence the + 1: with 20 requests and 5 pending,
// (20 - 5 + 1) * 100 / 20 gives 80, and the last one gives 100. A result of -1 means there is no
// progress to show.
int TResponseDispatcher::Progress(int model, int pending)
{
    const TModelInfo* m = ModelCatalog::Find(model);
    if (!m || m->fullReadRequests <= 0)
        return -1;
    // The count of a model is fixed while a read may queue more requests than it
    // says: keep the bar within 0..100.
    return qBound(0, (m->fullReadRequests - pending + 1) * 100 / m->fullReadRequests, 100);
}

void TResponseDispatcher::ReceiveDataAndShow(QObject* Sender, const TrModbusRtuRcv& AData)
{
    Q_UNUSED(Sender);
    TProcessValues& g = G();
    if (g.GSerialMode == smSearch) {
        ScanReply(AData);
        return;
    }
    TDataBind* head = FQueue.Head();
    if (!head) {
        FHost.ReplySeen(TReplySeen::Unexpected);
        return;
    }
    // Cleared before the match, so even a foreign frame arriving while a request is queued breaks
    // the run of time-outs after which the queue gives up.
    g.GTimeoutCount = 0;
    if (head->Status != osWaitResult) {
        FHost.ReplySeen(TReplySeen::Unexpected);
        return;
    }

    switch (MatchReply(*head, AData)) {
    case TReplyMatch::Foreign: // the head keeps waiting for its own reply
        FHost.ReplySeen(TReplySeen::Unexpected);
        return;
    case TReplyMatch::Exception: {
        std::unique_ptr<TDataBind> done = FQueue.TakeHead();
        ++FExceptionTotal;
        FHost.ReplySeen(TReplySeen::Exception);
        FHost.WarnLog(CoreText(TCoreText::DataError));
        FHost.Refused(*done);
        // The row's first value is emptied so that an earlier reading does not pass for the
        // refused one.
        if (TGridRow* row = FGrid.RowOf(done->Row)) {
            row->SetValue(0, QString());
            FView.RowValuesChanged(*row);
        }
        // A refused coil write changed nothing: the switch goes back as on a time-out.
        if (done->Coil)
            FIo.SetSwitch(done->Coil->number, !done->Coil->on);
        return; // the next request waits for the next tick
    }
    case TReplyMatch::Answer: FHost.ReplySeen(TReplySeen::Accepted); break;
    }

    if (head->Opera == TWrite) {
        std::unique_ptr<TDataBind> done = FQueue.TakeHead();
        if (done->Coil)
            FIo.SetSwitch(done->Coil->number, done->Coil->on, true);
        // The port comes from the data that was sent, because the reply to a write is not decoded.
        if (done->DataType == TTCPPort && done->Data.size() >= 2) {
            g.GNetPort = quint16(Word(done->Data, 0));
            FView.SetTcpPortBox(g.GNetPort);
        }
        done->Status = osSuccess;
        // From here on head points to a freed request and must not be used.
        done.reset();
        FQueue.SendNext();
        return;
    }

    // Worked out before TakeHead, as the formula expects the answered request to be in the count.
    const int percent = Progress(g.GSelectType, FQueue.Count());
    if (percent >= 0)
        FView.SetProgress(percent);
    std::unique_ptr<TDataBind> done = FQueue.TakeHead();
    Decode(*done, AData.Value);
    done.reset();
    FHost.ReadPause();
    FQueue.SendNext();
}

void TResponseDispatcher::ScanReply(const TrModbusRtuRcv& AData)
{
    if (AData.FunCode != 3 || AData.Len != 32 || AData.Value.size() != 32)
        return;
    const int address = AData.DevId;
    if (address < TRegisterMap::FirstScanAddress || address > TRegisterMap::LastScanAddress)
        return;
    // A late reply of an address already listed adds nothing.
    if (FScan.Append(address, ValueCodec::Utf8Text(AData.Value).value_or(QString()))) {
        FView.ScanListChanged();
        FView.SetDeviceCount(QString::number(FScan.RecordCount()));
    }
    // A reply from the last address ends the scan, even when that address was already listed.
    if (address == TRegisterMap::LastScanAddress)
        G().GSerialMode = smNormal;
}

void TResponseDispatcher::Decode(const TDataBind& head, const QByteArray& data)
{
    TProcessValues& g = G();
    switch (head.DataType) {
    case TRversion:
    case TYversion:
    case TLabel3:
    case Tbcd:
    case TMACRead:
        if (const auto label = ValueCodec::DecodeLabel(head.DataType, data, FHost.LabelLocale())) {
            // The panel state keeps the value, while the view gets the text made for the label
            // locale.
            FIo.SetInfo(label->label, label->value);
            FView.SetLabel(label->label, label->text);
            if (head.DataType == TMACRead)
                g.GMacText = ValueCodec::MacDigits(data);
        }
        return;
    case TPanelDI: FIo.ShowPanelDI(head, data); return;
    case TPanelDO: FIo.ShowPanelDO(head, data); return;
    case TPanelAI: FIo.ShowPanelAI(head, data); return;
    case TReport: FView.ShowReport(head.StartAddr, data); return;
    case TReportDELTAAI: FView.ShowReportDELTA(head.StartAddr, data); return;
    case Tlogic:
        // The command takes four single bytes and two words, so a shorter reply is dropped whole.
        if (data.size() >= 8)
            FView.ShowLogicCmd(head.StartAddr, TLogicCmdData{B(data, 0), B(data, 1), B(data, 2), B(data, 3),
                                                             quint16(Word(data, 4)), quint16(Word(data, 6))});
        return;
    default: break;
    }
    // The port also goes on to its grid row below, so this branch does not return.
    if (head.DataType == TTCPPort && data.size() >= 2) {
        g.GNetPort = quint16(Word(data, 0));
        FView.SetTcpPortBox(g.GNetPort);
    }
    TGridRow* row = FGrid.RowOf(head.Row);
    if (!row)
        return;
    // Decoding works on a local list, so a failure leaves the row as it was.
    QStringList values = row->Values();
    if (!ValueCodec::DecodeRow(head.DataType, data, values))
        return;
    for (int i = 0; i < values.size(); ++i)
        row->SetValue(i, values[i]);
    // The view is told once, after all the values are in place.
    FView.RowValuesChanged(*row);
}
